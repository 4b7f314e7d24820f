-- taskyield: Lua 5.1 copy of taskyield.lua (math.floor for //)
local total = math.floor(tonumber(arg[1] or "1000000"))
local count, done = 0, 0

local function player(turns)
  for _ = 1, turns do
    count = count + 1
    coroutine.yield(false)
  end
  done = done + 1
  if done == 2 then
    io.write(string.format("hand-offs %d\n", count))
  end
  return true
end

-- round-robin turns until both players have finished
local players = {coroutine.create(player), coroutine.create(player)}
local turns = {math.floor(total / 2), total - math.floor(total / 2)}
local live = 2
while live > 0 do
  for k = 1, 2 do
    local co = players[k]
    if co then
      local _, finished = coroutine.resume(co, turns[k])
      if finished then
        players[k] = false
        live = live - 1
      end
    end
  end
end
