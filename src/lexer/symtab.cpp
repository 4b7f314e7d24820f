/*
 * Stores symbols in one deque and refers to them by index, with 0 meaning none, and threads chains
 * through the entries. Named entries hang on hash chains through samehash and on a creation-order
 * chain through next; string and double literals reuse next for a chain of their own. symtab_init
 * has to run first, because it sizes the buckets and enters the predefined names that keyfind
 * falls back on. A failed lookup creates a placeholder entry, so callers of keyfind get a usable
 * index back either way. Literal constructors share entries through bounded searches, so equal
 * values can still end up in separate entries.
 */
#include "lexer/symtab.h"

#include "lexer/keylist.h"
#include "lexer/source_files.h"
#include "lexer/tokens.h"
#include "support/diagnostics.h"
#include "support/messages.h"

std::deque<SymEntry> symtab;
std::vector<int32_t> buckets;
int32_t last_sym = 0;
int32_t literal_chain = 0;
int32_t toplevel_sym = 0;
int32_t object_type = 0, atom_type = 0, integer_type = 0, sequence_type = 0;
int32_t object_type_ru = 0, atom_type_ru = 0, integer_type_ru = 0, sequence_type_ru = 0;

namespace {

// Cache of integer literals, newest first: parallel lists of values and their entries.
std::vector<int32_t> last_int_val;
std::vector<int32_t> last_int_sym;

// Equality of two literal values: atoms by numeric value, sequences element by element.
bool same_value(object a, object b) {
  if (a == b) return true;
  if (IS_ATOM(a) || IS_ATOM(b)) {
    // NOVALUE is ruled out before atom_value, as it stands for no number; two NOVALUEs have
    // already matched above.
    if (!IS_ATOM(a) || !IS_ATOM(b) || a == NOVALUE || b == NOVALUE) return false;
    return atom_value(a) == atom_value(b);
  }
  SeqBlock* sa = SEQ_PTR(a);
  SeqBlock* sb = SEQ_PTR(b);
  // Different lengths settle the answer before any element is compared, and the loop relies on
  // both sequences having the same 1-based range.
  if (sa->length != sb->length) return false;
  object* ea = elems(sa);
  object* eb = elems(sb);
  for (int32_t i = 1; i <= sa->length; ++i)
    if (!same_value(ea[i], eb[i])) return false;
  return true;
}

// Finds a string or double literal on the literal chain, looking at no more than
// SEARCH_LIMIT entries; a hit moves to the front. 0 when not found.
int32_t find_literal(object value) {
  int32_t prev = 0;
  int32_t s = literal_chain;
  for (int32_t seen = 0; s != 0 && seen < SEARCH_LIMIT; ++seen) {
    if (same_value(symtab[s].obj, value)) {
      // A hit at the front needs no move. Otherwise the predecessor is joined to the successor
      // first, because the next line overwrites the link: A, B, C with a hit on C becomes C, A, B.
      if (prev != 0) {
        symtab[prev].next = symtab[s].next;
        symtab[s].next = literal_chain;
        literal_chain = s;
      }
      return s;
    }
    prev = s;
    s = symtab[s].next;
  }
  return 0;
}

// A new constant entry holding value, at the front of the literal chain.
int32_t add_literal(object value) {
  int32_t s = new_basic_entry();
  SymEntry& e = symtab[s];
  e.mode = M_CONSTANT;
  e.obj = value;
  e.next = literal_chain;
  literal_chain = s;
  return s;
}

// The part of a path after its last directory separator.
std::string without_directory(const std::string& path) {
  size_t k = path.find_last_of("/\\:");
  return k == std::string::npos ? path : path.substr(k + 1);
}

const std::string& file_name_of(int32_t file_no) {
  static const std::string none;
  // An unknown file number yields a static empty string, so the returned reference stays valid.
  if (file_no < 0 || size_t(file_no) >= file_name.size()) return none;
  return file_name[file_no];
}

}  // namespace

void SymEntry::extend_routine() {
  // A second call leaves the routine's existing code and counts untouched.
  if (is_routine_entry) return;
  is_routine_entry = true;
  code.clear();
  linetab.clear();
  firstline = temps = opcode = num_args = effect = 0;
  book22 = book23 = book24 = 0;
  stack_space = 0;
}

int32_t hash_name(const std::string& name) {
  const size_t len = name.size();
  // An empty name has no first or last byte to read, so it gets a fixed bucket.
  if (len == 0) return 1;
  const int64_t c1 = static_cast<unsigned char>(name[0]);
  const int64_t cl = static_cast<unsigned char>(name[len - 1]);
  // For "if" this gives 102 * 256 + 105 * 2 + 2 = 26324; modulo 2003 that is 285, so the bucket is
  // 286. From four bytes on, only the first three bytes, the last byte and the length count, so
  // different names can share a bucket and keyfind must compare the full name.
  int64_t h = cl * 256 + c1 * 2 + int64_t(len);
  if (len >= 4) {
    h = (h * 64 + static_cast<unsigned char>(name[1])) * 64 + static_cast<unsigned char>(name[2]);
  } else if (len == 3) {
    h = h * 64 + static_cast<unsigned char>(name[1]);
  }
  return int32_t(h % NBUCKETS) + 1;
}

void symtab_init() {
  // The keyword list has to be ready before the loop below reads its rows.
  keylist_init();
  symtab.clear();
  symtab.emplace_back();   // index 0 unused
  buckets.assign(NBUCKETS + 1, 0);
  last_sym = 0;
  literal_chain = 0;
  last_int_val.clear();
  last_int_sym.clear();

  // Tail of each bucket's chain while the predefined names go in, so that each is linked at
  // the end of its chain.
  std::vector<int32_t> tail(NBUCKETS + 1, 0);
  for (int k = 1; k <= KEYLIST_SIZE; ++k) {
    const KeyEntry& row = keylist[k];
    int32_t h = hash_name(row.name);
    int32_t s = new_entry(row.name, 0, row.scope, row.token, h, 0, 0);
    SymEntry& e = symtab[s];
    if (row.token == tok::PROC || row.token == tok::FUNC || row.token == tok::TYPE) {
      e.extend_routine();
      e.num_args = row.num_args;
      e.opcode = row.opcode;
      e.effect = row.effect;
    }
    if (tail[h] == 0) buckets[h] = s;
    else symtab[tail[h]].samehash = s;
    tail[h] = s;
  }

  // Built-in types under both names, and the top-level routine.
  // Entry k is keylist row k.
  integer_type = 51;
  sequence_type = 52;
  object_type = 54;
  atom_type = 66;
  integer_type_ru = integer_type + NUM_BUILTINS;
  sequence_type_ru = sequence_type + NUM_BUILTINS;
  object_type_ru = object_type + NUM_BUILTINS;
  atom_type_ru = atom_type + NUM_BUILTINS;
  toplevel_sym = KEYLIST_SIZE;
  symtab[toplevel_sym].routine_flag = 1;
  symtab[toplevel_sym].book23 = 1;
}

int32_t new_entry(const std::string& name, int32_t varnum, int32_t scope, int32_t token,
                  int32_t hashval, int32_t samehash, int32_t vtype) {
  SymEntry e;
  e.obj = NOVALUE;
  e.mode = M_NORMAL;
  e.scope = scope;
  e.usage = 0;
  e.file_no = current_file_no;
  e.name = name;
  e.samehash = samehash;
  e.token = token;
  e.hashval = hashval;
  e.varnum = varnum;
  e.initlevel = -1;
  e.vtype = vtype;
  symtab.push_back(std::move(e));
  int32_t s = int32_t(symtab.size()) - 1;
  if (last_sym != 0) symtab[last_sym].next = s;
  last_sym = s;
  return s;
}

int32_t new_basic_entry() {
  SymEntry e;
  e.usage = KIND_OBJECT;
  // last_sym is left alone, which keeps this entry's next free for the literal chain or a
  // routine's temporaries.
  symtab.push_back(std::move(e));
  return int32_t(symtab.size()) - 1;
}

KeyFound keyfind(const std::string& name, int32_t file) {
  const int32_t h = hash_name(name);
  int32_t global_found = 0;   // the first global of another file
  int32_t globals = 0;        // how many such globals were seen
  for (int32_t s = buckets[h]; s != 0; s = symtab[s].samehash) {
    const SymEntry& e = symtab[s];
    if (e.name != name) continue;
    if (file == -1) {
      switch (e.scope) {
        case SC_GLOBAL:
          // A global of the current file wins at once, even if globals of other files were met
          // earlier on the chain.
          if (e.file_no == current_file_no) return {e.token, s};
          if (globals++ == 0) global_found = s;
          break;
        case SC_LOCAL:
          if (e.file_no == current_file_no) return {e.token, s};
          break;
        case SC_PREDEF:
          // Predefined names sit at the end of their chain and later names are put at the head, so
          // a global from another file is met first and overrides the built-in. With two or more
          // such globals the built-in does not settle the ambiguity either.
          if (globals == 0) return {e.token, s};
          break;
        default:
          // Any remaining scope ends the search, including the placeholder of an earlier failed
          // lookup, so repeated plain uses of an unknown name can share one entry.
          return {e.token, s};
      }
    } else if (e.scope == SC_GLOBAL && e.file_no == file) {
      // A qualified lookup accepts just the globals of the chosen file. It leaves globals at 0, so
      // a miss is entered as undefined, not as multiply defined.
      return {e.token, s};
    }
  }
  if (globals == 1) return {symtab[global_found].token, global_found};
  int32_t s = new_entry(name, 0, globals >= 2 ? SC_MULTIPLY_DEFINED : SC_UNDEFINED, tok::VARIABLE,
                        h, buckets[h], 0);
  buckets[h] = s;
  return {tok::VARIABLE, s};
}

void defined_yet(int32_t sym) {
  const SymEntry& e = symtab[sym];
  // Placeholders are stamped with the file being read when they are made, so without this
  // exemption defining a name after such a lookup would count as a redefinition.
  if (e.scope == SC_UNDEFINED || e.scope == SC_MULTIPLY_DEFINED || e.scope == SC_PREDEF) return;
  if (e.file_no == current_file_no) compile_error(msg_format(MSG_REDEFINE, e.name.c_str()));
}

int32_t new_int_literal(int32_t n) {
  for (size_t i = 0; i < last_int_val.size(); ++i)
    if (last_int_val[i] == n) return last_int_sym[i];
  int32_t s = new_basic_entry();
  symtab[s].mode = M_CONSTANT;
  symtab[s].obj = n;
  last_int_val.insert(last_int_val.begin(), n);
  last_int_sym.insert(last_int_sym.begin(), s);
  // The 21st value trims both lists to the 10 newest. They must be cut alike, since they are
  // matched by index. Dropped values keep their symbols, but meeting one again makes a new entry.
  if (last_int_val.size() > size_t(SEARCH_LIMIT)) {
    last_int_val.resize(SEARCH_LIMIT / 2);
    last_int_sym.resize(SEARCH_LIMIT / 2);
  }
  return s;
}

int32_t new_double_literal(double d) {
  object value = new_double(d);
  int32_t s = find_literal(value);
  if (s != 0) {
    // The temporary value was needed for the comparison and is given back on a hit; on a miss the
    // new entry keeps the reference.
    release(value);
    return s;
  }
  return add_literal(value);
}

int32_t new_string_literal(object s) {
  int32_t found = find_literal(s);
  if (found != 0) {
    release(s);
    return found;
  }
  return add_literal(s);
}

int32_t new_string_literal(const std::string& bytes) {
  return new_string_literal(new_string(bytes.data(), uint32_t(bytes.size())));
}

void hide(int32_t sym) {
  const SymEntry& e = symtab[sym];
  int32_t h = e.hashval;
  // Literals and temporaries have hash value 0 and are on no chain.
  if (h < 1 || h > NBUCKETS) return;
  if (buckets[h] == sym) {
    buckets[h] = e.samehash;
    return;
  }
  // The chain is singly linked, so the predecessor has to be found by walking. The entry itself
  // stays in symtab and its index remains usable; if it is not on the chain, nothing changes.
  for (int32_t p = buckets[h]; p != 0; p = symtab[p].samehash) {
    if (symtab[p].samehash == sym) {
      symtab[p].samehash = e.samehash;
      return;
    }
  }
}

void warn_idle(int32_t sym, int32_t routine_sym) {
  const SymEntry& e = symtab[sym];
  const bool local = e.scope == SC_LOCAL;
  const bool local_constant = local && e.mode == M_CONSTANT;
  const char* verdict;
  switch (e.usage & (U_READ | U_WRITTEN)) {
    case U_READ | U_WRITTEN:
      return;
    case 0:
      verdict = msg(MSG_NOT_USED);
      break;
    case U_WRITTEN:
      // A variable that is assigned but not read passes silently; a local constant in that state
      // is reported as not used.
      if (!local_constant) return;
      verdict = msg(MSG_NOT_USED);
      break;
    default:   // read, never assigned
      verdict = msg(MSG_NEVER_ASSIGNED);
      break;
  }
  std::string text;
  if (local) {
    const char* kind = msg(local_constant ? MSG_LOCAL_CONSTANT : MSG_LOCAL_VARIABLE);
    text = msg_format(MSG_IDLE_LOCAL, kind, e.name.c_str(), file_name_of(e.file_no).c_str(),
                      verdict);
  } else {
    const SymEntry& routine = symtab[routine_sym];
    // With num_args 2, variable numbers 0 and 1 are parameters and 2 is a private variable.
    const char* kind = msg(e.varnum < routine.num_args ? MSG_PARAMETER : MSG_PRIVATE_VARIABLE);
    std::string file = without_directory(file_name_of(e.file_no));
    text = msg_format(MSG_IDLE_PRIVATE, kind, e.name.c_str(), routine.name.c_str(), file.c_str(),
                      verdict);
  }
  add_warning(text);
}
