-- mandel: the same grid, iterations and output as mandel.tx
local n = math.floor(tonumber(arg[1] or "600"))

local function escape(cr, ci)
  local zr, zi, tr, ti = 0.0, 0.0, 0.0, 0.0
  local k = 0
  while k < 50 and tr + ti <= 4.0 do
    zi = 2.0 * zr * zi + ci
    zr = tr - ti + cr
    tr = zr * zr
    ti = zi * zi
    k = k + 1
  end
  return k
end

local inside, total = 0, 0
for y = 0, n - 1 do
  local ci = 2.0 * y / n - 1.0
  for x = 0, n - 1 do
    local k = escape(2.0 * x / n - 1.5, ci)
    total = total + k
    if k == 50 then inside = inside + 1 end
  end
end
io.write(string.format("inside %d, iterations %d\n", inside, total))
