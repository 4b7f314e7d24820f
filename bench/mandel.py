# mandel: the same grid, iterations and output as mandel.tx
import sys


def escape(cr, ci):
    zr = zi = tr = ti = 0.0
    k = 0
    while k < 50 and tr + ti <= 4.0:
        zi = 2.0 * zr * zi + ci
        zr = tr - ti + cr
        tr = zr * zr
        ti = zi * zi
        k += 1
    return k


n = int(sys.argv[1]) if len(sys.argv) > 1 else 600
inside = total = 0
for y in range(n):
    ci = 2.0 * y / n - 1.0
    for x in range(n):
        k = escape(2.0 * x / n - 1.5, ci)
        total += k
        if k == 50:
            inside += 1
print("inside %d, iterations %d" % (inside, total))
