#!/usr/bin/env bash
# run.sh - time the benchmarks of this folder in C, Lua, Python, LuaJIT and Tarsel.
#
# Usage: ./run.sh [N-scale] [benchmark ...]
#   N-scale    scales the work of every benchmark (default 1; 0.1 for a quick check).
#              "linear" benchmarks run N*scale, "square" ones N*sqrt(scale), and the
#              depth-like ones (fib, trees, fannkuch) the N whose work comes closest.
#   benchmark  run only these (default: every benchmark listed below)
# Environment:
#   TX             the Tarsel interpreter (default: tx on PATH)
#   BENCH_TIMEOUT  seconds allowed for one run (default 300)
#
# Every available implementation runs 3 times; the table shows the median wall-clock
# seconds and the ratios of Tarsel to the others. All outputs must be byte-identical:
# a difference is reported on a MISMATCH line (and the exit status is then 1).
# LuaJIT is timed twice, as "luajit -joff" (the interpreter only) and "luajit" (JIT on),
# both on NAME.jit.lua (the Lua 5.1 copy of NAME.lua) when there is one, else on NAME.lua.
# Missing Lua 5.4, Python 3 or LuaJIT is installed with apt-get when running as root; a
# language that cannot be had is skipped. A missing or failing Tarsel shows
# "tx: not available".

set -u
export LC_ALL=C    # plain decimal points from time, awk and sort

# name      default-N   how N follows the scale
BENCHMARKS="
taskyield   1000000     linear
mandel      600         square
libsort     1000000     linear
"

HERE=$(cd "$(dirname "$0")" && pwd)
SCALE=${1:-1}
shift $(( $# > 0 ? 1 : 0 ))
ONLY="$*"
TIMEOUT=${BENCH_TIMEOUT:-300}
TIMEFORMAT=%R    # what bash's time keyword prints: elapsed seconds

if ! awk -v s="$SCALE" 'BEGIN { exit !(s ~ /^[0-9]*\.?[0-9]+$/ && s > 0) }'; then
    echo "usage: $0 [N-scale] [benchmark ...]   (N-scale is a positive number)" >&2
    exit 2
fi

NAMES=() DEFAULTS=() KINDS=()
while read -r name default kind; do
    [ -n "$name" ] || continue
    if [ -n "$ONLY" ]; then
        case " $ONLY " in *" $name "*) ;; *) continue ;; esac
    fi
    NAMES+=("$name") DEFAULTS+=("$default") KINDS+=("$kind")
done <<< "$BENCHMARKS"
for name in $ONLY; do
    case " ${NAMES[*]} " in *" $name "*) ;; *) echo "unknown benchmark: $name" >&2; exit 2 ;; esac
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/txbench.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/run"

# ---- languages ---------------------------------------------------------------------

APT_UPDATED=""
install_pkg() {    # install a Debian package, only when running as root
    [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 || return 1
    echo "installing $1 with apt-get ..."
    if [ -z "$APT_UPDATED" ]; then
        apt-get update -qq >/dev/null 2>&1
        APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$1" >/dev/null 2>&1
}

LANGS=""
if command -v gcc >/dev/null 2>&1; then
    LANGS="c"
else
    echo "c: gcc not found, skipping C"
fi
command -v lua5.4 >/dev/null 2>&1 || install_pkg lua5.4
if command -v lua5.4 >/dev/null 2>&1; then
    LANGS="$LANGS lua"
else
    echo "lua: lua5.4 not available, skipping Lua"
fi
command -v python3 >/dev/null 2>&1 || install_pkg python3
if command -v python3 >/dev/null 2>&1; then
    LANGS="$LANGS python"
else
    echo "python: python3 not available, skipping Python"
fi
command -v luajit >/dev/null 2>&1 || install_pkg luajit
if command -v luajit >/dev/null 2>&1; then
    LANGS="$LANGS luajit-joff luajit"
else
    echo "luajit: luajit not available, skipping LuaJIT"
fi
TX_CMD=$(command -v "${TX:-tx}" 2>/dev/null)
if [ -n "$TX_CMD" ]; then
    case $TX_CMD in /*) ;; *) TX_CMD="$PWD/$TX_CMD" ;; esac    # programs run in $WORK/run
    LANGS="$LANGS tx"
else
    echo "tx: not available (${TX:-tx} not found; set TX=/path/to/tx)"
fi

has_lang() { case " $LANGS " in *" $1 "*) return 0 ;; esac; return 1; }

TIMEOUT_CMD=()
command -v timeout >/dev/null 2>&1 && TIMEOUT_CMD=(timeout "$TIMEOUT")
export TMPDIR="$WORK/run"    # where the words benchmark writes its temporary file

# ---- helpers -----------------------------------------------------------------------

scaled_n() {    # kind default-N scale -> the N to run
    awk -v kind="$1" -v n="$2" -v s="$3" 'BEGIN {
        if (kind == "square") m = n * sqrt(s)
        else if (kind == "fib") m = n + log(s) / log(1.618034)
        else if (kind == "depth") m = n + log(s) / log(2)
        else if (kind == "factorial") m = n + log(s) / log(n + 1)
        else m = n * s
        m = int(m + 0.5)
        if (m < 1) m = 1
        print m
    }'
}

jit_src() {    # NAME -> the program LuaJIT runs: NAME.jit.lua if there is one, else NAME.lua
    if [ -f "$HERE/$1.jit.lua" ]; then echo "$HERE/$1.jit.lua"; else echo "$HERE/$1.lua"; fi
}

ratio() {    # a b -> a/b with 2 decimals, or "-" when either is not a time
    awk -v a="$1" -v b="$2" 'BEGIN {
        if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) printf "%.2f", a / b; else printf "-" }'
}

# time_run LANG NAME N: runs one implementation 3 times in $WORK/run and prints the
# median wall-clock seconds; the output of the first run is kept in $WORK/out.LANG.
# On a failure it prints the reason and returns 1.
time_run() {
    local lang=$1 name=$2 n=$3 r t rc times=""
    local cmd
    case $lang in
        c)           cmd=("$WORK/bin/$name") ;;
        lua)         cmd=(lua5.4 "$HERE/$name.lua") ;;
        python)      cmd=(python3 "$HERE/$name.py") ;;
        luajit-joff) cmd=(luajit -joff "$(jit_src "$name")") ;;
        luajit)      cmd=(luajit "$(jit_src "$name")") ;;
        tx)          cmd=("$TX_CMD" "$HERE/$name.tx") ;;
    esac
    for r in 1 2 3; do
        t=$(cd "$WORK/run" &&
            { time ${TIMEOUT_CMD[@]+"${TIMEOUT_CMD[@]}"} "${cmd[@]}" "$n" \
                  >"$WORK/out.$lang.$r" 2>"$WORK/err.$lang" </dev/null; } 2>&1)
        rc=$?
        if [ $rc -ne 0 ]; then
            if [ $rc -eq 124 ]; then
                echo "timed out after $TIMEOUT s"
            else
                echo "exit status $rc: $(head -c 300 "$WORK/err.$lang" | tr '\n' ' ')"
            fi
            return 1
        fi
        times="$times $(echo "$t" | tail -n 1)"
    done
    mv "$WORK/out.$lang.1" "$WORK/out.$lang"
    printf '%s\n' $times | sort -n | sed -n 2p
}

# ---- compile the C programs once -----------------------------------------------------

if has_lang c; then
    for name in "${NAMES[@]}"; do
        [ -f "$HERE/$name.c" ] || continue
        if ! gcc -O2 -o "$WORK/bin/$name" "$HERE/$name.c" -lm 2>"$WORK/gcc.log"; then
            echo "c: $name.c does not compile:"
            cat "$WORK/gcc.log"
        fi
    done
fi

# ---- run and print the table ---------------------------------------------------------

echo
echo "N-scale $SCALE; median of 3 runs, wall-clock seconds"
FMT="%-9s %9s %8s %8s %8s %11s %8s %17s %7s %9s %7s %14s %9s\n"
printf "$FMT" benchmark N c lua python luajit-joff luajit tx \
    tx/lua tx/python tx/c tx/luajit-joff tx/luajit
NOTES=""
MISMATCHES=0
declare -A secs
for i in "${!NAMES[@]}"; do
    name=${NAMES[$i]}
    n=$(scaled_n "${KINDS[$i]}" "${DEFAULTS[$i]}" "$SCALE")
    ref=""
    rm -f "$WORK"/out.*
    for lang in c lua python luajit-joff luajit tx; do
        secs[$lang]="n/a"
        [ $lang = tx ] && secs[$lang]="tx: not available"
        has_lang $lang || continue
        case $lang in
            c) src=$WORK/bin/$name ;;
            python) src=$HERE/$name.py ;;
            luajit*) src=$(jit_src "$name") ;;
            *) src=$HERE/$name.$lang ;;
        esac
        [ -f "$src" ] || continue
        if t=$(time_run $lang "$name" "$n"); then
            secs[$lang]=$t
            if [ -z "$ref" ]; then
                ref=$lang
                cp "$WORK/out.$lang" "$WORK/ref.$name"
            elif ! cmp -s "$WORK/out.$ref" "$WORK/out.$lang"; then
                NOTES="$NOTES
MISMATCH $name: the $lang output differs from the $ref output:
$(diff "$WORK/out.$ref" "$WORK/out.$lang" | head -n 8 | sed 's/^/    /')"
                MISMATCHES=$((MISMATCHES + 1))
            fi
        else
            secs[$lang]="failed"
            [ $lang = tx ] && secs[$lang]="tx: not available"
            NOTES="$NOTES
$lang failed on $name (N=$n): $t"
        fi
    done
    printf "$FMT" "$name" "$n" "${secs[c]}" "${secs[lua]}" "${secs[python]}" \
        "${secs[luajit-joff]}" "${secs[luajit]}" "${secs[tx]}" \
        "$(ratio "${secs[tx]}" "${secs[lua]}")" "$(ratio "${secs[tx]}" "${secs[python]}")" \
        "$(ratio "${secs[tx]}" "${secs[c]}")" \
        "$(ratio "${secs[tx]}" "${secs[luajit-joff]}")" "$(ratio "${secs[tx]}" "${secs[luajit]}")"
done
[ -n "$NOTES" ] && echo "$NOTES"

echo
echo "Outputs:"
for name in "${NAMES[@]}"; do
    [ -f "$WORK/ref.$name" ] || continue
    echo "  $name:"
    sed 's/^/    /' "$WORK/ref.$name"
done
[ $MISMATCHES -eq 0 ]
