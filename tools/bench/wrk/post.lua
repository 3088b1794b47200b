-- wrk: POST /PostScore once for each player of BENCH_STATE (the load generator's state file),
-- each thread through its own share; counts the replies that say "OK" and prints
-- "ACCEPTED ok other" at the end, then "REPLIES" with a count per kind of reply (the status
-- when it is not 200, and the reply's "s"), the first body of each kind that is not "OK", and
-- "RESENT": a thread that runs out of players starts again, and those second posts are refused
-- as duplicates. The threads do not keep pace with each other (the fastest sent 1.5 times the
-- slowest's posts in a 5 s run), so one can run out while the total is well below the players.
local players = {}
for line in io.lines(os.getenv("BENCH_STATE")) do
  local name, key = line:match("^([^\t]*)\t[^\t]*\t[^\t]*\t([^\t]*)$")
  if name then players[#players + 1] = {name, key} end
end
local step = tonumber(os.getenv("BENCH_THREADS") or "1")
local threads, count = {}, 0

function setup(thread)
  count = count + 1
  thread:set("first", count)
  threads[#threads + 1] = thread
end

function init()
  i = first or 1
  ok, other = 0, 0
  kinds, samples = {}, {}
  -- The thread's share of the players; posts beyond it are second posts of the same game.
  lap = math.floor((#players - i) / step) + 1
  sent, again = 0, 0
end

function request()
  local p = players[i]
  i = i + step
  if i > #players then i = first end
  sent = sent + 1
  if sent > lap then again = again + 1 end
  local score = 100 + (i % 900)
  local body = "n=" .. p[1] .. "&k=" .. p[2] .. "&c=&t=&s=" .. score .. "&as=0&ac=100&bn=0&l=&a=&r=0"
  return wrk.format("POST", "/PostScore", {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end

function response(status, headers, body)
  if status == 200 and body:find('"s":"OK"', 1, true) then
    ok = ok + 1
    return
  end
  other = other + 1
  local kind = body:match('"s":"([^"]*)"') or "none"
  if status ~= 200 then kind = status .. ":" .. kind end
  kinds[kind] = (kinds[kind] or 0) + 1
  if not samples[kind] then samples[kind] = body:sub(1, 200) end
end

function done()
  local a, b, counts, firsts, again, per = 0, 0, {}, {}, 0, {}
  for _, t in ipairs(threads) do
    again = again + t:get("again")
    per[#per + 1] = t:get("sent") .. "/" .. t:get("lap")
    a = a + t:get("ok")
    b = b + t:get("other")
    for kind, n in pairs(t:get("kinds")) do counts[kind] = (counts[kind] or 0) + n end
    for kind, body in pairs(t:get("samples")) do firsts[kind] = firsts[kind] or body end
  end
  io.write("ACCEPTED ", a, " ", b, "\n")
  local line = "REPLIES OK=" .. a
  for kind, n in pairs(counts) do line = line .. " " .. kind .. "=" .. n end
  io.write(line, "\n")
  for kind, body in pairs(firsts) do io.write("REPLY ", kind, " ", body, "\n") end
  io.write("RESENT ", again, " (posts sent per thread / its players: ", table.concat(per, " "), ")\n")
end
