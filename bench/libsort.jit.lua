-- libsort N: sorts N pseudo-random integers below 2^30 with table.sort and prints a
-- checksum of every 1000th element of the result
local n = tonumber(arg[1]) or 1000000
local t, x = {}, 12345
for i = 1, n do
  x = (x * 69069 + 1) % 4294967296
  t[i] = math.floor(x / 4)
end
table.sort(t)
local s = 0
for i = 1, n, 1000 do s = (s + t[i]) % 1000000007 end
print(string.format("%d", s))
