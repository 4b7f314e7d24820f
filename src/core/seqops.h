// Building and searching sequences: concatenation, append, prepend, repeat, length,
// find and match.
//
// Operations that may reuse their operand's block take the target's value word: when it
// holds the operand, no one else holds it (count 1) and the rules allow, the block is
// changed where it lies. The target's old value is released after the result is made.
#pragma once
#include <cstdint>

#include "core/object.h"

// CONCAT a, b, tgt: a & b.
void concat(object a, object b, object* tgt);

// CONCAT_N n, x_n..x_1, tgt: operand_words are the n symbol-record addresses in IL order
// (x_n first); each record's first word is the value. Returns x_1 & ... & x_n, built in one
// allocation.
object concat_n(int32_t n, const uint32_t* operand_words);

// The same over values in natural order (vals[0] is the first part).
object concat_values(int32_t n, const object* vals);

// APPEND s, x, tgt and PREPEND s, x, tgt ("first argument of append/prepend must be a
// sequence").
void append(object s, object x, object* tgt);
void prepend(object s, object x, object* tgt);

// REPEAT x, n: a new sequence of n copies of x.
object repeat(object x, object n);

// LENGTH: the element count ("length of an atom is not defined").
object length_of(object s);

// FIND x, s; MATCH p, s; FIND_FROM x, s, start; MATCH_FROM p, s, start: 1-based index or 0.
object find(object x, object s);
object match(object p, object s);
object find_from(object x, object s, object start);
object match_from(object p, object s, object start);
