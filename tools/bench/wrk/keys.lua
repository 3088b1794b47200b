-- wrk: GET BENCH_PATH with each request's "k" (and "n") taken in turn from the players of
-- BENCH_STATE (the load generator's state file: name, e-mail, password, key), each thread
-- through its own share, so a reply kept for one player does not serve the next request.
-- BENCH_PLAYER_LIMIT: only the first so many players (each comes round again sooner).
local players = {}
local limit = tonumber(os.getenv("BENCH_PLAYER_LIMIT") or "0")
for line in io.lines(os.getenv("BENCH_STATE")) do
  local name, key = line:match("^([^\t]*)\t[^\t]*\t[^\t]*\t([^\t]*)$")
  if name then players[#players + 1] = {name, key} end
  if limit > 0 and #players >= limit then break end
end
local path = os.getenv("BENCH_PATH") or "/CheckUser?v=17&k={k}"
local step = tonumber(os.getenv("BENCH_THREADS") or "1")
local count = 0

function setup(thread)
  count = count + 1
  thread:set("first", count)
end

function init()
  i = first or 1
end

function request()
  local p = players[i]
  i = i + step
  if i > #players then i = first end
  return wrk.format("GET", (path:gsub("{k}", p[2]):gsub("{n}", p[1])))
end
