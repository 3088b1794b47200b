#!/usr/bin/env bash
# The game's memory round the whole loop: one headless bot plays CYCLES shared games in a row
# through the real screens (main scene, shop, game, result scene with its instant leaderboard,
# the next game) against a lustrax-server on SQLite, and the process's resident memory is printed
# after each game. Real time: a cycle is 120 s, so the default 20 take 40 minutes.
#
#   tools/bench/loop-memory.sh [BUILD_DIR] [CYCLES]     (default build/rel, 20)
#
# Output: one "cycle N: RSS kB" line per game, then the growth from the first cycle to the last.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build/rel}
CYCLES=${2:-20}
GAME=$BUILD/desktop/lustrax
SERVER=$BUILD/server/lustrax-server
for b in "$GAME" "$SERVER"; do
  [ -x "$b" ] || { echo "loop-memory.sh: $b is missing; build a Release tree first" >&2; exit 1; }
done
PORT=${BENCH_LOOP_PORT:-18491}

WORK=$(mktemp -d /tmp/lustrax-loop.XXXXXX)
SERVER_PID=
cleanup() {
  [ -z "$SERVER_PID" ] || { kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; }
  rm -rf "$WORK"
}
trap cleanup EXIT

# The server's own clock: the bot joins a game within the first cycle wherever it starts.
"$SERVER" --listen 127.0.0.1:$PORT --db "sqlite:$WORK/server.sqlite" --secret-file "$WORK/secret" \
  --log-level warn >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
for _ in $(seq 100); do grep -q listening "$WORK/server.out" && break; sleep 0.1; done
grep -q listening "$WORK/server.out" || { echo "loop-memory.sh: the server did not start" >&2; cat "$WORK/server.err" >&2; exit 1; }

echo "loop-memory: $CYCLES cycles of one bot, $(date -u +%H:%M:%S) UTC"
LUSTRAX_BOT_EMAIL=memory-bot@example.org LUSTRAX_BOT_PASSWORD="memory bot password $$" SDL_AUDIODRIVER=dummy \
  "$GAME" --headless --bot "Memory Bot" --cycles "$CYCLES" --data-dir "$WORK/bot" \
  --config-url "http://127.0.0.1:$PORT/client/ggs" 2>&1 >"$WORK/bot.out" |
  sed -un 's/^Bot Memory Bot: game \([0-9]*\) ended .*memory \([0-9-]*\) kB$/cycle \1: \2 kB/p' | tee "$WORK/cycles"
cat "$WORK/bot.out"
first=$(awk -F'[: ]+' 'NR == 1 { print $3 }' "$WORK/cycles")
last=$(awk -F'[: ]+' 'END { print $3 }' "$WORK/cycles")
[ -n "$first" ] && [ -n "$last" ] || { echo "loop-memory.sh: the bot ended no game" >&2; exit 1; }
echo "growth from cycle 1 to cycle $(wc -l <"$WORK/cycles"): $((last - first)) kB"
