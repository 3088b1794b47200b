#!/usr/bin/env bash
# lustrax-server behind nginx run with the sample site, on a self-signed certificate:
#  - https works with the certificate trusted, and the server counts the client nginx names, not
#    the X-Forwarded-For the client forged;
#  - the game, given the certificate with --ca-file, fetches its configuration over https through
#    nginx; without --ca-file its requests fail verification and never reach the server.
# Usage: tls-proxy.sh SERVER GAME SAMPLE_SITE. Exit 77 (skipped) without nginx or openssl.
set -euo pipefail
server_bin=$1 game_bin=$2 sample=$3
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] && command -v openssl >/dev/null || { echo "nginx or openssl missing: skipped"; exit 77; }

work=$(mktemp -d /tmp/lustrax-tls.XXXXXX)
chmod 755 "$work"  # nginx's workers (nobody, when run as root) read in here
server_pid="" nginx_pid=""
cleanup() {
  local status=$?
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  if [ $status -eq 0 ] && [ -z "${LUSTRAX_KEEP_TLS_WORK:-}" ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
chmod 644 "$work/key.pem"

"$server_bin" --listen 127.0.0.1:0 --db "sqlite:$work/server.sqlite" --secret-file "$work/server.secret" \
  --trusted-proxy 127.0.0.1 --public-url https://127.0.0.1:0 --log-level info \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 200); do grep -q '^listening on' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
server_port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/server.out")
[ -n "$server_port" ] || fail "the server did not start: $(cat "$work/server.log")"

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Ports below the kernel's range for outgoing connections, so that no client's source port takes
# one between the check and nginx's bind; another program may still take one first (parallel
# tests): nginx then exits without its pid file and the next pair is tried.
read -r ephemeral_low _ </proc/sys/net/ipv4/ip_local_port_range || ephemeral_low=32768
[ "$ephemeral_low" -gt 12000 ] || ephemeral_low=32768
pick_ports() {
  https_port=$((10000 + RANDOM % (ephemeral_low - 10002)))
  while ! port_is_free "$https_port"; do https_port=$((https_port + 1)); done
  http_port=$((https_port + 1))
  while ! port_is_free "$http_port"; do http_port=$((http_port + 1)); done
}

# The sample as it is, pointed at this machine's ports and the test certificate.
write_site() {
  sed -e "s|server 127.0.0.1:8080;|server 127.0.0.1:$server_port;|" \
      -e "/listen \[::\]/d" \
      -e "s|listen 443 ssl http2;|listen 127.0.0.1:$https_port ssl http2;|" \
      -e "s|listen 80;|listen 127.0.0.1:$http_port;|" \
      -e "s|/etc/ssl/certs/game.example.org.pem|$work/cert.pem|" \
      -e "s|/etc/ssl/private/game.example.org.key|$work/key.pem|" \
      "$sample" >"$work/site.conf"
  grep -q "127.0.0.1:$https_port ssl" "$work/site.conf" || fail "the sample site no longer has 'listen 443 ssl http2;'"
}
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log info;
events {}
http {
    access_log $work/nginx-access.log;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    include $work/site.conf;
}
CONF
# nginx writes its pid file once its ports are bound and listening; it exits when it cannot bind.
for attempt in 1 2 3 4 5; do
  pick_ports
  write_site
  rm -f "$work/nginx.pid"
  "$nginx_bin" -p "$work" -c "$work/nginx.conf" -e "$work/nginx-error.log" &
  nginx_pid=$!
  while [ ! -s "$work/nginx.pid" ] && kill -0 "$nginx_pid" 2>/dev/null; do sleep 0.05; done
  [ -s "$work/nginx.pid" ] && kill -0 "$nginx_pid" 2>/dev/null && break
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
done
[ -n "$nginx_pid" ] || fail "nginx did not start: $(tail -3 "$work/nginx-error.log")"
base="https://127.0.0.1:$https_port"

# Verified https, and the client address the server counts.
curl -fsS --cacert "$work/cert.pem" "$base/healthz" | grep -q '"s":"OK"' || fail "no /healthz over https"
curl -fsS --cacert "$work/cert.pem" -H "X-Forwarded-For: 6.6.6.6" "$base/client/time" >/dev/null ||
  fail "no /client/time over https"
grep 'op=time' "$work/server.log" | grep -q 'peer=127.0.0.1' || fail "the server did not log the client's address"
! grep -q 'peer=6.6.6.6' "$work/server.log" || fail "the server believed a forged X-Forwarded-For"
curl -fsS -o /dev/null "$base/healthz" 2>/dev/null && fail "curl trusted the self-signed certificate unasked"
[ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$http_port/client/ggs")" = 301 ] ||
  fail "plain http is not sent to https"

# A failed request is no failure of the game (it retries); a crash or a sanitizer finding is.
run_game() {
  "$game_bin" --headless --frames 240 --data-dir "$work/game-$1" --config-url "$base/client/ggs" "${@:2}" \
    >"$work/game-$1.log" 2>&1 || fail "the game ($1) exited with $?: $(grep -m3 -A3 ERROR "$work/game-$1.log")"
}
config_requests() { grep -c '"GET /client/ggs HTTP/[0-9.]*" 200' "$work/nginx-access.log" || true; }

before=$(config_requests)
run_game untrusted
[ "$(config_requests)" = "$before" ] || fail "the game reached the server without trusting the certificate"

run_game trusted --ca-file "$work/cert.pem"
[ "$(config_requests)" -gt "$before" ] ||
  fail "the game's configuration request did not pass through nginx: $(tail -5 "$work/game-trusted.log")"
grep 'op=config' "$work/server.log" | grep -q 'peer=127.0.0.1' || fail "the server did not see the game's request"
echo "the game fetched its configuration over https through nginx; without --ca-file it did not"
