#!/bin/bash
# dispatch_shape.sh TX - how the executor's dispatch step came out of the compiler.
# Every instruction ends in an indirect jump through the label table. The loop is fastest
# when the table's address, the linear memory's base, the code position and the shadow's
# distance all stay in registers; a change to any handler can make the compiler give one up
# for the whole loop, and then every dispatch pays an extra instruction (fib, loops and the
# rest all get 5-10% slower at once). This prints how many dispatches jump through a table
# held in a register and how many first form its address or reload the shadow's distance.
TX=${1:?usage: dispatch_shape.sh TX}
objdump -d --no-show-raw-insn "$TX" |
  awk '/<_ZN12_GLOBAL__N_16run_ilILb0EEEvj>:$/ { on = 1; next } on && /^$/ { exit }
       on { line[n++] = $0 }
       END {
         for (i = 0; i < n; i++) if (line[i] ~ /jmp +\*(0x0)?\(%r[a-z0-9]+,%r[a-z0-9]+,8\)/) {
           total++
           if (line[i - 1] line[i - 2] line[i - 3] ~ /lea +0x[0-9a-f]+\(%rip\)/) formed++
           else if (line[i - 1] line[i - 2] line[i - 3] ~ /\(%rsp\)/) reloaded++
           else held++
         }
         printf "dispatches %d: table and shadow in registers %d, table formed again %d, shadow distance reloaded %d\n",
                total, held, formed, reloaded
       }'
