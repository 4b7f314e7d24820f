// A tiny program-image builder for the hand-off and executor tests: symbol records, code
// blocks in the front end's form (symbol indexes, word-index jumps), a line block, a settings
// block and a literal block, all laid out in linear memory.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/exec_state.h"
#include "core/executor.h"
#include "core/handoff.h"
#include "core/opcodes.h"
#include "core/symbol_record.h"

// IL of one routine; positions are word indexes as the front end writes them (first = 1).
struct Code {
  std::vector<int32_t> w;
  int32_t pos() const { return int32_t(w.size()) + 1; }
  Code& op(std::initializer_list<int32_t> words) {
    w.insert(w.end(), words);
    return *this;
  }
  // Index of a word to patch later (a forward jump target).
  int32_t hole() { w.push_back(0); return int32_t(w.size()); }
  void patch(int32_t word, int32_t target) { w[size_t(word - 1)] = target; }
};

struct Image {
  struct Rec {
    std::vector<uint8_t> lit;     // encoded literal for constants (empty: obj 0)
    uint8_t mode = M_NORMAL, scope = SC_GLOBAL, file = 1;
    std::string name;
    int32_t token = -100;
    bool routine = false;
    Code code;
    std::vector<int32_t> linetab;  // empty: none
    int32_t firstline = 1, num_args = 0, stack_space = 0;
    int32_t owner = 0;             // temporaries: their routine
  };
  std::vector<Rec> recs = std::vector<Rec>(1);
  std::vector<std::string> warnings;
  struct Line { std::string text; int line; uint8_t file, options; };
  std::vector<Line> lines = {{"", 0, 0, 0}};
  uint32_t stack_reserve_words = 1;

  int32_t add(Rec r) {
    recs.push_back(std::move(r));
    return int32_t(recs.size()) - 1;
  }
  int32_t routine(const std::string& name, int32_t token, int32_t num_args = 0, int32_t scope = SC_GLOBAL) {
    Rec r;
    r.name = name;
    r.token = token;
    r.routine = true;
    r.num_args = num_args;
    r.scope = uint8_t(scope);
    return add(std::move(r));
  }
  int32_t toplevel() { return routine("_toplevel_", TOK_PROC, 0, 6); }
  // A variable: scope 6 global, 5 local, 3 private/parameter, 2 and 4 loop variables.
  int32_t var(const std::string& name, int32_t scope = SC_GLOBAL, int32_t owner = 0) {
    Rec r;
    r.name = name;
    r.scope = uint8_t(scope);
    r.owner = owner;
    int32_t i = add(std::move(r));
    if (owner && (scope == SC_LOOP_VAR || scope == SC_PRIVATE)) ++recs[size_t(owner)].stack_space;
    return i;
  }
  int32_t temp(int32_t owner) {
    Rec r;
    r.mode = M_TEMP;
    r.scope = 0;
    r.owner = owner;
    int32_t i = add(std::move(r));
    ++recs[size_t(owner)].stack_space;
    return i;
  }
  int32_t lit_bytes(std::vector<uint8_t> bytes) {
    Rec r;
    r.mode = M_CONSTANT;
    r.scope = 0;
    r.lit = std::move(bytes);
    return add(std::move(r));
  }
  static void enc(int32_t v, std::vector<uint8_t>& b) {
    if (v >= -2 && v <= 246) { b.push_back(uint8_t(v + 2)); return; }
    uint32_t u = uint32_t(v) + 0x80000000u;
    b.push_back(251);
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(u >> (8 * k)));
  }
  int32_t lit_int(int32_t v) { std::vector<uint8_t> b; enc(v, b); return lit_bytes(b); }
  int32_t lit_double(double d) {
    std::vector<uint8_t> b{253};
    uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
    return lit_bytes(b);
  }
  int32_t lit_string(const std::string& s) {
    std::vector<uint8_t> b{254, uint8_t(s.size())};
    for (unsigned char c : s) enc(c, b);
    return lit_bytes(b);
  }
  int32_t line(const std::string& text, int no, uint8_t options) {
    lines.push_back({text, no, 1, options});
    return int32_t(lines.size()) - 1;
  }

  static uint32_t text_block(const std::string& s) {
    uint32_t p = alloc(uint32_t(s.size()) + 1);
    std::memcpy(at<char>(p), s.c_str(), s.size() + 1);
    return p;
  }

  // Lays the image out and converts it (take_over_image); returns nothing to run yet.
  void load() {
    alloc_init();
    const uint32_t n = uint32_t(recs.size()) - 1;
    uint32_t syms = alloc(kSymRecSize * (n + 1));
    std::memset(at(syms), 0, kSymRecSize * (n + 1));
    store32(syms, n);
    std::vector<uint8_t> litbytes;
    std::vector<uint32_t> lit_off(n + 1, 0);
    for (uint32_t i = 1; i <= n; ++i)
      if (!recs[i].lit.empty()) {
        lit_off[i] = uint32_t(litbytes.size());
        litbytes.insert(litbytes.end(), recs[i].lit.begin(), recs[i].lit.end());
      }
    uint32_t lits = alloc(uint32_t(litbytes.size()) + 8);
    if (!litbytes.empty()) std::memcpy(at(lits), litbytes.data(), litbytes.size());
    // The main chain links every record except temporaries; temporaries chain per routine.
    uint32_t prev = 0;
    std::vector<uint32_t> last_temp(n + 1, 0);
    for (uint32_t i = 1; i <= n; ++i) {
      SymRec* s = at<SymRec>(syms + kSymRecSize * i);
      const Rec& r = recs[i];
      s->mode = r.mode;
      s->scope = r.scope;
      s->file_no = r.file;
      s->name = r.name.empty() ? 0 : text_block(r.name);
      s->token = r.token;
      if (!r.lit.empty()) s->obj = object(lits + lit_off[i]);
      if (r.mode == M_TEMP) {
        uint32_t o = uint32_t(r.owner);
        if (last_temp[o]) at<SymRec>(syms + kSymRecSize * last_temp[o])->next = i;
        else at<SymRec>(syms + kSymRecSize * o)->temps = i;
        last_temp[o] = i;
        continue;
      }
      if (prev) at<SymRec>(syms + kSymRecSize * prev)->next = i;
      prev = i;
      if (r.routine) {
        uint32_t len = uint32_t(r.code.w.size());
        uint32_t blk = alloc(4 * (len + 1));
        store32(blk, len);
        for (uint32_t k = 0; k < len; ++k) store32(blk + 4 * (k + 1), uint32_t(r.code.w[k]));
        s->code = blk;
        if (!r.linetab.empty()) {
          uint32_t t = alloc(4 * uint32_t(r.linetab.size()));
          for (size_t k = 0; k < r.linetab.size(); ++k) store32(t + 4 * uint32_t(k), uint32_t(r.linetab[k]));
          s->linetab = t;
        }
        s->firstline = r.firstline;
        s->num_args = r.num_args;
        s->stack_space = r.stack_space;
      }
    }
    uint32_t lb = alloc(8 * uint32_t(lines.size()));
    std::memset(at(lb), 0, 8 * lines.size());
    for (size_t k = 1; k < lines.size(); ++k) {
      LineEntry* e = at<LineEntry>(lb + 8 * uint32_t(k));
      std::string text = lines[k].text;
      if (lines[k].options & (LINE_TIME | LINE_COUNT)) text = std::string(4, '\0') + text;
      uint32_t tb = alloc(uint32_t(text.size()) + 1);
      std::memcpy(at<char>(tb), text.data(), text.size());
      *at<char>(tb + uint32_t(text.size())) = 0;
      e->text = tb;
      e->line = uint16_t(lines[k].line);
      e->file_no = lines[k].file;
      e->options = lines[k].options;
    }
    std::vector<uint32_t> st = {stack_reserve_words, 0, 0, 0, uint32_t(lines.size()), 0,
                                uint32_t(warnings.size()), 1, text_block("prog.tx"),
                                text_block("prog")};
    for (const std::string& w : warnings) st.push_back(text_block(w));
    uint32_t sb = alloc(4 * uint32_t(st.size()));
    for (size_t k = 0; k < st.size(); ++k) store32(sb + 4 * uint32_t(k), st[k]);
    symbols = syms;
    take_over_image(syms, lb, sb, lits);
  }

  SymRec* rec(int32_t i) const { return at<SymRec>(symbols + kSymRecSize * uint32_t(i)); }
  object value(int32_t i) const { return rec(i)->obj; }
  // Runs from the top-level code start; the code must end in CALL_BACK_RETURN.
  void run() { execute(toplevel_routine->code); }
  // The loaded opcode at word index w (1-based) of routine r.
  int32_t word(int32_t r, int32_t w) const { return int32_t(load32(rec(r)->code + 4 * uint32_t(w - 1))); }

  uint32_t symbols = 0;
};

// Runs `body` in a child process inside a scratch directory, expects the exit code and
// returns the error report left there ("" when none).
inline std::string report_of(const std::function<void()>& body, int exit_code) {
  char dir[] = "/tmp/tx_exec_XXXXXX";
  if (!mkdtemp(dir)) return "no scratch directory";
  EXPECT_EXIT(
      {
        if (chdir(dir) != 0) std::exit(99);
        body();
      },
      testing::ExitedWithCode(exit_code), "");
  std::ifstream f(std::string(dir) + "/tx.err");
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}
// Runs from `start` (0: the top-level code start).
inline std::string report_of_run(uint32_t start, int exit_code) {
  return report_of([start] { execute(start ? start : toplevel_routine->code); }, exit_code);
}
#define EXPECT_REPORT(start, code, message) \
  EXPECT_THAT(report_of_run(start, code), testing::HasSubstr(message))
