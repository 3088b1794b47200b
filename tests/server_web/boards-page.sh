#!/usr/bin/env bash
# The server's board pages as a browser shows them: three players post scores for the running
# game (one named like an HTML tag), then headless Chromium loads /boards and the profiles.
# The last game's board lists them best first, the hostile name is text and no element, the
# all-time board holds their best scores, and an unknown name gets the 404 page.
# Usage: boards-page.sh SERVER. Exit 77 (skipped) without chromium.
set -euo pipefail
server_bin=$1
chromium_bin=$(command -v chromium || true)
[ -n "$chromium_bin" ] || { echo "chromium missing: skipped"; exit 77; }

work=$(mktemp -d /tmp/lustrax-web.XXXXXX)
server_pid=""
cleanup() {
  local status=$?
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  if [ $status -eq 0 ] && [ -z "${LUSTRAX_KEEP_WEB_WORK:-}" ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Second 112 of the current cycle: inside the posting window of the game that just ended.
now_ms=$(date +%s%3N)
offset=$(( (now_ms / 120000 * 120 + 112) * 1000 - now_ms ))
"$server_bin" --listen 127.0.0.1:0 --db "sqlite:$work/server.sqlite" --secret-file "$work/server.secret" \
  --clock-offset-ms "$offset" --signins-per-minute 0 --writes-per-minute 0 --log-level warn \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 200); do grep -q '^listening on' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/server.out")
[ -n "$port" ] || fail "the server did not start: $(cat "$work/server.log")"
base=http://127.0.0.1:$port

# Every byte as %XX: the server reads a '+' as a plus sign, as the game sends it.
encode() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n' | sed 's/../%&/g'; }

# name, score, gems
players=("Ann|500|60" "<img src=x onerror=1>|900|80" "Zoë & co|700|70")
for entry in "${players[@]}"; do
  IFS='|' read -r name score gems <<<"$entry"
  email="p$RANDOM$RANDOM@example.org"
  n=$(encode "$name")
  proof=$(curl -fsS --data "n=$n&e=$(encode "$email")&p=password1" "$base/SignIn" |
    sed -n 's/.*"proof":"\([^"]*\)".*/\1/p')
  [ -n "$proof" ] || fail "no sign-in for $name"
  key=$(curl -fsS "$base/NewUser?n=$n&e=$(encode "$email")&proof=$proof" |
    sed -n 's/.*"k":"\([0-9a-f]*\)".*/\1/p')
  [ -n "$key" ] || fail "no key for $name"
  curl -fsS --data "n=$n&k=$key&c=DE&t=&s=$score&as=0&ac=$gems&bn=0&l=&a=&r=0" \
    "$base/PostScore" | grep -q '"s":"OK"' || fail "the score of $name was refused"
  curl -fsS --data "k=$key&s=$score" "$base/SubmitScore" | grep -q '"s":"OK"' || fail "no all-time score for $name"
done

browse() {
  "$chromium_bin" --headless=new --no-sandbox --disable-gpu --user-data-dir="$work/chrome" \
    --virtual-time-budget=3000 "$@" 2>>"$work/chromium.log"
}
browse --dump-dom "$base/boards" >"$work/boards.html" || fail "chromium could not load /boards"

# The players' names in the order of the page's tables: the last game's unrated league, then all time.
names() { sed -n 's/.*<table class="board" data-league="'"$1"'">\(.*\)<\/table>.*/\1/p' "$work/boards.html" |
  sed 's/<\/table>.*//' | grep -o '<td class="name"><a [^>]*>[^<]*</a>' | sed 's/.*">//; s/<\/a>//'; }
expected=$'&lt;img src=x onerror=1&gt;\nZoë &amp; co\nAnn'
[ "$(names 0)" = "$expected" ] || fail "the last game's board is not best first: $(names 0 | tr '\n' '|')"
[ "$(names all-time)" = "$expected" ] || fail "the all-time board is not best first: $(names all-time | tr '\n' '|')"
grep -q '<img' "$work/boards.html" && fail "a player's name became an element"

browse --dump-dom "$base/boards/player?n=%3Cimg%20src%3Dx%20onerror%3D1%3E" >"$work/profile.html"
grep -q '&lt;img src=x onerror=1&gt;' "$work/profile.html" || fail "the profile does not show the name as text"
grep -q '<img' "$work/profile.html" && fail "the profile turned the name into an element"
grep -q '<dd>900</dd>' "$work/profile.html" || fail "the profile does not show the best game"

[ "$(curl -s -o /dev/null -w '%{http_code}' "$base/boards/player?n=Nobody")" = 404 ] || fail "an unknown name is not a 404"
# A picture at phone width, for a person to look at (kept with LUSTRAX_KEEP_WEB_WORK=1).
browse --window-size=412,1200 --screenshot="$work/boards.png" "$base/boards" >/dev/null
browse --window-size=412,900 --screenshot="$work/profile.png" "$base/boards/player?n=Zo%C3%AB%20%26%20co" >/dev/null
[ -s "$work/boards.png" ] && [ -s "$work/profile.png" ] || fail "no screenshots of the pages"
echo "the boards list the game's players best first; hostile names show as text"
