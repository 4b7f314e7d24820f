// Conversion of the program image in place and the start of the run.
#include "core/handoff.h"

#include <cstring>

#include "core/alloc.h"
#include "core/exec_frames.h"
#include "core/exec_services.h"
#include "core/exec_state.h"
#include "core/executor.h"
#include "core/fatal_entry.h"
#include "core/loader.h"

namespace {

// Bytes are assembled low byte first, so p needs no alignment: 0x34 0x12 gives 0x1234.
uint32_t u16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t u24(const uint8_t* p) { return u16(p) | uint32_t(p[2]) << 16; }
uint32_t u32(const uint8_t* p) { return u24(p) | uint32_t(p[3]) << 24; }

// Decodes n elements one after another. p is shared by reference with decode_literal, so each
// element starts where the previous one ended, nested sequences included. The bytes 254 2 3 4 give
// {1, 2}.
object decode_sequence(const uint8_t*& p, uint32_t n) {
  SeqBlock* s = new_sequence(int32_t(n));
  for (uint32_t i = 1; i <= n; ++i) elems(s)[i] = decode_literal(p);
  return make_sequence_ref(s);
}

// The first word of the block is the record count; records are numbered from 1.
void convert_records(uint32_t symbols) {
  sym_block = symbols;
  sym_count = int32_t(load32(symbols));
  toplevel_routine = nullptr;
  for (int32_t i = 1; i <= sym_count; ++i) {
    SymRec* s = sym_at(i);
    // Links arrive as record numbers and become linear-memory offsets; 0 stays 0 and ends the
    // chain.
    if (s->next) s->next = symbols + kSymRecSize * s->next;
    if (s->mode == M_NORMAL) {
      s->obj = NOVALUE;
      if (is_routine(s)) {
        if (s->code) {
          load_code(s->code, symbols);
          // Steps over the block's leading word count, so code is the offset of the first
          // instruction.
          s->code += 4;
        }
        if (s->temps) s->temps = symbols + kSymRecSize * s->temps;
        s->active_task = -1;
        s->saved_frames = 0;
        if (s->name && std::strcmp(at<const char>(s->name), "_toplevel_") == 0) toplevel_routine = s;
      }
    } else if (s->mode == M_CONSTANT && s->obj != 0) {
      // Until now obj held the offset of the constant's encoded bytes; the decoded value replaces
      // it.
      const uint8_t* p = at<const uint8_t>(uint32_t(s->obj));
      s->obj = decode_literal(p);
    }
  }
}

// The tables' positions depend on nfiles. With two files, their names are at w[8] and w[9], the
// command line name at w[10] and the warnings from w[11].
void take_settings(uint32_t settings) {
  const uint32_t* w = at<const uint32_t>(settings);
  stack_reserve = w[0];
  profile_count_requested = int32_t(w[1]);
  profile_time_requested = int32_t(w[2]);
  profile_sample_size = int32_t(w[3]);
  line_count = int32_t(w[4]);
  const uint32_t nwarn = w[6], nfiles = w[7];
  // Entry 0 is a filler, so that file numbers start at 1.
  file_names.assign(1, "");
  for (uint32_t i = 1; i <= nfiles; ++i) file_names.push_back(at<const char>(w[7 + i]));
  command_line_name = w[8 + nfiles] ? at<const char>(w[8 + nfiles]) : "";
  warning_texts.clear();
  for (uint32_t i = 0; i < nwarn; ++i) warning_texts.push_back(at<const char>(w[9 + nfiles + i]));
}

}  // namespace

object decode_literal(const uint8_t*& p) {
  const uint8_t b = *p++;
  // Small integers take one byte: 0 to 248 stand for -2 to 246.
  if (b <= 248) return object(b) - 2;
  object x;
  switch (b) {
    // Wider integers are stored with an offset that makes them unsigned: 249 0 128 is 32768 -
    // 32768 = 0.
    case 249: x = object(u16(p)) - 32768; p += 2; return x;
    case 250: x = object(u24(p)) - 8388608; p += 3; return x;
    case 251: x = object(u32(p) - 0x80000000u); p += 4; return x;
    case 252: {
      float f;
      std::memcpy(&f, p, 4);
      p += 4;
      return new_double(double(f));
    }
    case 253: {
      double d;
      std::memcpy(&d, p, 8);
      p += 8;
      return new_double(d);
    }
    case 254: {
      uint32_t n = *p++;
      return decode_sequence(p, n);
    }
    // 255: like 254, but with a four-byte length.
    default: {
      uint32_t n = u32(p);
      p += 4;
      return decode_sequence(p, n);
    }
  }
}

void take_over_image(uint32_t symbols, uint32_t lines, uint32_t settings, uint32_t literals) {
  convert_records(symbols);
  line_block = lines;
  take_settings(settings);
  // Must follow convert_records, which decodes the constants from their encoded bytes.
  if (literals) dealloc(literals);
  if (!toplevel_routine) run_fatal("BACKEND: no top-level routine");
  build_frame_maps();

  svc_runtime_init();
  trace_on = false;
  file_trace = false;
  profiling_on = true;
  trace_stop_line = kNoStopLine;
  current_traced_line = 0;
  routine_registry.clear();
  routine_registry.reserve(20);
  new_call_stack(kInitialStackWords, toplevel_routine);
  svc_task_init();
  // convert_records left -1 here; the current task is known only after svc_task_init.
  toplevel_routine->active_task = exec_state.task;
  svc_profile_setup(profile_sample_size);
}

void backend(uint32_t symbols, uint32_t lines, uint32_t settings, uint32_t literals) {
  take_over_image(symbols, lines, settings, literals);
  execute(toplevel_routine->code);
  // From here on a fatal error gives the simple report, not the traceback.
  executing = false;
}

object backend_from_object(object arg) {
  if (!IS_SEQ(arg) || SEQ_PTR(arg)->length != 4) run_fatal("BACKEND requires a sequence of length 4");
  const object* e = elems(SEQ_PTR(arg));
  uint32_t a[4];
  // Sequence elements count from 1.
  for (int i = 0; i < 4; ++i) a[i] = get_address("backend", e[i + 1]);
  backend(a[0], a[1], a[2], a[3]);
  return 1;
}
