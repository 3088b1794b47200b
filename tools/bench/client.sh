#!/usr/bin/env bash
# The windowed game's cost under Xvfb (OpenGL on llvmpipe, as on a machine without a GPU): CPU
# per second of wall time on the still start screen of a fresh install, and in a running game,
# with the frames it drew. A lustrax-server on SQLite gives it a configuration and a game.
#
#   tools/bench/client.sh [BUILD_DIR]     (default build/rel)
#
# Environment: BENCH_CLIENT_CPUS (the game's cores, default 0-1), BENCH_CLIENT_SECONDS (10),
# BENCH_CLIENT_ROUNDS (3), BENCH_CLIENT_SETTLE (8: seconds before measuring, for the logo, the
# loading steps and the slide to the first screen, or the board's deal). Output: one CLIENT line per run and a median per screen.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build/rel}
GAME=$BUILD/desktop/lustrax
SERVER=$BUILD/server/lustrax-server
for b in "$GAME" "$SERVER"; do
  [ -x "$b" ] || { echo "client.sh: $b is missing; build a Release tree first" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "client.sh: xvfb-run is missing (scripts/setup installs it)" >&2; exit 1; }
CPUS=${BENCH_CLIENT_CPUS:-0-1}
SECS=${BENCH_CLIENT_SECONDS:-10}
SETTLE=${BENCH_CLIENT_SETTLE:-8}
ROUNDS=${BENCH_CLIENT_ROUNDS:-3}
PORT=18490

WORK=$(mktemp -d /tmp/lustrax-client.XXXXXX)
SERVER_PID=
cleanup() {
  [ -z "$SERVER_PID" ] || { kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; }
  rm -rf "$WORK"
}
trap cleanup EXIT

# The server at cycle second 30 of the next game, so a game stays joinable through one run.
serve() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; fi
  local now game offset
  now=$(date +%s%3N)
  game=$(((now / 1000 - 26) / 120 + 1))
  offset=$((game * 120000 + 30 * 1000 - now))
  : >"$WORK/server.out"
  "$SERVER" --listen 127.0.0.1:$PORT --db "sqlite:$WORK/server.sqlite" --secret-file "$WORK/secret" \
    --clock-offset-ms "$offset" --log-level warn >"$WORK/server.out" 2>>"$WORK/server.err" &
  SERVER_PID=$!
  for _ in $(seq 100); do grep -q listening "$WORK/server.out" && break; sleep 0.1; done
}

echo "client: $GAME under xvfb-run on cores $CPUS, CPU measured over ${SECS} s per run;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"

# The game's CPU per wall second over SECS seconds once it has settled, and the loop's frames
# and the frames it drew per second over the whole run (start-up included).
measure() {  # screen round [game args...]
  local screen=$1 round=$2
  shift 2
  local data=$WORK/data-$screen-$round
  mkdir -p "$data"
  local total=$(((SETTLE + SECS + 1) * 60)) start end pid t0 t1
  start=$(date +%s%N)
  SDL_AUDIODRIVER=dummy taskset -c "$CPUS" xvfb-run -a -s "-screen 0 1280x1400x24" \
    "$GAME" --data-dir "$data" --config-url "http://127.0.0.1:$PORT/client/ggs" --frames "$total" "$@" \
    >"$WORK/game.out" 2>&1 &
  local runner=$!
  sleep "$SETTLE"
  pid=$(pgrep -f "^$GAME --data-dir $data" | head -1 || true)
  [ -n "$pid" ] || { echo "client.sh: the game did not start:" >&2; cat "$WORK/game.out" >&2; return 0; }
  t0=$(ticks "$pid")
  sleep "$SECS"
  t1=$(ticks "$pid")
  wait "$runner" || true
  end=$(date +%s%N)
  awk -v s="$screen" -v r="$round" -v wall="$(((end - start) / 1000000))" -v frames="$total" \
    -v cpu="$(((t1 - t0)))" -v hz="$(getconf CLK_TCK)" -v secs="$SECS" '
    /frames, .* drawn/ { for (i = 1; i <= NF; i++) if ($(i + 1) == "drawn") drawn = $i }
    END { if (drawn == "") drawn = frames
          w = wall / 1000
          printf "CLIENT screen=%s round=%s cpu=%.1f%% run: frames_per_s=%.1f drawn_per_s=%.1f wall_s=%.2f\n",
            s, r, cpu / hz / secs * 100, frames / w, drawn / w, w }' "$WORK/game.out" | tee -a "$WORK/client.txt"
}

# utime + stime of every thread of a process, in clock ticks.
ticks() { cat /proc/"$1"/task/*/stat 2>/dev/null | sed 's/.*) //' | awk '{ t += $12 + $13 } END { print t + 0 }'; }

# Each screen twice: as it draws now (only frames in which something changed) and drawing every
# frame, as it did before.
for round in $(seq "$ROUNDS"); do
  serve
  measure start "$round"
  LUSTRAX_DRAW_EVERY_FRAME=1 measure start-every-frame "$round"
  serve
  measure game "$round" --start game
  serve
  LUSTRAX_DRAW_EVERY_FRAME=1 measure game-every-frame "$round" --start game
done
for screen in start start-every-frame game game-every-frame; do
  awk -v s="$screen" '$2 == "screen=" s { split($4, a, "="); sub("%", "", a[2]); print a[2] }' "$WORK/client.txt" |
    sort -g | awk -v s="$screen" '{ v[NR] = $1 } END { printf "CLIENT median screen=%s cpu=%s%%\n", s, v[int((NR + 1) / 2)] }'
done
