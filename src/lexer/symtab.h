// The front end's symbol table: every name and every compiler-made value (literals and
// temporaries), found through 2003 hash buckets whose chains run through the entries.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/object.h"
#include "core/opcodes.h"        // Kind
#include "core/record_codes.h"   // modes, scopes, temporaries' in-use flags

// Usage bits of named variables and constants.
constexpr int32_t U_READ = 1, U_WRITTEN = 2;
// Known kinds of temporaries (the opcode table's result kinds).
constexpr int32_t KIND_INTEGER = int32_t(Kind::INTEGER), KIND_OBJECT = int32_t(Kind::OBJECT);

constexpr int32_t NBUCKETS = 2003;
// Size limit of the literal lookups (integer cache and the string/double chain).
constexpr int32_t SEARCH_LIMIT = 20;

struct SymEntry {
  object obj = NOVALUE;   // value of a constant or literal; NOVALUE for variables
  int32_t next = 0;       // next entry in creation order; for a temporary the next temporary
                          // of its routine; for a string/double literal the next literal
  int32_t mode = M_NORMAL;
  int32_t scope = 0;
  int32_t usage = 0;
  int32_t file_no = 0;
  std::string name;       // code page 866 bytes; empty for literals and temporaries
  int32_t samehash = 0;   // next entry in the same hash chain
  int32_t token = 0;
  int32_t hashval = 0;    // 1..NBUCKETS
  int32_t routine_flag = 0;   // bookkeeping; 1 for the top-level routine
  int32_t varnum = 0;
  int32_t initlevel = -1;
  int32_t vtype = 0;
  // Routine elements, meaningful once `is_routine_entry` is set (the 25-element entries).
  bool is_routine_entry = false;
  std::vector<int32_t> code;      // IL words (word 0 the length, as the emitter stores it)
  std::vector<int32_t> linetab;   // line table, ending with -2
  int32_t firstline = 0;
  int32_t temps = 0;              // first temporary of the routine
  int32_t opcode = 0;             // built-ins: the implementing opcode
  int32_t num_args = 0;
  int32_t effect = 0;
  int32_t book22 = 0, book23 = 0, book24 = 0;   // opaque bookkeeping (elements 22..24)
  int32_t stack_space = 0;

  // Turns the entry into a routine entry with every routine element 0.
  void extend_routine();
};

// symtab[i] is the symbol with index i; symtab[0] is unused. A deque, so that a reference to
// an entry stays valid while new entries are made.
extern std::deque<SymEntry> symtab;
// buckets[h] (h = 1..NBUCKETS) is the first entry of the chain of bucket h, 0 when empty.
extern std::vector<int32_t> buckets;

extern int32_t last_sym;           // the last entry made by new_entry (creation-order chain)
extern int32_t literal_chain;      // first string or double literal, 0 when none
extern int32_t toplevel_sym;       // "_toplevel_"
// The built-in types under both names.
extern int32_t object_type, atom_type, integer_type, sequence_type;
extern int32_t object_type_ru, atom_type_ru, integer_type_ru, sequence_type_ru;

inline bool is_object_type(int32_t s) { return s != 0 && (s == object_type || s == object_type_ru); }
inline bool is_atom_type(int32_t s) { return s != 0 && (s == atom_type || s == atom_type_ru); }
inline bool is_integer_type(int32_t s) { return s != 0 && (s == integer_type || s == integer_type_ru); }
inline bool is_sequence_type(int32_t s) { return s != 0 && (s == sequence_type || s == sequence_type_ru); }

// Bucket number 1..NBUCKETS of a name (code page 866 bytes).
int32_t hash_name(const std::string& name);

// Clears the table and enters every keylist row, in table order, at the end of its bucket's
// chain; remembers the built-in types and "_toplevel_".
void symtab_init();

// Appends a 14-element entry (obj NOVALUE, mode M_NORMAL, usage 0, file_no the current file,
// initlevel -1) and links it after the previous last entry. The caller links it into a bucket.
int32_t new_entry(const std::string& name, int32_t varnum, int32_t scope, int32_t token,
                  int32_t hashval, int32_t samehash, int32_t vtype);

// Appends a nameless entry (for a literal or a temporary) with usage KIND_OBJECT; it is not on
// the creation-order chain.
int32_t new_basic_entry();

struct KeyFound {
  int32_t token;
  int32_t sym;
};
// Looks a name up: file -1 for a plain name, or the file a namespace qualifier selects. An
// invisible name gets a new entry of scope SC_UNDEFINED or SC_MULTIPLY_DEFINED, token -100,
// at the head of its bucket.
KeyFound keyfind(const std::string& name, int32_t file);

// Compile error "attempt to redefine" when sym belongs to the current file and is not an
// undefined, ambiguous or built-in name.
void defined_yet(int32_t sym);

// Constant entries holding a value, reused when an equal one is found.
int32_t new_int_literal(int32_t n);
int32_t new_double_literal(double d);
// Takes over the caller's reference to s (a sequence).
int32_t new_string_literal(object s);
int32_t new_string_literal(const std::string& bytes);

// Unlinks an entry from its hash chain.
void hide(int32_t sym);
// Warns about a local or private that is never used or never assigned; `routine` is the
// routine a private belongs to (not used for a local).
void warn_idle(int32_t sym, int32_t routine);
