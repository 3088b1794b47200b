# Helpers of tools/bench/run.sh (sourced): nginx and lustrax-server on chosen cores, one wrk
# round parsed into figures, medians, and what the rest of the machine was doing meanwhile.
# Expects WORK (a scratch folder), PORT, SERVER and WRK_CPUS to be set.

# ---- the machine's load ----------------------------------------------------------------------

# The tick counters of every core ("cpuN busy total" lines) and of some processes, for the
# differences that busy_report prints.
cpu_snapshot() {  # file pid...
  local out=$1
  shift
  awk '$1 ~ /^cpu[0-9]+$/ { busy = $2 + $3 + $4 + $7 + $8; print $1, busy, busy + $5 + $6 + $9 }' /proc/stat >"$out"
  local ticks=0 pid t
  for pid in "$@"; do
    for t in /proc/"$pid"/task/*/stat; do
      [ -r "$t" ] || continue
      ticks=$((ticks + $(sed 's/.*) //' "$t" | awk '{print $12 + $13}')))
    done
  done
  echo "procs $ticks" >>"$out"
}

# The cores in a taskset list ("0-1,4") one per line.
expand_cpus() {
  echo "$1" | tr ',' '\n' | awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }'
}

# "others=P% stolen=Q%": how busy the cores outside the measured ones (server and load
# generator) were, and how much of the measured server cores other processes took.
busy_report() {  # before after server_cpus used_cpus
  local mine used
  mine=$(expand_cpus "$3" | sed 's/^/cpu/' | tr '\n' ' ')
  used=$(expand_cpus "$4" | sed 's/^/cpu/' | tr '\n' ' ')
  awk -v mine="$mine" -v used="$used" '
    BEGIN { n = split(mine, a, " "); for (i = 1; i <= n; i++) M[a[i]] = 1
            n = split(used, b, " "); for (i = 1; i <= n; i++) U[b[i]] = 1 }
    FNR == NR { busy[$1] = $2; total[$1] = $3; next }
    $1 == "procs" { procs = $2 - busy["procs"]; next }
    { db = $2 - busy[$1]; dt = $3 - total[$1]
      if ($1 in M) { mb += db; mt += dt }
      else if (!($1 in U)) { ob += db; ot += dt } }
    END { stolen = mt > 0 ? (mb - procs) / mt * 100 : 0; if (stolen < 0) stolen = 0
          printf "others=%.0f%% stolen=%.0f%%", (ot > 0 ? ob / ot * 100 : 0), stolen }' "$1" "$2"
}

# ---- the servers -----------------------------------------------------------------------------

nginx_start() {  # cpus workers
  mkdir -p "$WORK/nginx/logs"
  cat >"$WORK/nginx/nginx.conf" <<EOF
worker_processes $2;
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
    listen 127.0.0.1:$PORT reuseport;
    location / { default_type application/json; return 200 '{"s":"OK","t":0}'; }
  }
}
EOF
  taskset -c "$1" nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -g 'daemon off;' &
  NGINX_PID=$!
  wait_port || { echo "run.sh: nginx did not start" >&2; cat "$WORK/nginx/logs/error.log" >&2; exit 1; }
}

nginx_stop() {
  kill "$NGINX_PID"
  wait "$NGINX_PID" 2>/dev/null || true
}

# The pids of nginx's master and workers.
nginx_pids() { echo "$NGINX_PID $(pgrep -P "$NGINX_PID" | tr '\n' ' ')"; }

wait_port() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The clock offset that puts a server at second ${2:-104} of the game $1 games from now.
offset_for() {
  local now game
  now=$(date +%s%3N)
  game=$(((now / 1000 - 26) / 120))
  echo $(((game + $1) * 120000 + ${2:-104} * 1000 - now))
}

server_start() {  # cpus threads db offset
  : >"$WORK/server.out"
  taskset -c "$1" "$SERVER" --listen 127.0.0.1:$PORT --db "$3" --secret-file "$WORK/secret" \
    --clock-offset-ms "$4" --threads "$2" --signins-per-minute 0 --writes-per-minute 0 \
    --max-connections 30000 --max-connections-per-address 30000 --log-level warn \
    >"$WORK/server.out" 2>>"$WORK/server.err" &
  SERVER_PID=$!
  for _ in $(seq 100); do
    grep -q listening "$WORK/server.out" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "run.sh: the server did not start:" >&2
  cat "$WORK/server.err" >&2
  exit 1
}

server_stop() {
  kill "$SERVER_PID"
  wait "$SERVER_PID" 2>/dev/null || true
}

# ---- wrk -------------------------------------------------------------------------------------

# One wrk run; prints "rps=R p50=A p99=B errors=E" (latencies in ms; errors are socket errors
# and non-2xx replies), and for the posts "accepted=N refused=M replies=OK:N,Duplicate:D,...
# resent=S" (each kind of reply counted; S posts went out again for a player of the same game
# after their wrk thread ran out of players, and are answered "Duplicate"). Extra arguments go
# to wrk (-s script, ...).
wrk_run() {  # cpus threads connections seconds url [wrk args...]
  local cpus=$1 threads=$2 conns=$3 secs=$4 url=$5
  shift 5
  taskset -c "$cpus" wrk -t"$threads" -c"$conns" -d"${secs}s" --latency "$@" "$url" >"$WORK/wrk.txt" 2>&1 || true
  awk '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    /Requests\/sec:/ { rps = $2 }
    $1 == "50%" { p50 = ms($2) } $1 == "99%" { p99 = ms($2) }
    /Socket errors:/ { gsub(",", ""); err += $4 + $6 + $8 + $10 }
    /Non-2xx/ { err += $NF }
    /^ACCEPTED / { acc = $2; other = $3 }
    /^REPLIES / { kinds = $2; for (i = 3; i <= NF; i++) kinds = kinds "," $i; gsub("=", ":", kinds) }
    /^RESENT / { resent = $2 }
    END { printf "rps=%.0f p50=%.2f p99=%.2f errors=%d", rps, p50, p99, err
          if (acc != "") printf " accepted=%d refused=%d", acc, other
          if (kinds != "") printf " replies=%s", kinds
          if (resent != "") printf " resent=%d", resent }' "$WORK/wrk.txt"
}

# A field of a "name=value ..." line.
field() { echo "$1" | tr ' ' '\n' | awk -F= -v k="$2" '$1 == k { print $2 }'; }

# The median of numbers, one per argument.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
