#!/usr/bin/env bash
# The windowed game's cost under Xvfb (OpenGL on llvmpipe, as on a machine without a GPU): CPU
# per second of wall time on the still start screen of a fresh install, and in a running game,
# with the frames it drew. A lustrax-server on SQLite gives it a configuration and a game.
#
#   tools/bench/client.sh [BUILD_DIR]     (default build/rel)
#
# Environment: BENCH_CLIENT_CPUS (the game's cores, default 0-1), BENCH_CLIENT_SECONDS (10),
# BENCH_CLIENT_ROUNDS (3), BENCH_CLIENT_SETTLE (8: seconds before measuring, for the logo, the
# loading steps and the slide to the first screen, or the board's deal). Output: one CLIENT line
# per run and a median per screen. The frame figures are the game's own (LUSTRAX_FRAME_STATS=1:
# one line a second) over the same seconds as the CPU: frames run and drawn per second, the mean
# work of a frame, the longest gap between two frames and the slowest second; "before" is the same
# for the seconds before (in a game: the board being dealt). run_fps is the whole run's frames
# over its wall time, start-up included (the only figure a build without the frame stats gives).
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

# The game's CPU per wall second over SECS seconds once it has settled, and its frame figures over
# the same seconds (the frame stats lines logged meanwhile).
measure() {  # screen round [game args...]
  local screen=$1 round=$2
  shift 2
  local data=$WORK/data-$screen-$round
  mkdir -p "$data"
  local total=$(((SETTLE + SECS + 1) * 60)) start end pid t0 t1
  start=$(date +%s%N)
  SDL_AUDIODRIVER=dummy LUSTRAX_FRAME_STATS=1 taskset -c "$CPUS" xvfb-run -a -s "-screen 0 1280x1400x24" \
    "$GAME" --data-dir "$data" --config-url "http://127.0.0.1:$PORT/client/ggs" --frames "$total" "$@" \
    >"$WORK/game.out" 2>&1 &
  local runner=$!
  sleep "$SETTLE"
  pid=$(pgrep -f "^$GAME --data-dir $data" | head -1 || true)
  [ -n "$pid" ] || { echo "client.sh: the game did not start:" >&2; cat "$WORK/game.out" >&2; return 0; }
  local n0 n1
  n0=$(stats_lines)
  t0=$(ticks "$pid")
  sleep "$SECS"
  t1=$(ticks "$pid")
  n1=$(stats_lines)
  wait "$runner" || true
  end=$(date +%s%N)
  # The frame stats line: "... N frames, M drawn in S s; work W ms a frame, L ms the longest;
  # frames at most G ms apart; ..."
  { grep "frame stats:" "$WORK/game.out" || true; } | awk -v s="$screen" -v r="$round" -v n0="$n0" -v n1="$n1" \
    -v cpu="$(((t1 - t0)))" -v hz="$(getconf CLK_TCK)" -v secs="$SECS" -v wall="$(((end - start) / 1000000))" -v total="$total" '
    function field(name,   i) { for (i = 1; i <= NF; i++) if ($(i + 1) == name) return $i + 0; return 0 }
    { frames = field("frames,"); drawn = field("drawn"); t = $(index_of("in") + 1) + 0
      work = field("ms"); gap = 0
      for (i = 1; i <= NF; i++) if ($i == "most") gap = $(i + 1) + 0
      p = (NR > 1 && NR <= n0) ? "settle" : (NR > n0 && NR <= n1) ? "run" : ""
      if (p == "") next
      F[p] += frames; D[p] += drawn; T[p] += t; W[p] += work * frames
      if (gap > G[p]) G[p] = gap
      if (!(p in slow) || frames / t < slow[p]) slow[p] = frames / t }
    function index_of(word,   i) { for (i = 1; i <= NF; i++) if ($i == word) return i; return 0 }
    END { if (T["run"] == 0) { printf "CLIENT screen=%s round=%s cpu=%.1f%% run_fps=%.1f (no frame figures)\n", s, r, cpu / hz / secs * 100, total / (wall / 1000); exit }
          printf "CLIENT screen=%s round=%s cpu=%.1f%% fps=%.1f drawn_per_s=%.1f work_ms=%.2f longest_gap_ms=%.1f slowest_s_fps=%.0f", \
            s, r, cpu / hz / secs * 100, F["run"] / T["run"], D["run"] / T["run"], W["run"] / F["run"], G["run"], slow["run"]
          if (T["settle"] > 0) printf " before: fps=%.1f work_ms=%.2f longest_gap_ms=%.1f", F["settle"] / T["settle"], W["settle"] / F["settle"], G["settle"]
          printf " run_fps=%.1f\n", total / (wall / 1000) }' | tee -a "$WORK/client.txt"
}

stats_lines() { grep -c "frame stats:" "$WORK/game.out" || true; }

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
# The median of each figure over the rounds, per screen.
median() {  # screen key
  awk -v s="$1" -v k="$2" '$2 == "screen=" s { for (i = 3; i <= NF; i++) if (index($i, k "=") == 1) {
      v = substr($i, length(k) + 2); sub("%", "", v); print v; break } }' "$WORK/client.txt" |
    sort -g | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : "-") }'
}
for screen in start start-every-frame game game-every-frame; do
  echo "CLIENT median screen=$screen cpu=$(median "$screen" cpu)% fps=$(median "$screen" fps)" \
    "drawn_per_s=$(median "$screen" drawn_per_s) work_ms=$(median "$screen" work_ms)" \
    "longest_gap_ms=$(median "$screen" longest_gap_ms) run_fps=$(median "$screen" run_fps)"
done
echo "client: load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
