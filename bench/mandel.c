/* mandel: the same grid, iterations and output as mandel.tx */
#include <stdio.h>
#include <stdlib.h>

static int escape(double cr, double ci) {
    double zr = 0.0, zi = 0.0, tr = 0.0, ti = 0.0;
    int k = 0;
    while (k < 50 && tr + ti <= 4.0) {
        /* tr and ti hold the squares from the previous pass, so the escape test costs no extra
           products. zi has to be updated first, while zr still holds its old value. A point at 0,
           0 runs all 50 passes. */
        zi = 2.0 * zr * zi + ci;
        zr = tr - ti + cr;
        tr = zr * zr;
        ti = zi * zi;
        k = k + 1;
    }
    return k;
}

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 600;
    long inside = 0, total = 0;
    for (int y = 0; y < n; y++) {
        double ci = 2.0 * y / n - 1.0;
        for (int x = 0; x < n; x++) {
            int k = escape(2.0 * x / n - 1.5, ci);
            total += k;
            if (k == 50) inside++;
        }
    }
    printf("inside %ld, iterations %ld\n", inside, total);
    return 0;
}
