// `tx --il`: the IL of every routine, with operands named from the front-end symbol table.
#include "compiler/il_dump.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "core/il_listing.h"
#include "lexer/symtab.h"
#include "lexer/tokens.h"

namespace {

// Prints the IL of each routine entry that has code, with operands named from the symbol table.
// dump_program_il numbers a routine's temporaries first, then hands SymNames to list_code as its
// source of operand names. append_value and append_sequence call each other, so constants nested
// to several levels print in full.
void append_value(std::string& out, object x);

// Text of a sequence: "..." when every element is a printable character, else {a, b}.
void append_sequence(std::string& out, SeqBlock* s) {
  object* e = elems(s);
  // An empty sequence fails the text test, so it prints as {} rather than "".
  bool text = s->length > 0;
  for (int32_t i = 1; i <= s->length && text; ++i)
    text = IS_INT(e[i]) && ((e[i] >= 32 && e[i] < 127) || e[i] == '\n' || e[i] == '\t' ||
                            e[i] == '\r');
  if (text) {
    out += '"';
    for (int32_t i = 1; i <= s->length; ++i) {
      int c = e[i];
      if (c == '\n') out += "\\n";
      else if (c == '\t') out += "\\t";
      else if (c == '\r') out += "\\r";
      else if (c == '"') out += "\\\"";
      else if (c == '\\') out += "\\\\";
      else out += char(c);
    }
    out += '"';
    return;
  }
  out += '{';
  for (int32_t i = 1; i <= s->length; ++i) {
    if (i > 1) out += ", ";
    append_value(out, e[i]);
  }
  out += '}';
}

void append_value(std::string& out, object x) {
  if (IS_INT(x)) {
    out += std::to_string(x);
  } else if (IS_DBL(x)) {
    char buf[40];
    double d = DBL_PTR(x)->value;
    std::snprintf(buf, sizeof buf, "%.15g", d);
    out += buf;
    // %.15g drops the point from whole doubles: 3.0 gives "3" and gets ".0" back, which keeps it
    // distinct from the integer 3. "1e+20", "inf" and "nan" stay as they are.
    if (std::isfinite(d) && std::string(buf).find_first_of(".en") == std::string::npos) out += ".0";
  } else if (IS_SEQ(x)) {
    append_sequence(out, SEQ_PTR(x));
  } else {
    out += "<novalue>";
  }
}

struct SymNames : IlNames {
  std::unordered_map<int32_t, int32_t> temp_number;   // temporary -> 1.. within its routine

  std::string symbol(int32_t s) override {
    if (s < 0 || size_t(s) >= symtab.size()) return "?" + std::to_string(s);
    const SymEntry& e = symtab[size_t(s)];
    if (!e.name.empty()) return e.name;
    if (e.mode == M_TEMP) {
      auto it = temp_number.find(s);
      // A temporary without a number shows its symbol index after a question mark, as in $t?57.
      return "$t" + (it == temp_number.end() ? "?" + std::to_string(s) : std::to_string(it->second));
    }
    std::string out;
    append_value(out, e.obj);
    return out;
  }
  int call_args(int32_t r) override {
    return r > 0 && size_t(r) < symtab.size() ? symtab[size_t(r)].num_args : 0;
  }
  bool call_has_target(int32_t r) override {
    return r > 0 && size_t(r) < symtab.size() && symtab[size_t(r)].token != tok::PROC;
  }
};

}  // namespace

void dump_program_il() {
  SymNames names;
  for (size_t i = 1; i < symtab.size(); ++i) {
    const SymEntry& r = symtab[i];
    if (!r.is_routine_entry || r.code.empty()) continue;
    // Temporaries are chained newest first; number them in the order they were made.
    std::vector<int32_t> chain;
    // The size bound ends the walk even if the chain loops back on itself.
    for (int32_t t = r.temps; t != 0 && chain.size() < symtab.size(); t = symtab[size_t(t)].next)
      chain.push_back(t);
    // In a chain of three, the head gets 3 and the tail gets 1.
    for (size_t k = 0; k < chain.size(); ++k) names.temp_number[chain[k]] = int32_t(chain.size() - k);
    // The first word of the code is its word count, so no separate length is passed.
    list_code(stdout, r.name, r.code.data(), names);
  }
  std::fflush(stdout);
}
