# libsort N: sorts N pseudo-random integers below 2^30 with sorted() and prints a checksum
# of every 1000th element of the result
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
t, x = [0] * n, 12345
for i in range(n):
    x = (x * 69069 + 1) % 4294967296
    t[i] = x // 4
t.sort()
s = 0
for i in range(0, n, 1000):
    s = (s + t[i]) % 1000000007
print(s)
