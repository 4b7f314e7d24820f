/*
 * Turns a string of bytes into the source text of a program. Bytes hands out the choices; Gen
 * writes the helpers and variables, then the routines, then the main statements, appending to out_
 * as it goes. Statement writers ask the expression writers for text of a wanted kind, and these
 * leave conditions in guards_ that the statement must take up before it writes nested statements.
 * locals_, current_, loop_depth_ and free_counters_ describe the place being written and have to
 * be kept in step as blocks and routines begin and end. oops() plants faults on purpose, at a low
 * rate.
 */
#include "program_gen.h"

#include <cstdio>
#include <string>
#include <vector>

namespace fuzzgen {
namespace {

// The static kinds of value the generator tracks. INT and ATOM expressions yield atoms of
// that kind (short of an overflow), SEQ a sequence, OBJ anything.
enum Kind { INT, ATOM, SEQ, OBJ };

// The words stand in the order of Kind. Kind(in_.pick(4)) elsewhere also relies on there being
// four kinds numbered from 0.
const char* kind_word(Kind k) {
  static const char* const words[] = {"integer", "atom", "sequence", "object"};
  return words[k];
}

struct Var {
  std::string name;
  Kind kind;
  bool assignable;   // loop counters and for-loop variables are read only
};

struct Routine {
  std::string name;
  bool function;
  Kind result;
  std::vector<Kind> params;   // after the leading depth parameter
};

// Choices read from the bytes. An exhausted input reads as zeros, so choice 0 is always the
// one that ends a construct soonest.
class Bytes {
 public:
  Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  // Gives a number from 0 to k - 1 and spends one byte, or none when k is 0 or 1. A byte of 200
  // with k = 22 gives 2.
  unsigned pick(unsigned k) {
    if (k <= 1) return 0;
    if (i_ >= n_) return 0;
    return p_[i_++] % k;
  }
  // True with chance 1 in k; false once the input is used up.
  bool rare(unsigned k) { return i_ < n_ && pick(k) == k - 1; }
  // The first byte read is the highest: 12 34 56 78 in hex gives 0x12345678. Bytes past the end
  // count as 0.
  uint32_t word() {
    uint32_t w = 0;
    for (int b = 0; b < 4; ++b) w = w << 8 | pick(256);
    return w;
  }
  bool done() const { return i_ >= n_; }
  // The chance of a deliberate fault at one node of an expression.
  bool oops() { return rare(80); }

 private:
  const uint8_t* p_;
  size_t n_, i_ = 0;
};

// Writes one program and is then spent, since out_ and unique_ are never reset.
class Gen {
 public:
  Gen(const uint8_t* data, size_t size, const Options& opt) : in_(data, size), opt_(opt) {}
  std::string program();

 private:
  Bytes in_;
  Options opt_;
  std::string out_;
  int indent_ = 0;
  std::vector<Var> globals_;
  std::vector<Var> locals_;       // parameters, privates and loop variables of the routine
  std::vector<Routine> routines_;
  // Counters that no enclosing while loop is using. They are absent from globals_ and locals_, so
  // no generated assignment can change one and keep a loop running.
  std::vector<std::string> free_counters_;
  const Routine* current_ = nullptr;   // routine being written, or none at top level
  bool in_routine_ = false;
  int loop_depth_ = 0;
  int block_depth_ = 0;
  // One budget for a whole routine body or the main part, shared by its nested blocks.
  int statements_left_ = 0;
  int unique_ = 0;

  // Conditions that the expressions of the statement being written need (sequences they
  // subscript must not be empty); the statement is emitted under them.
  std::vector<std::string> guards_;

  void line(const std::string& s) {
    out_.append(size_t(indent_) * 4, ' ');
    out_ += s;
    out_ += '\n';
  }
  // Joins the conditions and empties the list. Call it only after the whole expression text is
  // built, because building it adds the conditions.
  std::string take_guards() {
    std::string g;
    for (const std::string& c : guards_) g += (g.empty() ? "" : " and ") + c;
    guards_.clear();
    return g;
  }
  // Emits statement lines under the guards of their expressions.
  void put(std::initializer_list<std::string> lines) {
    // One if encloses all the lines. "? s1[1]" with the guard "length(s1) > 0" comes out as three
    // lines: the if, the statement indented by one level, and end if.
    std::string g = take_guards();
    if (!g.empty()) line("if " + g + " then"), ++indent_;
    for (const std::string& l : lines) line(l);
    if (!g.empty()) --indent_, line("end if");
  }
  void put(const std::string& l) { put({l}); }
  // A condition with its guards in front (conditions short-circuit).
  std::string condition(const std::string& c) {
    std::string g = take_guards();
    return g.empty() ? c : g + " and (" + c + ")";
  }

  std::vector<const Var*> vars(Kind k, bool assignable_only) const;
  const Var* pick_var(Kind k, bool assignable_only);

  std::string int_literal();
  std::string atom_literal();
  std::string string_literal();
  std::string expr(Kind k, int depth);
  std::string int_expr(int depth);
  std::string atom_expr(int depth);
  std::string seq_expr(int depth);
  std::string obj_expr(int depth);
  std::string subscript(const std::string& seq, int depth);
  std::string call_expr(Kind k, int depth);
  std::string args_for(const Routine& r, int depth);
  std::string depth_arg();
  std::string printf_format(std::string& kinds);
  std::string printf_args(const std::string& kinds, int depth);

  void statements(int max);
  void statement();
  void assignment();
  void element_assignment();
  void slice_assignment();
  void output();
  void if_statement();
  void for_loop();
  void while_loop();
  void call_statement();
  void deliberate_error();
  void file_round_trip();
  void check_size(const std::string& var);

  void routine(int index);
  void prelude();
  void poke_prelude();
  void poke_part();
  std::string poke_value();
};

// The pointers lead into globals_ and locals_ and may go stale when either vector changes, so they
// are for use at once. With the variables of prelude() alone, ATOM gives i1, i2, i3, a1 and a2 for
// reading but just a1 and a2 for assignment: a target must have exactly the kind asked for.
std::vector<const Var*> Gen::vars(Kind k, bool assignable_only) const {
  std::vector<const Var*> r;
  auto take = [&](const std::vector<Var>& from) {
    for (const Var& v : from) {
      if (assignable_only && !v.assignable) continue;
      // An expression of kind k may read a variable of a narrower kind.
      bool fits = v.kind == k || k == OBJ || (k == ATOM && v.kind == INT);
      if (assignable_only) fits = v.kind == k;
      if (fits) r.push_back(&v);
    }
  };
  take(globals_);
  take(locals_);
  return r;
}

const Var* Gen::pick_var(Kind k, bool assignable_only) {
  std::vector<const Var*> c = vars(k, assignable_only);
  if (c.empty()) return nullptr;
  return c[in_.pick(unsigned(c.size()))];
}

std::string Gen::int_literal() {
  // Negative literals are in parentheses: a minus before them would start a comment.
  static const char* const small[] = {"0", "1", "2", "3", "5", "(-1)", "7", "10", "42", "100"};
  static const char* const edge[] = {"1073741823", "(-1073741824)", "#3FFFFFFF", "#FF",
                                     "1000000", "(-2)", "65535", "'A'", "#7F", "0"};
  // The pick limits here repeat the lengths of the arrays and have to change with them. 1073741823
  // and #3FFFFFFF are both 2^30 - 1, and -1073741824 is -2^30, so a sum or product of these soon
  // leaves that range.
  if (in_.rare(6)) return edge[in_.pick(10)];
  return small[in_.pick(10)];
}

std::string Gen::atom_literal() {
  static const char* const lits[] = {"0.5", "2.5", "(-1.25)", "3.0", "0.1", "1e10", "(-7.75)",
                                     "1073741824", "1e300", "1e-300", "4.9e-324", "(-0.0)"};
  // 1073741824 is one above the largest literal of int_literal(); 1e300 times itself overflows a
  // double, and 4.9e-324 is the smallest positive one.
  return lits[in_.pick(12)];
}

std::string Gen::string_literal() {
  static const char* const pieces[] = {"a", "b", "xyz", " ", "\\n", "\\t", "\\\"", "\\\\",
                                       "Q", "12", "\x8f\xe0\xa8", "%", "\xff", "~"};
  // The doubled backslashes put an escape such as \n into the generated source as two characters,
  // so the literal stays on one line.
  std::string s = "\"";
  unsigned n = in_.pick(5);
  for (unsigned i = 0; i < n; ++i) s += pieces[in_.pick(14)];
  return s + "\"";
}

std::string Gen::depth_arg() {
  // Passing d - 1 brings a recursion down to the d <= 0 test near the start of every routine. The
  // rarer plain d leaves it to the fuel count to end the recursion.
  if (in_routine_) return in_.rare(8) ? "d" : "d - 1";
  return std::to_string(in_.pick(5));
}

// The depth argument comes first, to match the header that routine() writes. Arguments are built
// one level deeper than the call, which keeps calls inside calls finite.
std::string Gen::args_for(const Routine& r, int depth) {
  std::string a = depth_arg();
  for (Kind k : r.params) {
    // A deliberate argument of the wrong kind now and then.
    Kind given = in_.oops() ? Kind(in_.pick(4)) : k;
    a += ", " + expr(given, depth + 1);
  }
  return a;
}

// Candidates are finished routines and the one being written, so r3 can call r1, r2 and itself but
// never r4. An empty string means no function yields a fitting kind, and the caller has to handle
// that.
std::string Gen::call_expr(Kind k, int depth) {
  std::vector<const Routine*> c;
  for (const Routine& r : routines_)
    if (r.function && (r.result == k || k == OBJ || (k == ATOM && r.result == INT))) c.push_back(&r);
  // The routine being written may call itself; its depth argument bounds the recursion.
  if (current_ && current_->function &&
      (current_->result == k || k == OBJ || (k == ATOM && current_->result == INT)))
    c.push_back(current_);
  if (c.empty()) return "";
  const Routine& r = *c[in_.pick(unsigned(c.size()))];
  return r.name + "(" + args_for(r, depth) + ")";
}

// An index into `seq`: mostly in range (for a non-empty sequence), sometimes out of range on
// purpose.
std::string Gen::subscript(const std::string& seq, int depth) {
  if (in_.oops()) {
    switch (in_.pick(5)) {
      case 0: return "$ - 1";
      case 1: return int_expr(depth + 1);
      case 2: return "0";
      case 3: return "length(" + seq + ") + 1";
      default: return atom_expr(depth + 1);
    }
  }
  // These four assume the sequence is not empty; the caller's guard sees to that. The index
  // expressions may give any number, because ix() folds them into range.
  switch (in_.pick(4)) {
    case 0: return "ix(" + int_expr(depth + 1) + ", length(" + seq + "))";
    case 1: return "1";
    case 2: return "$";
    default: return "ix(" + atom_expr(depth + 1) + ", $)";
  }
}

std::string Gen::expr(Kind k, int depth) {
  switch (k) {
    case INT: return int_expr(depth);
    case ATOM: return atom_expr(depth);
    case SEQ: return seq_expr(depth);
    default: return obj_expr(depth);
  }
}

// Each level of nesting raises depth, and from depth 4 on only a variable or a literal is written,
// so the text stays finite. Starting at 1 or 2 instead of 0 makes a smaller expression. Once the
// bytes run out, case 0 closes an open expression at the next step.
std::string Gen::int_expr(int depth) {
  if (depth >= 4) {
    const Var* v = in_.pick(2) ? pick_var(INT, false) : nullptr;
    return v ? v->name : int_literal();
  }
  unsigned c = in_.pick(22);
  auto sub = [&] { return int_expr(depth + 1); };
  switch (c) {
    case 0: return int_literal();
    case 1: case 2: { const Var* v = pick_var(INT, false); return v ? v->name : int_literal(); }
    case 3: return "(" + sub() + " + " + sub() + ")";
    case 4: return "(" + sub() + " - " + sub() + ")";
    case 5: return "(" + sub() + " * " + sub() + ")";
    case 6: return "remainder(" + sub() + ", " + (in_.oops() ? "0" : "7") + ")";
    case 7: return "floor(" + atom_expr(depth + 1) + " / " + (in_.oops() ? "0" : "3") + ")";
    case 8: return "length(" + seq_expr(depth + 1) + ")";
    case 9: return "compare(" + obj_expr(depth + 1) + ", " + obj_expr(depth + 1) + ")";
    case 10: return "equal(" + obj_expr(depth + 1) + ", " + obj_expr(depth + 1) + ")";
    case 11: return "find(" + obj_expr(depth + 1) + ", " + seq_expr(depth + 1) + ")";
    // The sequence to look for starts with {x}, so it is never empty unless the fault is planted.
    case 12: return "match(" + std::string(in_.oops() ? "{}" : "{" + obj_expr(depth + 1) + "} & " + seq_expr(depth + 1)) + ", " + seq_expr(depth + 1) + ")";
    case 13: {
      static const char* const ops[] = {"and_bits", "or_bits", "xor_bits"};
      return std::string(ops[in_.pick(3)]) + "(" + sub() + ", " + sub() + ")";
    }
    case 14: return "not_bits(" + sub() + ")";
    case 15: {
      static const char* const rel[] = {" < ", " > ", " <= ", " >= ", " = ", " != "};
      return "(" + atom_expr(depth + 1) + rel[in_.pick(6)] + atom_expr(depth + 1) + ")";
    }
    case 16: {
      static const char* const logic[] = {" and ", " or ", " xor "};
      return "(" + sub() + logic[in_.pick(3)] + sub() + ")";
    }
    case 17: return "(not (" + sub() + "))";
    // The parentheses keep two minus signs apart: a nested negation gives -(-(x)), where --(x)
    // would be a comment.
    case 18: return "-(" + std::string(in_.pick(2) ? sub() : int_literal()) + ")";
    case 19: { std::string c2 = call_expr(INT, depth); return c2.empty() ? int_literal() : c2; }
    case 20: return "rand(" + std::string(in_.oops() ? "0" : "10") + ")";
    default: return "find_from(" + obj_expr(depth + 1) + ", " + seq_expr(depth + 1) + ", " +
                    std::string(in_.oops() ? sub() : "1") + ")";
  }
}

std::string Gen::atom_expr(int depth) {
  if (depth >= 4) {
    const Var* v = in_.pick(2) ? pick_var(ATOM, false) : nullptr;
    return v ? v->name : atom_literal();
  }
  auto sub = [&] { return atom_expr(depth + 1); };
  switch (in_.pick(16)) {
    case 0: return int_expr(depth + 1);
    case 1: return atom_literal();
    case 2: case 3: { const Var* v = pick_var(ATOM, false); return v ? v->name : atom_literal(); }
    case 4: return "(" + sub() + " + " + sub() + ")";
    case 5: return "(" + sub() + " * " + sub() + ")";
    case 6: return "(" + sub() + " / " + std::string(in_.oops() ? "0" : "4") + ")";
    case 7: return "(" + sub() + " - " + sub() + ")";
    case 8: {
      static const char* const fns[] = {"sin", "cos", "arctan", "floor"};
      return std::string(fns[in_.pick(4)]) + "(" + sub() + ")";
    }
    // Fixed arguments keep sqrt and log inside their domain; a nested expression could be
    // negative.
    case 9: return "sqrt(" + std::string(in_.oops() ? "-1" : "2.25") + ")";
    case 10: return "log(" + std::string(in_.oops() ? "0" : "10") + ")";
    case 11: return "power(" + sub() + ", " + std::string(in_.oops() ? "0.5" : "2") + ")";
    case 12: return "remainder(" + sub() + ", " + std::string(in_.oops() ? "0" : "2.5") + ")";
    case 13: { std::string c = call_expr(ATOM, depth); return c.empty() ? atom_literal() : c; }
    case 14: return "tan(" + sub() + ")";
    default: return "-" + std::string("(" + sub() + ")");
  }
}

std::string Gen::seq_expr(int depth) {
  if (depth >= 4) {
    const Var* v = in_.pick(2) ? pick_var(SEQ, false) : nullptr;
    return v ? v->name : string_literal();
  }
  auto sub = [&] { return seq_expr(depth + 1); };
  switch (in_.pick(22)) {
    case 0: return "{}";
    case 1: case 2: case 3: {
      const Var* v = pick_var(SEQ, false);
      return v ? v->name : string_literal();
    }
    case 4: return string_literal();
    case 5: {
      std::string s = "{";
      unsigned n = in_.pick(5);
      for (unsigned i = 0; i < n; ++i) s += (i ? ", " : "") + obj_expr(depth + 1);
      return s + "}";
    }
    case 6: return "append(" + sub() + ", " + obj_expr(depth + 1) + ")";
    case 7: return "prepend(" + sub() + ", " + obj_expr(depth + 1) + ")";
    case 8: return "(" + sub() + " & " + sub() + ")";
    case 9: return "(" + sub() + " & " + atom_expr(depth + 1) + ")";
    case 10: {
      static const char* const counts[] = {"0", "1", "2", "3", "5", "-1"};
      // The count -1 sits at index 5, which pick(5) cannot reach, so only oops() selects it.
      return "repeat(" + obj_expr(depth + 1) + ", " + counts[in_.oops() ? 5 : in_.pick(5)] + ")";
    }
    case 11: {
      const Var* v = pick_var(SEQ, false);
      if (!v) return "{}";
      // Slices below that use $ or ix() count on at least one element. The guard ends up around
      // the whole statement, not this expression alone. With length 1, [2..$] becomes [2..1], an
      // empty slice.
      if (!in_.oops()) guards_.push_back("length(" + v->name + ") > 0");
      // Slices: mostly within the sequence, sometimes past an end on purpose.
      switch (in_.oops() ? 5 : in_.pick(5)) {
        case 0: return v->name + "[1..0]";
        case 1: return v->name + "[1..$]";
        case 2: return v->name + "[ix(" + int_expr(depth + 1) + ", $)..$]";
        case 3: return v->name + "[2..$]";
        case 4: return v->name + "[1..ix(" + int_expr(depth + 1) + ", $)]";
        default: return v->name + "[" + int_expr(depth + 1) + ".." + int_expr(depth + 1) + "]";
      }
    }
    case 12: {
      static const char* const ops[] = {" + ", " - ", " * ", " / "};
      unsigned o = in_.pick(4);
      // Division takes the constant 2, as an expression could turn out to be 0; the other
      // operators get any atom expression.
      std::string rhs = o == 3 ? (in_.oops() ? "0" : "2") : atom_expr(depth + 1);
      return "(" + sub() + ops[o] + rhs + ")";
    }
    case 13: {
      // Two sequences element by element: the same one, or any two (lengths may differ).
      const Var* v = pick_var(SEQ, false);
      if (!v) return "{}";
      static const char* const ops[] = {" + ", " * ", " - ", " = ", " < "};
      std::string other = in_.oops() ? sub() : v->name;
      return "(" + v->name + ops[in_.pick(5)] + other + ")";
    }
    case 14: {
      std::string kinds;
      // Has to run before printf_args, which reads the kinds it fills in.
      std::string f = printf_format(kinds);
      return "sprintf(" + f + ", " + printf_args(kinds, depth + 1) + ")";
    }
    case 15: { std::string c = call_expr(SEQ, depth); return c.empty() ? "{}" : c; }
    case 16: return "-" + std::string("(" + sub() + ")");
    case 17: return "not_bits(" + sub() + ")";
    case 18: return "floor(" + sub() + ")";
    case 19: return "{" + sub() + "}";
    case 20: return "(not (" + sub() + "))";
    default: {
      // An atom where a sequence is expected, at run time only (through an object).
      if (in_.oops()) return "o1";
      return "and_bits(" + sub() + ", " + int_expr(depth + 1) + ")";
    }
  }
}

std::string Gen::obj_expr(int depth) {
  if (depth >= 4) {
    const Var* v = in_.pick(2) ? pick_var(OBJ, false) : nullptr;
    return v ? v->name : int_literal();
  }
  switch (in_.pick(10)) {
    case 0: return int_expr(depth + 1);
    case 1: return atom_expr(depth + 1);
    case 2: return seq_expr(depth + 1);
    case 3: case 4: { const Var* v = pick_var(OBJ, false); return v ? v->name : int_literal(); }
    case 5: case 6: {
      const Var* v = pick_var(SEQ, false);
      if (!v) return "0";
      if (!in_.oops()) guards_.push_back("length(" + v->name + ") > 0");
      std::string e = v->name + "[" + subscript(v->name, depth) + "]";
      if (in_.oops()) e += "[" + subscript(v->name, depth) + "]";
      return e;
    }
    case 7: { std::string c = call_expr(OBJ, depth); return c.empty() ? "{}" : c; }
    case 8: {
      const Var* v = pick_var(OBJ, false);
      return "(" + (v ? v->name : std::string("0")) + " + " + (in_.oops() ? obj_expr(depth + 1) : atom_expr(depth + 1)) + ")";
    }
    default: {
      const Var* v = pick_var(OBJ, false);
      return "(" + (v ? v->name : std::string("{}")) + " & " + obj_expr(depth + 1) + ")";
    }
  }
}

// A printf format of literal text and conversions; kinds receives one letter per value it
// takes: 's' for a string, 'n' for a number.
std::string Gen::printf_format(std::string& kinds) {
  static const char* const convs[] = {"%d", "%5d", "%-4d", "%x", "%o", "%.3f", "%10.2e",
                                      "%g", "%s", "%%", "%08.3f", "%+d", "%.0f", "%c"};
  static const char* const text[] = {"", " ", "v=", "|", "\\n", ","};
  std::string f = "\"";
  kinds.clear();
  unsigned n = 1 + in_.pick(4);
  for (unsigned i = 0; i < n; ++i) {
    f += text[in_.pick(6)];
    // Positions in convs carry meaning: 8 is %s, 9 is %%, which takes no value, and 13 is %c,
    // reached only through oops(). Picking %5d, %% and %s in turn gives kinds "ns".
    unsigned c = in_.oops() ? 13 : in_.pick(13);
    f += convs[c];
    if (c != 9) kinds += c == 8 ? 's' : 'n';
  }
  return f + "\"";
}

// The values for a format: a string for each %s, an atom for the others; now and then a
// wrong kind or count on purpose.
std::string Gen::printf_args(const std::string& kinds, int depth) {
  if (kinds == "n" && in_.pick(2)) return atom_expr(depth);
  std::string k = kinds;
  // Cuts the list at a random length and may add one entry: "nsn" cut to 1 with an "s" added gives
  // "ns", two values for three conversions.
  if (in_.oops()) k = k.substr(0, in_.pick(unsigned(k.size()) + 1)) + (in_.pick(2) ? "s" : "");
  std::string a = "{";
  for (size_t i = 0; i < k.size(); ++i) {
    bool str = k[i] == 's';
    if (in_.oops()) str = !str;
    a += (i ? ", " : "") + (str ? (in_.pick(2) ? string_literal() : seq_expr(depth)) : atom_expr(depth));
  }
  return a + "}";
}

// Keeps a variable's value small: a sequence that holds more than a few hundred elements,
// counted through its nesting, is emptied. This bounds every later print and operation.
void Gen::check_size(const std::string& var) {
  // Written outside any guard, so it runs even when the guarded assignment before it was skipped.
  // The variable must be able to hold {}, which rules out integers and atoms.
  line("if not fits(" + var + ") then");
  line("    " + var + " = {}");
  line("end if");
}

void Gen::statements(int max) {
  ++block_depth_;
  // Up to max statements, fewer when the budget or the bytes end first. The budget is reduced
  // before each call, and nested blocks draw on it too.
  unsigned n = in_.pick(unsigned(max) + 1);
  for (unsigned i = 0; i < n && statements_left_ > 0 && !in_.done(); ++i) {
    --statements_left_;
    statement();
  }
  // A last statement that leaves the block: exit from a loop, return from a routine.
  if (loop_depth_ > 0 && in_.rare(8)) line("exit");
  else if (in_routine_ && block_depth_ > 1 && in_.rare(8)) {
    // block_depth_ is 1 in the routine's own body, where routine() writes the closing return
    // itself, so this one appears only in nested blocks.
    if (current_->function) put("return " + expr(current_->result, 1));
    else line("return");
  }
  --block_depth_;
}

void Gen::statement() {
  // A condition left over from earlier must not wrap this statement. It follows that if, elsif and
  // for have to take their guards before they write a body, since each nested statement clears the
  // list.
  guards_.clear();
  unsigned nesting = unsigned(block_depth_);
  // From block depth 4 on only cases 0 to 5 remain, and none of those calls statements(), which
  // bounds the nesting.
  unsigned c = in_.pick(nesting > 3 ? 6 : 13);
  switch (c) {
    case 0: case 1: assignment(); break;
    case 2: element_assignment(); break;
    case 3: output(); break;
    case 4: call_statement(); break;
    // A deliberate error normally ends the program, so it is rare; otherwise little of the text
    // after it would run.
    case 5: if (in_.rare(60)) deliberate_error(); else slice_assignment(); break;
    case 6: case 7: if_statement(); break;
    case 8: for_loop(); break;
    case 9: while_loop(); break;
    case 10: output(); break;
    case 11: if (in_.rare(4)) file_round_trip(); else assignment(); break;
    default: if (in_.rare(60)) deliberate_error(); else element_assignment(); break;
  }
}

void Gen::assignment() {
  Kind k = Kind(in_.pick(4));
  const Var* v = pick_var(k, true);
  if (!v) return;
  std::string name = v->name;
  unsigned form = in_.pick(4);
  // Integers get three operators, leaving out /=, whose result could be a fraction. For the others
  // /= uses the constant 2 unless a zero divisor is planted.
  if (form == 1 && k != SEQ) {
    static const char* const ops[] = {" += ", " -= ", " *= ", " /= "};
    unsigned o = in_.pick(k == INT ? 3 : 4);
    std::string rhs = o == 3 ? (in_.oops() ? "0" : "2") : expr(k == OBJ ? ATOM : k, 1);
    put(name + ops[o] + rhs);
  } else if (form == 1) {
    put(name + " &= " + expr(in_.pick(2) ? SEQ : OBJ, 1));
  } else if (form == 2 && k == SEQ) {
    put(name + " = " + (in_.pick(2) ? "append(" : "prepend(") + name + ", " + obj_expr(1) + ")");
  } else {
    // A deliberate type-check failure: an expression of another kind into a narrow variable.
    Kind rk = (k != OBJ && in_.oops()) ? Kind(in_.pick(4)) : k;
    put(name + " = " + expr(rk, 0));
  }
  if (k == SEQ || k == OBJ) check_size(name);
}

void Gen::element_assignment() {
  const Var* v = pick_var(SEQ, true);
  if (!v) { assignment(); return; }
  std::string s = v->name;
  unsigned form = in_.pick(4);
  if (form == 0 || form == 3) {
    line("if length(" + s + ") > 0 then");
    ++indent_;
    // Built before put(), so that guards raised by the index go around the assignment, inside the
    // if already opened.
    std::string idx = in_.pick(2) ? "$" : "ix(" + int_expr(2) + ", length(" + s + "))";
    if (form == 3) {
      static const char* const ops[] = {" += ", " -= ", " *= ", " &= "};
      put(s + "[" + idx + "]" + ops[in_.pick(4)] + atom_expr(1));
    } else {
      put(s + "[" + idx + "] = " + obj_expr(1));
    }
    --indent_;
    line("end if");
  } else if (form == 1) {
    guards_.push_back("length(" + s + ") > 0");
    put(s + "[" + subscript(s, 1) + "] = " + obj_expr(1));
  } else {
    // Two levels: fails unless the element is itself a long enough sequence.
    line("if length(" + s + ") > 0 then");
    ++indent_;
    line("if sequence(" + s + "[1]) and length(" + s + "[1]) > 0 then");
    ++indent_;
    put(s + "[1][" + (in_.pick(2) ? "$" : "1") + "] = " + obj_expr(1));
    --indent_;
    line("end if");
    --indent_;
    line("end if");
  }
  check_size(s);
}

void Gen::slice_assignment() {
  const Var* v = pick_var(SEQ, true);
  if (!v) { assignment(); return; }
  std::string s = v->name;
  switch (in_.pick(3)) {
    case 0:
      line("if length(" + s + ") >= 2 then");
      ++indent_;
      put(s + "[1..2] = " + (in_.pick(2) ? atom_expr(1) : "{" + obj_expr(1) + ", " + obj_expr(1) + "}"));
      --indent_;
      line("end if");
      break;
    case 1:
      if (in_.oops()) put(s + "[" + int_expr(2) + ".." + int_expr(2) + "] = " + obj_expr(1));
      else guards_.push_back("length(" + s + ") > 0"), put(s + "[2..1] = {}");
      break;
    default:
      // An empty slice replaced by an empty sequence, written without a guard because positions 1
      // to 0 ask for no element.
      line(s + "[1..0] = {}");
      break;
  }
  check_size(s);
}

void Gen::output() {
  switch (in_.pick(6)) {
    case 0: put("? " + obj_expr(0)); break;
    case 1: put({"print(1, " + obj_expr(0) + ")", "puts(1, '\\n')"}); break;
    case 2: {
      std::string kinds;
      std::string f = printf_format(kinds);
      std::string args = printf_args(kinds, 1);
      put({"printf(1, " + f + ", " + args + ")", "puts(1, '\\n')"});
      break;
    }
    case 3: put({"puts(1, " + (in_.oops() ? seq_expr(1) : string_literal()) + ")", "puts(1, '\\n')"}); break;
    case 4: put("puts(1, sprintf(\"%d\\n\", " + int_expr(1) + "))"); break;
    default: { std::string a = obj_expr(1); put("? {" + a + ", " + obj_expr(1) + "}"); break; }
  }
}

void Gen::if_statement() {
  line("if " + condition(int_expr(1)) + " then");
  ++indent_;
  statements(3);
  --indent_;
  // At most two further arms; an else ends the loop, as no other arm may follow it.
  unsigned more = in_.pick(3);
  for (unsigned i = 0; i < more; ++i) {
    if (in_.pick(2)) {
      line("elsif " + condition(int_expr(1)) + " then");
      ++indent_;
      statements(2);
      --indent_;
    } else {
      line("else");
      ++indent_;
      statements(2);
      --indent_;
      break;
    }
  }
  line("end if");
}

void Gen::for_loop() {
  std::string v = "k" + std::to_string(++unique_);
  static const char* const bounds[][3] = {
      {"1", "3", ""}, {"0", "5", ""}, {"5", "1", " by -1"}, {"1", "0", ""}, {"-2", "2", " by 2"},
      {"1.5", "4", ""}, {"1", "2", " by 0.5"}, {"1073741820", "1073741823", ""},
      {"-1073741824", "-1073741822", ""}, {"3", "1", " by -1"}};
  // Each row is start, end and step. The row 1, 0 runs no pass, 1.5 to 4 runs three (1.5, 2.5,
  // 3.5), and 1073741820 to 1073741823 stops at 2^30 - 1.
  const auto& b = bounds[in_.pick(10)];
  std::string lo = b[0], hi = b[1];
  if (in_.rare(4)) hi = "length(" + seq_expr(2) + ")";
  // The end bound may contain a slice or subscript that needs a guard. It wraps the loop by hand,
  // because put() takes finished lines and the body is not written yet.
  std::string g = take_guards();
  if (!g.empty()) line("if " + g + " then");
  line("for " + v + " = " + lo + " to " + hi + b[2] + " do");
  ++indent_;
  // Every pass costs fuel, shared with while loops and routine calls, so nested loops cannot run
  // on once it is spent.
  line("fuel -= 1");
  line("if fuel < 0 then exit end if");
  // A loop variable is read-only inside the loop; it is an atom when the bounds are not
  // integers.
  bool integral = lo.find('.') == std::string::npos && std::string(b[2]).find('.') == std::string::npos;
  locals_.push_back({v, integral ? INT : ATOM, false});
  ++loop_depth_;
  statements(4);
  --loop_depth_;
  locals_.pop_back();
  --indent_;
  line("end for");
  if (!g.empty()) line("end if");
}

void Gen::while_loop() {
  // A routine has two counters and the main part four, so deeper nesting turns into a for loop.
  if (free_counters_.empty()) { for_loop(); return; }
  std::string w = free_counters_.back();
  free_counters_.pop_back();
  // Reset on every entry, since a counter returns to the pool and may serve several loops. The
  // step comes first in the body, so no later statement can skip it.
  line(w + " = 0");
  line("while " + w + " < " + std::to_string(1 + in_.pick(6)) + " and fuel > 0 do");
  ++indent_;
  line(w + " += 1");
  line("fuel -= 1");
  ++loop_depth_;
  statements(4);
  --loop_depth_;
  --indent_;
  line("end while");
  free_counters_.push_back(w);
}

void Gen::call_statement() {
  std::vector<const Routine*> procs;
  for (const Routine& r : routines_)
    if (!r.function) procs.push_back(&r);
  if (current_ && !current_->function) procs.push_back(current_);
  if (procs.empty()) {
    std::string c = call_expr(OBJ, 1);
    if (!c.empty()) put("o2 = " + c);
    return;
  }
  const Routine& r = *procs[in_.pick(unsigned(procs.size()))];
  put(r.name + "(" + args_for(r, 1) + ")");
}

// A statement that fails at run time on purpose, each in its own way.
void Gen::deliberate_error() {
  // These use the globals of prelude() alone, so they fit inside routines as well. i1 - i1 is 0
  // for every value of i1, and length(s1) + 1 is one past the end.
  switch (in_.pick(14)) {
    case 0: line("? 1 / (i1 - i1)"); break;
    case 1: line("? s1[length(s1) + 1]"); break;
    case 2: line("i1 = {1}"); break;
    case 3: line("? sqrt(-2)"); break;
    case 4: line("? length(a1)"); break;
    case 5: line("? {1, 2} + {1, 2, 3}"); break;
    case 6: line("? s2[0..1]"); break;
    // fault() in child_run.cpp expects exactly this pair: the marker as the last output line
    // together with the code.
    case 7: line(std::string("puts(1, \"") + kAbortMarker + "\\n\")"); line("abort(" + std::to_string(kAbortCode) + ")"); break;
    case 8: line("? repeat(0, -1)"); break;
    case 9: line("s3 = 1.5"); break;
    case 10: line("? remainder(5, 0)"); break;
    case 11: line("printf(1, \"%s\", {{{1}}})"); break;
    case 12: line("? log(-1)"); break;
    default: line("? s1[1.5][{}]"); break;
  }
}

// Writes a few lines to a file and reads them back.
void Gen::file_round_trip() {
  // A relative name, so under run_program the file lands in the run's scratch directory and is
  // removed with it.
  line("fh = open(\"scratch.txt\", \"w\")");
  line("if fh >= 0 then");
  ++indent_;
  put("puts(fh, " + (in_.oops() ? seq_expr(2) : string_literal()) + ")");
  put("printf(fh, \"%d\\n\", {" + int_expr(2) + "})");
  line("close(fh)");
  line("fh = open(\"scratch.txt\", \"r\")");
  line("o2 = gets(fh)");
  line("? o2");
  line("close(fh)");
  --indent_;
  line("end if");
}

void Gen::routine(int index) {
  Routine r;
  r.name = "r" + std::to_string(index);
  r.function = in_.pick(3) != 0;
  r.result = Kind(in_.pick(4));
  unsigned np = in_.pick(3);
  for (unsigned i = 0; i < np; ++i) r.params.push_back(Kind(in_.pick(4)));

  std::string head = std::string(r.function ? "function " : "procedure ") + r.name + "(integer d";
  locals_.clear();
  for (size_t i = 0; i < r.params.size(); ++i) {
    std::string p = "p" + std::to_string(i + 1);
    head += std::string(", ") + kind_word(r.params[i]) + " " + p;
    locals_.push_back({p, r.params[i], true});
  }
  line(head + ")");
  ++indent_;
  // Privates: one of each kind, assigned before use (except, now and then, on purpose).
  static const char* const privs[] = {"integer q1", "atom q2", "sequence q3", "object q4"};
  for (int i = 0; i < 4; ++i) line(privs[i]);
  line("integer c1, c2");
  std::string def = r.result == SEQ ? "{}" : r.result == ATOM ? "0.5" : "0";
  // Counts the call before testing, so endless self-calls stop when the fuel is gone, whatever d
  // says.
  line("fuel -= 1");
  line(std::string("if d <= 0 or fuel <= 0 then return") + (r.function ? " " + def : "") + " end if");
  for (size_t i = 0; i < r.params.size(); ++i)
    if (r.params[i] == SEQ || r.params[i] == OBJ) check_size("p" + std::to_string(i + 1));
  // Now and then q3 stays unassigned although the generator lists it as a variable, so the body
  // may read it before it has a value.
  bool unset = in_.rare(12);
  line("q1 = " + std::to_string(index));
  line("q2 = 1.5");
  if (!unset) line("q3 = {}");
  line("q4 = 0");
  locals_.push_back({"q1", INT, true});
  locals_.push_back({"q2", ATOM, true});
  locals_.push_back({"q3", SEQ, true});
  locals_.push_back({"q4", OBJ, true});
  free_counters_ = {"c1", "c2"};
  // Set once the parameters are complete, so the body may call the routine itself.
  current_ = &r;
  in_routine_ = true;
  statements_left_ = 12;
  statements(8);
  if (r.function) {
    put("return " + expr(r.result, 1));
    // put() may have enclosed the return in an if, which would let the function run off its end
    // when the guard fails. The seven characters of "end if" plus newline reveal that, and a plain
    // return follows.
    if (out_.size() > 7 && out_.compare(out_.size() - 7, 7, "end if\n") == 0) line("return " + def);
  }
  --indent_;
  line(std::string("end ") + (r.function ? "function" : "procedure"));
  line("");
  current_ = nullptr;
  in_routine_ = false;
  locals_.clear();
  routines_.push_back(r);
}

// The helpers every program has, then its variables.
void Gen::prelude() {
  line("-- generated program");
  switch (in_.pick(6)) {
    case 1: line("without type_check"); break;
    case 2: line("with profile"); break;
    default: break;
  }
  line("integer fuel");
  line("fuel = " + std::to_string(200 + 100 * in_.pick(10)));
  line("machine_proc(35, " + std::to_string(1 + in_.pick(100)) + ")");
  line("");
  line("-- an index from 1 to n for any k (1 when n is 0)");
  // k = -7 with n = 5 becomes 7, then remainder 2, then index 3.
  line("function ix(atom k, integer n)");
  line("    if n < 1 then return 1 end if");
  line("    if k < 0 then k = -k end if");
  line("    return remainder(floor(k), n) + 1");
  line("end function");
  line("");
  line("integer seen");
  // seen is shared by the whole recursion and is reset in fits(). The start value of s3, {"ab",
  // {1, {2.5}}, -3}, counts 3 + 2 + 2 + 1 = 8.
  line("procedure tally(object x, integer d)");
  line("    if sequence(x) then");
  line("        seen += length(x)");
  line("        if d > 0 then");
  line("            for i = 1 to length(x) do");
  line("                if seen > 400 then exit end if");
  line("                tally(x[i], d - 1)");
  line("            end for");
  line("        end if");
  line("    end if");
  line("end procedure");
  line("");
  line("-- true when x holds at most 400 elements down to 12 levels");
  line("function fits(object x)");
  line("    seen = 0");
  line("    tally(x, 12)");
  line("    return seen <= 400");
  line("end function");
  line("");
  line("integer i1, i2, i3");
  line("atom a1, a2");
  line("sequence s1, s2, s3");
  line("object o1, o2");
  line("integer fh");
  // Has to agree with the declarations above. fuel, seen and fh are left out, so no randomly
  // chosen assignment picks them.
  globals_ = {{"i1", INT, true}, {"i2", INT, true}, {"i3", INT, true}, {"a1", ATOM, true},
              {"a2", ATOM, true}, {"s1", SEQ, true}, {"s2", SEQ, true}, {"s3", SEQ, true},
              {"o1", OBJ, true}, {"o2", OBJ, true}};
  line("i1 = " + int_literal());
  line("i2 = " + int_literal());
  line("i3 = 0");
  line("a1 = " + atom_literal());
  line("a2 = " + atom_literal());
  line("s1 = " + string_literal());
  line("s2 = {1, 2, 3}");
  line("s3 = {\"ab\", {1, {2.5}}, -3}");
  line("o1 = 0");
  line("o2 = {}");
  line("");
}

// Globals the poking part finds in memory: the records of mark, mark2, victim and dv are
// consecutive in creation order.
void Gen::poke_prelude() {
  line("integer mark, mark2");
  line("sequence victim");
  line("atom dv");
  line("-- computed at run time, so no literal record holds the same words");
  // 13 + 2468000 is 2468013 and 11 + 1357900 is 1357911, the two values find_record() looks for.
  line("mark = length(repeat(0, 13)) + 2468000");
  line("mark2 = length(repeat(0, 11)) + 1357900");
  line("victim = repeat(7654321, 3)");
  line("victim[2] = {1, 2}");
  line("dv = 3.25 * length(victim)");
  line("");
  line("-- the address of mark's symbol record, or 0");
  line("function find_record()");
  line("    atom a, top");
  line("    sequence w");
  line("    integer k, j");
  line("    a = #100000");
  line("    top = machine_func(16, 16) + #1000000");
  line("    while a < top do");
  // Reads 65536 words but moves on by 65520, so windows overlap by 16 words and a pair 13 words
  // apart is never split between two.
  line("        w = peek4u({a, 65536})");
  line("        k = 1");
  line("        while 1 do");
  line("            j = find(2468013, w[k..length(w)])");
  line("            if j = 0 then exit end if");
  // find() counts from the start of the slice; this turns its result into an index in w. From k =
  // 101, a hit at 5 is word 105.
  line("            k = k + j - 1");
  line("            if k <= length(w) - 13 then");
  // Both marks have to be present, 13 words or 52 bytes apart, which is the distance between
  // consecutive records.
  line("                if w[k + 13] = 1357911 then");
  line("                    return a + 4 * (k - 1)");
  line("                end if");
  line("            end if");
  line("            k = k + 1");
  line("        end while");
  line("        a = a + 4 * 65520");
  line("    end while");
  line("    return 0");
  line("end function");
  line("");
  globals_.push_back({"victim", SEQ, true});
  globals_.push_back({"dv", ATOM, true});
}

// Returns text evaluated in the generated program, so rec, hdr and at have to be set there before
// the poke. hdr + 60 is the farthest of its offsets, and rec + 364 is the start of the eighth
// record.
std::string Gen::poke_value() {
  switch (in_.pick(12)) {
    case 0: return "0";
    case 1: return "#FFFFFFFF";
    case 2: return "#7FFFFFFF";
    case 3: return "#80000000";
    case 4: return "#BFFFFFFF";
    case 5: return "peek4u(at) + " + std::to_string(int(in_.pick(9)) - 4);
    case 6: return "hdr + " + std::to_string(4 * int(in_.pick(16)));
    case 7: return "1";
    case 8: return "#40000000";
    case 9: return "rec + " + std::to_string(52 * int(in_.pick(8)));
    case 10: return "peek4u(at) * " + std::to_string(1 + in_.pick(8));
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "#%08X", unsigned(in_.word()));
      return buf;
    }
  }
}

// Finds the blocks and records, then overwrites a few words chosen by the bytes.
void Gen::poke_part() {
  line("atom rec, hdr, dbl, at, code");
  line("sequence routs");
  line("rec = find_record()");
  line("if rec = 0 then");
  line("    puts(1, \"no record\\n\")");
  // Ends quietly with status 0; the end marker is not demanded of a poking program.
  line("    abort(0)");
  line("end if");
  // 104 is two records of 52 bytes past mark, so this reads victim's record; 156 is three, for dv.
  // The mask keeps the low 29 bits and the factor 8 makes an address: #A0000100 gives #800. Both
  // are read before the first write, which may hit these same records.
  line("hdr = and_bits(peek4u(rec + 104), #1FFFFFFF) * 8");
  line("dbl = and_bits(peek4u(rec + 156), #1FFFFFFF) * 8");
  // The routine records: those on the creation chain whose token is a routine's.
  line("routs = {}");
  line("at = rec");
  line("for n = 1 to 400 do");
  line("    at = peek4u(at + 4)");
  line("    if at = 0 then exit end if");
  line("    if peek(at + 8) = 1 and (peek4s(at + 16) = 27 or peek4s(at + 16) = 501) then");
  line("        routs = append(routs, at)");
  line("    end if");
  line("end for");
  line("code = 0");
  unsigned n = 1 + in_.pick(4);
  for (unsigned i = 0; i < n; ++i) {
    switch (in_.pick(9)) {
      case 0: line("at = hdr + " + std::to_string(4 * in_.pick(4))); break;        // base, length, ref, postfill
      case 1: line("at = hdr + " + std::to_string(16 + 4 * in_.pick(4))); break;   // elements
      case 2: line("at = hdr - " + std::to_string(4 * (1 + in_.pick(4)))); break;  // boundary tags
      case 3: line("at = dbl + " + std::to_string(4 * in_.pick(3))); break;        // value, ref
      case 4: line("at = rec + " + std::to_string(4 * in_.pick(13 * 4))); break;   // these records
      case 5: line("at = hdr + " + std::to_string(4 * (int(in_.pick(64)) - 32))); break;
      case 6: {
        // A field of a routine's record, or a word of its code.
        unsigned r = in_.pick(8);
        line("if length(routs) > 0 then");
        // The number of routines found is known only at run time, so the index is folded there: 7
        // with three routines gives 2.
        line("    at = routs[remainder(" + std::to_string(r) + ", length(routs)) + 1]");
        line("    at = at + " + std::to_string(4 * in_.pick(13)));
        line("end if");
        break;
      }
      case 7: {
        unsigned r = in_.pick(8);
        line("if length(routs) > 0 then");
        line("    code = peek4u(routs[remainder(" + std::to_string(r) + ", length(routs)) + 1] + 20)");
        line("    at = code + " + std::to_string(4 * in_.pick(24)));
        line("end if");
        break;
      }
      default: line("at = rec + " + std::to_string(4 * in_.pick(13 * 40))); break;
    }
    line("poke4(at, " + poke_value() + ")");
  }
  // Then work on the data directly.
  static const char* const uses[] = {
      "? victim", "? length(victim)", "? victim[2]", "victim = append(victim, 9)",
      "? victim & {1}", "? dv + 1", "victim = {}", "? equal(victim, victim)",
      "? find(2, victim)", "dv = 0", "s1 = victim[1..2]", "? victim + 1",
      "victim[1] = {5}", "? sprintf(\"%d\", {dv})", "? mark2", "s2 = repeat(victim, 2)"};
  // Running these first touches the overwritten data before the general statements can replace it.
  // The pick limit in the loop is the length of uses.
  unsigned m = in_.pick(5);
  for (unsigned i = 0; i < m; ++i) line(uses[in_.pick(16)]);
}

std::string Gen::program() {
  prelude();
  // Comes before the routines, so they can use victim and dv.
  if (opt_.poke) poke_prelude();
  unsigned nr = in_.pick(5);
  for (unsigned i = 0; i < nr; ++i) routine(int(i + 1));
  // Declared after the routines, which have c1 and c2 of their own; the pool is set anew because
  // routine() replaced it.
  line("integer w1, w2, w3, w4");
  free_counters_ = {"w1", "w2", "w3", "w4"};
  line("puts(1, \"--begin--\\n\")");
  if (opt_.poke) poke_part();
  statements_left_ = 40;
  // Unlike statements(), this loop adds no closing exit or return, so none can stand at the top
  // level ahead of the end marker.
  while (statements_left_ > 0 && !in_.done()) {
    --statements_left_;
    statement();
  }
  line(std::string("puts(1, \"") + kEndMarker + "\\n\")");
  return out_;
}

}  // namespace

// Empty input still gives a complete program: every pick is 0, so there are no routines and no
// main statements. data is read only during the call.
std::string generate(const uint8_t* data, size_t size, const Options& opt) {
  return Gen(data, size, opt).program();
}

}  // namespace fuzzgen
