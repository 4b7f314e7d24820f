// The execution core's symbol record (kSymRecSize bytes), laid out by the front end at
// hand-off and converted in place. Its first word is the variable's value.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "core/record_codes.h"

struct SymRec {
  object obj;              // value (NOVALUE until assigned)
  uint32_t next;           // next record in creation order (offset), 0 for none
  uint8_t mode;            // M_NORMAL, M_CONSTANT, M_TEMP
  uint8_t scope;
  uint8_t file_no;
  uint8_t pad;
  uint32_t name;           // offset of the zero-terminated name
  int32_t token;
  uint32_t code;           // routines: offset of word 1 of the loaded code
  uint32_t linetab;        // routines: offset of the line table
  int32_t firstline;
  uint32_t temps;          // routines: first temporary (offset)
  int32_t num_args;
  int32_t active_task;     // routines: -1 when no activation
  uint32_t saved_frames;   // routines: list of saved private frames
  int32_t stack_space;
};
static_assert(sizeof(SymRec) == kSymRecSize, "the record layout is shared with the front end");

inline bool is_routine(const SymRec* s) {
  return s->mode == M_NORMAL &&
         (s->token == TOK_PROC || s->token == TOK_FUNC || s->token == TOK_TYPE);
}
