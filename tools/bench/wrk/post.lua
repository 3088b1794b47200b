-- wrk: POST /PostScore once for each player of BENCH_STATE (the load generator's state file),
-- each thread through its own share; counts the replies that say "OK" and prints
-- "ACCEPTED ok other" at the end. A thread that runs out of players starts again, and those
-- second posts are refused as duplicates (counted as other).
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
end

function request()
  local p = players[i]
  i = i + step
  if i > #players then i = first end
  local score = 100 + (i % 900)
  local body = "n=" .. p[1] .. "&k=" .. p[2] .. "&c=&t=&s=" .. score .. "&as=0&ac=100&bn=0&l=&a=&r=0"
  return wrk.format("POST", "/PostScore", {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end

function response(status, headers, body)
  if status == 200 and body:find('"s":"OK"', 1, true) then ok = ok + 1 else other = other + 1 end
end

function done()
  local a, b = 0, 0
  for _, t in ipairs(threads) do
    a = a + t:get("ok")
    b = b + t:get("other")
  end
  io.write("ACCEPTED ", a, " ", b, "\n")
end
