#!/usr/bin/env bash
# Scale-out: the load generator's whole burst of a cycle (the synchronised PostScore after 109,
# GetResults at 130, one GetLeaderboardExtras per row shown, CheckUser) spread over 1, 2 and 4
# lustrax-server instances on one PostgreSQL, growing the players per cycle until a burst is
# late (after second 140) or a request fails. Every instance, PostgreSQL and the load generator
# run on cores of their own (taskset). Prints per step: players, on time or not, p99 per
# operation, and the CPU seconds of the instances and of PostgreSQL per player.
#
#   tools/bench/scaleout.sh [BUILD_DIR]      (a Release build; default build/rel)
#
# Environment: SCALE_INSTANCES ("1 2 4"), SCALE_PLAYERS ("2500 5000 10000 15000"),
# SCALE_CORES_PER_INSTANCE (2: instance i on cores 2i..2i+1), SCALE_PG_CPUS (8-10),
# SCALE_LOADGEN_CPUS (11-14).
# Output: tables as it goes, SCALE lines on standard output.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build/rel}
SERVER=$BUILD/server/lustrax-server
LOADGEN=$BUILD/tools/loadgen/lustrax-loadgen
SEED=$BUILD/tools/bench/lustrax-bench-seed
for b in "$SERVER" "$LOADGEN" "$SEED"; do
  [ -x "$b" ] || { echo "scaleout.sh: $b is missing; build a Release tree first" >&2; exit 1; }
done
INSTANCES=${SCALE_INSTANCES:-"1 2 4"}
STEPS=${SCALE_PLAYERS:-"2500 5000 10000 15000"}
PER=${SCALE_CORES_PER_INSTANCE:-2}
PCPU=${SCALE_PG_CPUS:-8-10}
LCPU=${SCALE_LOADGEN_CPUS:-11-14}
LOADGEN_THREADS=$(taskset -c "$LCPU" nproc)
BASE_PORT=18580

WORK=$(mktemp -d /tmp/lustrax-scale.XXXXXX)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${LUSTRAX_PG_DIR:-}" ]; then lustrax_pg_stop; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
# shellcheck source=../../tests/services/postgres.sh
source tests/services/postgres.sh
trap cleanup EXIT
[ -n "${LUSTRAX_TEST_POSTGRES_URL:-}" ] || { echo "scaleout.sh: no PostgreSQL" >&2; exit 1; }
DB=$LUSTRAX_TEST_POSTGRES_URL
# The postmaster and its backends (whose command lines do not name the cluster's folder).
pg_pids() {
  local main
  main=$(head -1 "$LUSTRAX_PG_DIR/data/postmaster.pid" 2>/dev/null) || return 0
  echo "$main $(pgrep -P "$main" | tr '\n' ' ')"
}
for pid in $(pg_pids); do taskset -acp "$PCPU" "$pid" >/dev/null || true; done

# CPU ticks (user + system) of processes and all their threads.
ticks() {
  local sum=0 pid t
  for pid in "$@"; do
    for t in /proc/"$pid"/task/*/stat; do
      [ -r "$t" ] || continue
      sum=$((sum + $(sed 's/.*) //' "$t" | awk '{print $12 + $13}')))
    done
  done
  echo "$sum"
}
HZ=$(getconf CLK_TCK)

# The clock offset that puts a server at second 104 of the game $1 games from now.
offset_for() {
  local now game
  now=$(date +%s%3N)
  game=$(((now / 1000 - 26) / 120))
  echo $(((game + $1) * 120000 + 104 * 1000 - now))
}

most=${STEPS##* }
echo "machine: $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "instances on $PER cores each from core 0, PostgreSQL on $PCPU, lustrax-loadgen on $LCPU ($LOADGEN_THREADS threads)"
started=$SECONDS
"$SEED" "$DB" "$most" bp "$WORK/state" >/dev/null
echo "seeded $most players in $((SECONDS - started)) s"

ahead=1
for n in $INSTANCES; do
  threads=$((LOADGEN_THREADS / n * n))
  [ "$threads" -ge "$n" ] || threads=$n
  capacity=0
  for players in $STEPS; do
    offset=$(offset_for "$ahead")
    ahead=$((ahead + 1))
    PIDS=()
    urls=()
    for i in $(seq 0 $((n - 1))); do
      port=$((BASE_PORT + i))
      cores="$((i * PER))-$((i * PER + PER - 1))"
      : >"$WORK/server$i.out"
      taskset -c "$cores" "$SERVER" --listen "127.0.0.1:$port" --db "$DB" --secret-file "$WORK/secret" \
        --clock-offset-ms "$offset" --threads "$PER" --signins-per-minute 0 --writes-per-minute 0 \
        --max-connections 30000 --max-connections-per-address 30000 --log-level warn \
        >"$WORK/server$i.out" 2>>"$WORK/server$i.err" &
      PIDS+=($!)
      urls+=(--url "http://127.0.0.1:$port")
      for _ in $(seq 100); do grep -q listening "$WORK/server$i.out" && break; sleep 0.1; done
      grep -q listening "$WORK/server$i.out" || { cat "$WORK/server$i.err" >&2; exit 1; }
    done
    before_s=$(ticks "${PIDS[@]}")
    before_pg=$(ticks $(pg_pids))
    set +e
    taskset -c "$LCPU" "$LOADGEN" "${urls[@]}" --players "$players" --state "$WORK/state" \
      --threads "$threads" --connections "$((players < 4000 ? players : 4000))" >"$WORK/run.txt" 2>&1
    rc=$?
    set -e
    after_s=$(ticks "${PIDS[@]}")
    after_pg=$(ticks $(pg_pids))
    for pid in "${PIDS[@]}"; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
    PIDS=()
    cat "$WORK/run.txt"
    awk -v n="$n" -v p="$players" -v rc="$rc" -v hz="$HZ" -v s=$((after_s - before_s)) -v g=$((after_pg - before_pg)) '
      $1=="PostScore"||$1=="GetResults"||$1=="GetLeaderboardExtras"||$1=="CheckUser" { p99[$1] = $7; err += $3 }
      /^burst game/ { burst = $0 }
      END { printf "SCALE instances=%s players=%s ok=%s errors=%d p99_ms: post=%s results=%s extras=%s checkuser=%s server_cpu_ms_per_player=%.2f postgres_cpu_ms_per_player=%.2f | %s\n",
              n, p, (rc == 0 ? "yes" : "no"), err, p99["PostScore"], p99["GetResults"], p99["GetLeaderboardExtras"], p99["CheckUser"],
              s * 1000 / hz / p, g * 1000 / hz / p, burst }' "$WORK/run.txt"
    if [ $rc -ne 0 ]; then break; fi
    capacity=$players
  done
  echo "SCALE instances=$n capacity=$capacity players per cycle (every burst before second 140, no failure)"
done
