#!/bin/bash
# ir_counts.sh TX [benchmark ...] - instructions per unit of work (callgrind), load-independent.
# Each benchmark runs at two sizes; the difference of the two instruction totals divided by the
# units of work between them leaves out start-up and set-up. Units: fib calls, nbody steps,
# spectral inner iterations, mandel iterations, loops inner iterations, sieve and sort and
# strings elements, taskyield hand-offs, libsort elements. Needs valgrind and ../../shared/bench beside the repo
# (or BENCH=dir).
TX=${1:?usage: ir_counts.sh TX [benchmark ...]}; shift
HERE=$(cd "$(dirname "$0")" && pwd)
S=${BENCH:-$HERE/../../shared/bench}
declare -A F A1 A2 U
F[fib]=$S/fib.tx;             A1[fib]=18;          A2[fib]=22;          U[fib]=48952
F[nbody]=$S/nbody.tx;         A1[nbody]=1000;      A2[nbody]=3000;      U[nbody]=2000
F[spectral]=$S/spectral.tx;   A1[spectral]=50;     A2[spectral]=100;    U[spectral]=300000
F[mandel]=$HERE/mandel.tx;    A1[mandel]=50;       A2[mandel]=100;      U[mandel]=183065
F[loops]=$S/loops.tx;         A1[loops]=100;       A2[loops]=200;       U[loops]=30000
F[sieve]=$S/sieve.tx;         A1[sieve]=100000;    A2[sieve]=200000;    U[sieve]=100000
F[strings]=$S/strings.tx;     A1[strings]=20000;   A2[strings]=40000;   U[strings]=20000
F[sort]=$S/sort.tx;           A1[sort]=10000;      A2[sort]=20000;      U[sort]=10000
F[taskyield]=$HERE/taskyield.tx; A1[taskyield]=10000; A2[taskyield]=20000; U[taskyield]=10000
F[libsort]=$HERE/libsort.tx;  A1[libsort]=50000;   A2[libsort]=100000;  U[libsort]=50000
names=${*:-fib nbody spectral mandel loops sieve strings sort taskyield libsort}
# libsort includes the library's sort.txi: the repository's own include folder.
export TSLDIR=${TSLDIR:-$HERE/..}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
for n in $names; do
  for s in 1 2; do
    eval a=\${A$s[$n]}
    (valgrind --tool=callgrind --callgrind-out-file=/dev/null "$TX" "${F[$n]}" "$a" 2>&1 >/dev/null |
       sed -n 's/.*I *refs: *//p' | tr -d , > "$T/$n.$s") &
  done
done
wait
for n in $names; do
  awk -v n="$n" -v a="$(cat "$T/$n.1")" -v b="$(cat "$T/$n.2")" -v u="${U[$n]}" \
    'BEGIN { if (a == "" || b == "") printf "%-10s %10s\n", n, "n/a"
             else printf "%-10s %10.1f\n", n, (b - a) / u }'
done
