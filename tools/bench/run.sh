#!/usr/bin/env bash
# The server benchmark: nginx's HTTP ceiling on this machine, then lustrax-server on SQLite and on
# PostgreSQL through the game's burst (PostScore after 109; at 130 GetResults, one
# GetLeaderboardExtras per row shown, then CheckUser), for growing numbers of players per cycle,
# until a burst is answered after second 140. The server and nginx get the same CPU cores
# (BENCH_SERVER_CPUS, default 0-1), the load generator and PostgreSQL others.
#
#   tools/bench/run.sh [BUILD_DIR]      (a Release build; default build/d2/rel)
#
# Environment: BENCH_PLAYERS (the steps, default "2500 5000 7500 10000 12500"), BENCH_BACKENDS
# ("sqlite postgres"), BENCH_SERVER_THREADS (default: one per server core), BENCH_SERVER_CPUS,
# BENCH_LOADGEN_CPUS (default 2-9), BENCH_PG_CPUS (default 10-13), BENCH_HAMMER_SECONDS (10).
# Output: the load generator's tables, and one "SUMMARY" line per run, on standard output.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build/d2/rel}
SERVER=$BUILD/server/lustrax-server
LOADGEN=$BUILD/tools/loadgen/lustrax-loadgen
SEED=$BUILD/tools/bench/lustrax-bench-seed
for b in "$SERVER" "$LOADGEN" "$SEED"; do
  [ -x "$b" ] || { echo "run.sh: $b is missing; build a Release tree first" >&2; exit 1; }
done
STEPS=${BENCH_PLAYERS:-"2500 5000 7500 10000 12500"}
SCPU=${BENCH_SERVER_CPUS:-0-1}
LCPU=${BENCH_LOADGEN_CPUS:-2-9}
PCPU=${BENCH_PG_CPUS:-10-13}
HAMMER_S=${BENCH_HAMMER_SECONDS:-10}
SERVER_THREADS=${BENCH_SERVER_THREADS:-$(taskset -c "$SCPU" nproc)}
BACKENDS=${BENCH_BACKENDS:-"sqlite postgres"}
LOADGEN_THREADS=$(( $(taskset -c "$LCPU" nproc) ))
PORT=18480

WORK=$(mktemp -d /tmp/lustrax-bench.XXXXXX)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${LUSTRAX_PG_DIR:-}" ]; then lustrax_pg_stop; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), $(date -u +%Y-%m-%d)"
echo "server and nginx on cores $SCPU ($SERVER_THREADS threads), load generator on $LCPU ($LOADGEN_THREADS threads), PostgreSQL on $PCPU"

# ---- nginx: a tiny static reply ----
mkdir -p "$WORK/nginx/logs"
cat >"$WORK/nginx/nginx.conf" <<EOF
worker_processes $SERVER_THREADS;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/logs/error.log warn;
events { worker_connections 16384; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx/body;
  proxy_temp_path $WORK/nginx/proxy;
  fastcgi_temp_path $WORK/nginx/fastcgi;
  uwsgi_temp_path $WORK/nginx/uwsgi;
  scgi_temp_path $WORK/nginx/scgi;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$PORT;
    location / { default_type application/json; return 200 '{"s":"OK","t":0}'; }
  }
}
EOF
taskset -c "$SCPU" nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -g 'daemon off;' &
PIDS+=($!)
sleep 0.5
echo "== nginx, GET /client/time over 256 connections"
taskset -c "$LCPU" "$LOADGEN" --url "http://127.0.0.1:$PORT" --hammer /client/time --connections 256 \
  --threads "$LOADGEN_THREADS" --duration "$HAMMER_S" | tee "$WORK/nginx.txt"
kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null || true; unset 'PIDS[-1]'
NGINX_RPS=$(awk '$1=="GET"{print $4}' "$WORK/nginx.txt")
echo "SUMMARY nginx rps=$NGINX_RPS"

# The clock offset that puts the server at second ${2:-104} of a game `ahead` games from now.
offset_for() {
  local now game
  now=$(date +%s%3N)
  game=$(( (now / 1000 - 26) / 120 ))
  echo $(( (game + $1) * 120000 + ${2:-104} * 1000 - now ))
}

start_server() {  # db offset
  taskset -c "$SCPU" "$SERVER" --listen 127.0.0.1:$PORT --db "$1" --secret-file "$WORK/secret" \
    --clock-offset-ms "$2" --threads "$SERVER_THREADS" --signins-per-minute 0 --writes-per-minute 0 \
    --max-connections 30000 --max-connections-per-address 30000 --log-level warn \
    >"$WORK/server.out" 2>>"$WORK/server.err" &
  SERVER_PID=$!
  PIDS+=($SERVER_PID)
  for _ in $(seq 100); do grep -q listening "$WORK/server.out" 2>/dev/null && return 0; sleep 0.1; done
  echo "run.sh: the server did not start:" >&2; cat "$WORK/server.err" >&2; exit 1
}

stop_server() {
  kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; unset 'PIDS[-1]'
}

bench_backend() {  # name db
  local name=$1 db=$2 max=0 ahead=1
  local most=${STEPS##* }
  "$SEED" "$db" "$most" bp "$WORK/state-$name"
  echo "== lustrax-server on $name: the burst per client, growing players per cycle"
  # The hot path without the access log line per request (a deployment keeps it at info).
  for n in $STEPS; do
    start_server "$db" "$(offset_for "$ahead")"
    ahead=$((ahead + 1))
    set +e
    taskset -c "$LCPU" "$LOADGEN" --url "http://127.0.0.1:$PORT" --players "$n" --state "$WORK/state-$name" \
      --threads "$LOADGEN_THREADS" --connections "$(( n < 4000 ? n : 4000 ))" | tee "$WORK/run.txt"
    local rc=$?
    set -e
    stop_server
    awk -v b="$name" -v n="$n" -v ng="$NGINX_RPS" '
      $1=="PostScore"||$1=="GetResults"||$1=="GetLeaderboardExtras"||$1=="CheckUser" {
        printf "SUMMARY %s players=%s op=%s rps=%s of_nginx=%.2f p50=%s p90=%s p99=%s max=%s errors=%s\n", b, n, $1, $4, $4/ng, $5, $6, $7, $8, $3 }
      /^burst game/ { print "SUMMARY " b " players=" n " " $0 }' "$WORK/run.txt"
    if [ $rc -ne 0 ]; then
      echo "SUMMARY $name players=$n: not every burst answered before 140 (or errors); stopping"
      break
    fi
    max=$n
  done
  echo "SUMMARY $name capacity: $max players per cycle answered before second 140"

  # Each read operation alone, as fast as 256 connections go, right after the last game (its
  # board full): its ceiling as a fraction of nginx's.
  start_server "$db" "$(offset_for $((ahead - 1)) 132)"
  local key
  key=$(awk -F'\t' 'NR==2{print $4}' "$WORK/state-$name")
  for target in "/GetResults?r=0" "/GetLeaderboardExtras?n=bp1" "/CheckUser?v=17&k=$key" "/GetGame?k=$key"; do
    local op=${target%%\?*}
    op=${op#/}
    echo "== $name: GET $op alone"
    taskset -c "$LCPU" "$LOADGEN" --url "http://127.0.0.1:$PORT" --hammer "$target" --connections 256 \
      --threads "$LOADGEN_THREADS" --duration "$HAMMER_S" | tee "$WORK/hammer.txt"
    awk -v b="$name" -v op="$op" -v ng="$NGINX_RPS" '$1=="GET"{
      printf "SUMMARY %s alone op=%s rps=%s of_nginx=%.2f p50=%s p99=%s errors=%s\n", b, op, $4, $4/ng, $5, $7, $3}' \
      "$WORK/hammer.txt"
  done
  stop_server
}

if [[ " $BACKENDS " == *" sqlite "* ]]; then bench_backend sqlite "sqlite:$WORK/bench.sqlite"; fi
[[ " $BACKENDS " == *" postgres "* ]] || exit 0

# shellcheck source=../../tests/services/postgres.sh
source tests/services/postgres.sh
trap cleanup EXIT   # postgres.sh set its own; cleanup stops the cluster too
if [ -n "${LUSTRAX_TEST_POSTGRES_URL:-}" ]; then
  # PostgreSQL's processes on their own cores.
  for pid in $(pgrep -u postgres -f "$LUSTRAX_PG_DIR" || true); do taskset -acp "$PCPU" "$pid" >/dev/null || true; done
  bench_backend postgres "$LUSTRAX_TEST_POSTGRES_URL"
fi
