#!/usr/bin/env bash
# The server and client benchmark, every figure in one run:
#   http    each operation's rate through wrk next to nginx's `return 200` on the same cores in
#           the same round, and their ratio; PostScore (every post committed before its "OK")
#           with GetLeaderboardExtras running beside it and alone; on 1 and 2 cores, a median
#           over the rounds. Every round says how busy the rest of the machine was.
#   cycle   players per cycle one instance serves (the load generator's burst after 109 and
#           130), growing until a burst is answered after second 140, per back end.
#   client  the windowed game's CPU under Xvfb on a still start screen and in a game.
#
#   tools/bench/run.sh [BUILD_DIR]      (a Release build; default build/rel)
#
# Environment: BENCH_PARTS ("http cycle client"), BENCH_BACKENDS ("sqlite postgres"),
# BENCH_CORE_SETS (the server's and nginx's cores, "0 0-1"), BENCH_ROUNDS (3), BENCH_SECONDS (5,
# per wrk run), BENCH_CONNECTIONS (256), BENCH_WRK_CPUS (2-9), BENCH_SIDE_CPUS (10-11: the reads
# beside the posts), BENCH_PG_CPUS (12-14), BENCH_POST_PLAYERS (200000 seeded players, each
# posts once per round), BENCH_PLAYERS (the cycle steps, "5000 10000 12500 15000"), BENCH_CYCLE_CPUS
# (the server's cores in the cycle, 0-1), BENCH_LOADGEN_CPUS (2-11), BENCH_PG_THREADS_PER_CORE (4:
# the server's I/O threads per core on PostgreSQL, its default), BENCH_KEPT_PLAYERS (20000: the
# players "CheckUser-kept" asks for in turn, each again within the cache time), BENCH_HISTORY
# ("60-200": the past games each seeded player has, as a regular player does; "0" for none),
# BENCH_SQLITE_SEEDED ("FILE STATE": a file and state that lustrax-bench-seed made earlier for as
# many players, copied instead of seeding again; seeding 200,000 histories takes minutes).
# Output: tables as it goes, and ROUND, MEDIAN, SUMMARY and CLIENT lines on standard output.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build/rel}
SERVER=$BUILD/server/lustrax-server
LOADGEN=$BUILD/tools/loadgen/lustrax-loadgen
SEED=$BUILD/tools/bench/lustrax-bench-seed
for b in "$SERVER" "$LOADGEN" "$SEED"; do
  [ -x "$b" ] || { echo "run.sh: $b is missing; build a Release tree first" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "run.sh: wrk is missing (scripts/setup installs it)" >&2; exit 1; }
PARTS=${BENCH_PARTS:-"http cycle client"}
BACKENDS=${BENCH_BACKENDS:-"sqlite postgres"}
CORE_SETS=${BENCH_CORE_SETS:-"0 0-1"}
ROUNDS=${BENCH_ROUNDS:-3}
SECS=${BENCH_SECONDS:-5}
CONNS=${BENCH_CONNECTIONS:-256}
WRK_CPUS=${BENCH_WRK_CPUS:-2-9}
SIDE_CPUS=${BENCH_SIDE_CPUS:-10-11}
PCPU=${BENCH_PG_CPUS:-12-14}
POST_PLAYERS=${BENCH_POST_PLAYERS:-200000}
STEPS=${BENCH_PLAYERS:-"5000 10000 12500 15000"}
CYCLE_CPUS=${BENCH_CYCLE_CPUS:-0-1}
LCPU=${BENCH_LOADGEN_CPUS:-2-11}
PG_THREADS_PER_CORE=${BENCH_PG_THREADS_PER_CORE:-4}
KEPT_PLAYERS=${BENCH_KEPT_PLAYERS:-20000}
HISTORY=${BENCH_HISTORY:-60-200}
WRK_THREADS=$(taskset -c "$WRK_CPUS" nproc)
SIDE_THREADS=$(taskset -c "$SIDE_CPUS" nproc)
PORT=18480

WORK=$(mktemp -d /tmp/lustrax-bench.XXXXXX)
SHM=$(mktemp -d /dev/shm/lustrax-bench.XXXXXX)
NGINX_PID=
SERVER_PID=
cleanup() {
  for pid in $NGINX_PID $SERVER_PID; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${LUSTRAX_PG_DIR:-}" ]; then lustrax_pg_stop; fi
  rm -rf "$WORK" "$SHM"
}
trap cleanup EXIT
# shellcheck source=lib.sh
source tools/bench/lib.sh

echo "machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "wrk on cores $WRK_CPUS ($WRK_THREADS threads, $CONNS connections, ${SECS} s a run); the reads beside the posts on $SIDE_CPUS"
echo "others = how busy the cores outside the server's and wrk's were; stolen = the share of the server's cores"
echo "  not spent by the server (or nginx) itself: other processes and the loopback's interrupts"

# ---- http: each operation against nginx --------------------------------------------------------

# Prints one ROUND line and remembers its figures for the medians.
record() {  # backend cores round op figures nginx_rps
  local ratio
  ratio=$(awk -v a="$(field "$5" rps)" -v b="$6" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "ROUND backend=$1 cores=$2 round=$3 op=$4 $5 of_nginx=$ratio"
  echo "$1 $2 $4 $(field "$5" rps) $ratio $(field "$5" p99)" >>"$WORK/rounds.txt"
}

# One wrk run on the server or nginx with the load around it measured.
measured() {  # server_cpus pids... -- wrk args...
  local cpus=$1 pids=()
  shift
  while [ "$1" != -- ]; do pids+=("$1"); shift; done
  shift
  cpu_snapshot "$WORK/before" "${pids[@]}"
  local figures
  figures=$(wrk_run "$@")
  cpu_snapshot "$WORK/after" "${pids[@]}"
  echo "$figures $(busy_report "$WORK/before" "$WORK/after" "$cpus" "$WRK_CPUS,$SIDE_CPUS")"
}

http_backend() {  # name db state
  local name=$1 db=$2 state=$3 ahead=1
  local key
  key=$(awk -F'\t' 'NR==2{print $4}' "$state")
  export BENCH_STATE=$state BENCH_THREADS=$WRK_THREADS
  for cpus in $CORE_SETS; do
    local n
    n=$(taskset -c "$cpus" nproc)
    echo "== $name, server and nginx on cores $cpus ($n nginx workers, server threads: $n, times $PG_THREADS_PER_CORE on postgres)"
    for round in $(seq "$ROUNDS"); do
      nginx_start "$cpus" "$n"
      local ng
      ng=$(measured "$cpus" $(nginx_pids) -- "$WRK_CPUS" "$WRK_THREADS" "$CONNS" "$SECS" "http://127.0.0.1:$PORT/client/time")
      nginx_stop
      record "$name" "$cpus" "$round" nginx "$ng" "$(field "$ng" rps)"
      local ngrps
      ngrps=$(field "$ng" rps)

      # A game of its own per round, its posting window open (109 to 129).
      local threads=$n
      [ "$name" = postgres ] && threads=$((n * PG_THREADS_PER_CORE))
      server_start "$cpus" "$threads" "$db" "$(offset_for "$ahead" 109)"
      local side=/GetLeaderboardExtras?n=bp1
      taskset -c "$SIDE_CPUS" wrk -t"$SIDE_THREADS" -c64 -d"${SECS}s" --latency "http://127.0.0.1:$PORT$side" \
        >"$WORK/side.txt" 2>&1 &
      local sidepid=$!
      record "$name" "$cpus" "$round" PostScore \
        "$(measured "$cpus" "$SERVER_PID" -- "$WRK_CPUS" "$WRK_THREADS" "$CONNS" "$SECS" "http://127.0.0.1:$PORT/PostScore" -s tools/bench/wrk/post.lua)" \
        "$ngrps"
      # What a post that was not "OK" said, one body per kind.
      sed -n "s/^REPLY /ROUND backend=$name cores=$cpus round=$round op=PostScore reply=/p" "$WORK/wrk.txt"
      wait "$sidepid" || true
      cp "$WORK/side.txt" "$WORK/wrk.txt"
      local beside alone
      beside=$(awk 'function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
        /Requests\/sec:/ { r = $2 } $1 == "99%" { p = ms($2) } END { printf "rps=%.0f p99=%.2f", r, p }' "$WORK/side.txt")
      alone=$(wrk_run "$SIDE_CPUS" "$SIDE_THREADS" 64 "$SECS" "http://127.0.0.1:$PORT$side")
      echo "ROUND backend=$name cores=$cpus round=$round op=GetLeaderboardExtras(64 connections) beside_posts: $beside alone: $alone"
      server_stop

      # The same game after its window: its board full, reads only.
      server_start "$cpus" "$threads" "$db" "$(offset_for "$ahead" 131)"
      record "$name" "$cpus" "$round" time \
        "$(measured "$cpus" "$SERVER_PID" -- "$WRK_CPUS" "$WRK_THREADS" "$CONNS" "$SECS" "http://127.0.0.1:$PORT/client/time")" "$ngrps"
      record "$name" "$cpus" "$round" GetGame \
        "$(measured "$cpus" "$SERVER_PID" -- "$WRK_CPUS" "$WRK_THREADS" "$CONNS" "$SECS" "http://127.0.0.1:$PORT/GetGame?k=$key")" "$ngrps"
      record "$name" "$cpus" "$round" GetLeaderboardExtras \
        "$(measured "$cpus" "$SERVER_PID" -- "$WRK_CPUS" "$WRK_THREADS" "$CONNS" "$SECS" "http://127.0.0.1:$PORT/GetLeaderboardExtras?n=bp1")" "$ngrps"
      record "$name" "$cpus" "$round" GetResults \
        "$(measured "$cpus" "$SERVER_PID" -- "$WRK_CPUS" "$WRK_THREADS" "$CONNS" "$SECS" "http://127.0.0.1:$PORT/GetResults?r=0")" "$ngrps"
      # A different player each request, as in a burst: all the seeded players in turn, each one
      # asked for again only after the cache time at these rates (the key and the figures come
      # from the database), then the first BENCH_KEPT_PLAYERS in turn, each again within it.
      local cu
      cu=$(BENCH_PATH='/CheckUser?v=17&k={k}' measured "$cpus" "$SERVER_PID" -- "$WRK_CPUS" "$WRK_THREADS" "$CONNS" "$SECS" "http://127.0.0.1:$PORT/" -s tools/bench/wrk/keys.lua)
      record "$name" "$cpus" "$round" CheckUser "$cu" "$ngrps"
      echo "ROUND backend=$name cores=$cpus round=$round op=CheckUser players=$SEEDED each_again_after_s=$(awk -v n="$SEEDED" -v r="$(field "$cu" rps)" 'BEGIN { printf "%.1f", (r > 0 ? n / r : 0) }') cache_s=2"
      cu=$(BENCH_PLAYER_LIMIT=$KEPT_PLAYERS BENCH_PATH='/CheckUser?v=17&k={k}' measured "$cpus" "$SERVER_PID" -- "$WRK_CPUS" "$WRK_THREADS" "$CONNS" "$SECS" "http://127.0.0.1:$PORT/" -s tools/bench/wrk/keys.lua)
      record "$name" "$cpus" "$round" CheckUser-kept "$cu" "$ngrps"
      echo "ROUND backend=$name cores=$cpus round=$round op=CheckUser-kept players=$KEPT_PLAYERS each_again_after_s=$(awk -v n="$KEPT_PLAYERS" -v r="$(field "$cu" rps)" 'BEGIN { printf "%.1f", (r > 0 ? n / r : 0) }') cache_s=2"
      server_stop
      ahead=$((ahead + 1))
    done
  done
  echo "== $name: medians over $ROUNDS rounds (requests/s, fraction of nginx, p99 ms)"
  for cpus in $CORE_SETS; do
    for op in nginx time GetGame GetLeaderboardExtras GetResults CheckUser CheckUser-kept PostScore; do
      local rps=() ratio=() p99=()
      while read -r b c o r q p; do
        [ "$b" = "$name" ] && [ "$c" = "$cpus" ] && [ "$o" = "$op" ] || continue
        rps+=("$r"); ratio+=("$q"); p99+=("$p")
      done <"$WORK/rounds.txt"
      [ ${#rps[@]} -gt 0 ] || continue
      echo "MEDIAN backend=$name cores=$cpus op=$op rps=$(median "${rps[@]}") of_nginx=$(median "${ratio[@]}") p99=$(median "${p99[@]}")"
    done
  done
}

# ---- cycle: players per cycle ------------------------------------------------------------------

# The most a burst can carry on these cores: each player sends 100 GetLeaderboardExtras within the
# ten seconds after 130, over the cycle's 4,000 connections, so players per cycle are bounded by a
# tenth of the rate at which nginx answers the load generator's GETs at that many connections.
cycle_ceiling() {
  local workers figures
  workers=$(taskset -c "$CYCLE_CPUS" nproc)
  nginx_start "$CYCLE_CPUS" "$workers"
  figures=$(taskset -c "$LCPU" "$LOADGEN" --url "http://127.0.0.1:$PORT" --hammer /GetLeaderboardExtras \
    --duration "$SECS" --threads "$(taskset -c "$LCPU" nproc)" --connections 4000 | awk '$1 == "GET" { print $4 }')
  nginx_stop
  echo "SUMMARY nginx through the load generator, cores $CYCLE_CPUS, 4000 connections: ${figures:-0} requests/s," \
    "a bound of $(( ${figures:-0} / 10 )) players per cycle"
}

cycle_backend() {  # name db state
  local name=$1 db=$2 state=$3 max=0 ahead=50
  local n_threads loadgen_threads
  n_threads=$(taskset -c "$CYCLE_CPUS" nproc)
  [ "$name" = postgres ] && n_threads=$((n_threads * PG_THREADS_PER_CORE))
  loadgen_threads=$(taskset -c "$LCPU" nproc)
  echo "== lustrax-server on $name, cores $CYCLE_CPUS: the burst per client, growing players per cycle"
  # The same hammer on one player's extras (a reply from memory), for the ratio to the ceiling.
  server_start "$CYCLE_CPUS" "$n_threads" "$db" 0
  local extras
  extras=$(taskset -c "$LCPU" "$LOADGEN" --url "http://127.0.0.1:$PORT" --hammer "/GetLeaderboardExtras?n=bp0" \
    --duration "$SECS" --threads "$loadgen_threads" --connections 4000 | awk '$1 == "GET" { print $4 }')
  server_stop
  echo "SUMMARY $name GetLeaderboardExtras through the load generator, 4000 connections: ${extras:-0} requests/s"
  for n in $STEPS; do
    server_start "$CYCLE_CPUS" "$n_threads" "$db" "$(offset_for "$ahead")"
    ahead=$((ahead + 1))
    cpu_snapshot "$WORK/before" "$SERVER_PID"
    set +e
    taskset -c "$LCPU" "$LOADGEN" --url "http://127.0.0.1:$PORT" --players "$n" --state "$state" \
      --threads "$loadgen_threads" --connections "$((n < 4000 ? n : 4000))" | tee "$WORK/run.txt"
    local rc=$?
    set -e
    cpu_snapshot "$WORK/after" "$SERVER_PID"
    server_stop
    echo "SUMMARY $name players=$n load: $(busy_report "$WORK/before" "$WORK/after" "$CYCLE_CPUS" "$LCPU")"
    awk -v b="$name" -v n="$n" '
      $1=="PostScore"||$1=="GetResults"||$1=="GetLeaderboardExtras"||$1=="CheckUser" {
        printf "SUMMARY %s players=%s op=%s rps=%s p50=%s p90=%s p99=%s max=%s errors=%s\n", b, n, $1, $4, $5, $6, $7, $8, $3 }
      /^burst game/ { print "SUMMARY " b " players=" n " " $0 }' "$WORK/run.txt"
    if [ $rc -ne 0 ]; then
      echo "SUMMARY $name players=$n: not every burst answered before 140 (or errors); stopping"
      break
    fi
    max=$n
  done
  echo "SUMMARY $name capacity: $max players per cycle answered before second 140"
}

# ---- the back ends -----------------------------------------------------------------------------

# Players written straight to the database (a sign-in costs an Argon2id hash each, and is not
# what is measured). SQLite is seeded in memory and copied to the disk, where the benchmark runs.
seed() {  # name db state
  local most=${STEPS##* }
  local count=$((POST_PLAYERS > most ? POST_PLAYERS : most))
  local started=$SECONDS
  if [ "$1" = sqlite ] && [ -n "${BENCH_SQLITE_SEEDED:-}" ]; then
    local file state
    read -r file state <<<"$BENCH_SQLITE_SEEDED"
    cp "$file" "$WORK/bench.sqlite"
    cp "$state" "$3"
    SEEDED=$(wc -l <"$3")
    echo "copied $file and its $SEEDED players (seeded earlier)"
    return
  elif [ "$1" = sqlite ]; then
    "$SEED" "sqlite:$SHM/bench.sqlite" "$count" bp "$3" "$HISTORY"
    cp "$SHM/bench.sqlite" "$WORK/bench.sqlite"
    rm -f "$SHM"/bench.sqlite*
  else
    "$SEED" "$2" "$count" bp "$3" "$HISTORY"
  fi
  SEEDED=$count
  echo "seeded $count players on $1 ($HISTORY past games each) in $((SECONDS - started)) s"
}

if [[ " $PARTS " == *" cycle "* ]]; then cycle_ceiling; fi
for backend in $BACKENDS; do
  [[ " $PARTS " == *" http "* || " $PARTS " == *" cycle "* ]] || break
  case $backend in
    sqlite) db="sqlite:$WORK/bench.sqlite" ;;
    postgres)
      # shellcheck source=../../tests/services/postgres.sh
      source tests/services/postgres.sh
      trap cleanup EXIT # postgres.sh set its own; cleanup stops the cluster too
      [ -n "${LUSTRAX_TEST_POSTGRES_URL:-}" ] || { echo "run.sh: no PostgreSQL; skipping it" >&2; continue; }
      # PostgreSQL's processes on their own cores.
      for pid in $(pgrep -u postgres -f "$LUSTRAX_PG_DIR" || true); do taskset -acp "$PCPU" "$pid" >/dev/null || true; done
      db=$LUSTRAX_TEST_POSTGRES_URL
      ;;
    *) echo "run.sh: unknown back end $backend" >&2; exit 2 ;;
  esac
  seed "$backend" "$db" "$WORK/state-$backend"
  if [[ " $PARTS " == *" http "* ]]; then http_backend "$backend" "$db" "$WORK/state-$backend"; fi
  if [[ " $PARTS " == *" cycle "* ]]; then cycle_backend "$backend" "$db" "$WORK/state-$backend"; fi
done

if [[ " $PARTS " == *" client "* ]]; then tools/bench/client.sh "$BUILD"; fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
