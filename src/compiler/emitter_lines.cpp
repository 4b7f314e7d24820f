// Line tables, STARTLINE and the jump-to-jump pass.
#include "compiler/emitter.h"
#include "core/opcodes.h"
#include "lexer/options.h"
#include "lexer/source_files.h"
#include "lexer/symtab.h"

void begin_line(bool emit) {
  int32_t g = gline_number;
  if (g == last_line) {
    if (!line_table.empty()) return;
    emit = false;
  }
  last_line = g;
  int32_t d = g - symtab[size_t(current_routine)].firstline;
  while (int32_t(line_table.size()) < d) line_table.push_back(-1);
  line_table.push_back(int32_t(il_code.size()));
  if (emit && (options.trace || options.profile)) {
    gen_op(op::STARTLINE);
    gen_word(g);
  }
}

// A forward jump that lands on an unconditional jump goes straight to that jump's target.
// Visiting the jumps last first lets chains of forward ELSE/EXIT jumps collapse fully.
void straighten_jumps() {
  const int32_t n = int32_t(il_code.size());
  for (size_t k = forward_jumps.size(); k-- > 0;) {
    int32_t p = forward_jumps[k];
    if (p < 1 || p > n) continue;
    int32_t t = il_code[size_t(p - 1)];
    if (t < 1 || t + 1 > n) continue;
    int32_t w = il_code[size_t(t - 1)];
    if (w == op::ELSE || w == op::ENDWHILE || w == op::EXIT) il_code[size_t(p - 1)] = il_code[size_t(t)];
  }
  forward_jumps.clear();
}
