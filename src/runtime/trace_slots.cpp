// Variable slots: each entry takes 1, 2 or a whole row of 20-column slots; a new variable
// replaces the group whose first slot was filled longest ago.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/exec_state.h"
#include "platform/text_screen.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/output.h"
#include "runtime/trace_screen.h"
#include "runtime/trace_slots.h"

namespace {

constexpr int BLUE = 1, MAGENTA_LIGHT = 13, WHITE = 15;
constexpr int kSlotWidth = 20;
constexpr uint8_t S_ROUTINE_LOOP = 2, S_PRIVATE = 3, S_TOP_LOOP = 4, S_LOCAL = 5, S_GLOBAL = 6;

// Neighbouring slots with the same var form one group. Age 0 marks an empty slot, which therefore
// counts as older than any filled one.
struct Slot {
  const SymRec* var = nullptr;
  uint32_t age = 0;
  bool drawn = false;      // false: nothing drawn yet
  object value = NOVALUE;  // the value drawn (compared only when an integer or no value)
};

std::vector<Slot> slots;
uint32_t age_counter = 0;

const char* name_of(const SymRec* v) { return v->name ? at<const char>(v->name) : ""; }

int slot_count() { return trace_shown_geometry().slots; }
int per_row() { return trace_shown_geometry().var_cols; }

// When the number of slots has changed, the old positions mean nothing, so all slots start empty.
void ensure_slots() {
  if (int(slots.size()) != slot_count()) slots.assign(size_t(slot_count()), Slot{});
}

// Slots run left to right, then down. With 4 columns and 19 source rows, slot 6 starts at row 1 +
// 19 + 3 = 23 and column 2 * 20 + 1 = 41.
void slot_position(int s) {
  const TraceGeometry& g = trace_shown_geometry();
  trace_goto(s / g.var_cols + g.source_rows + 3, (s % g.var_cols) * kSlotWidth + 1);
}

// The text of an atom's value and whether its character follows it.
std::string atom_text(object x, bool& with_char) {
  char b[40];
  with_char = false;
  if (x == NOVALUE) return "<no value>";
  if (IS_INT(x)) {
    std::snprintf(b, sizeof b, "%ld", long(x));
    // Integers in this range are also shown as a character by draw: 65 appears as 65A.
    with_char = x >= 32 && x <= 127;
  } else {
    std::snprintf(b, sizeof b, "%.10g", atom_value(x));
  }
  return b;
}

// Slots the entry of v takes: 1 below 20 characters, 2 below 40, else a whole row.
int slots_needed(const SymRec* v) {
  int k = per_row();
  if (IS_SEQ(v->obj)) return k;
  bool with_char;
  size_t w = std::strlen(name_of(v)) + 1 + atom_text(v->obj, with_char).size() + (with_char ? 1 : 0);
  int n = w < 20 ? 1 : w < 40 ? 2 : k;
  return n > k ? k : n;
}

// Comparing by name makes erasing one variable also clear another of the same name.
bool same_name(const SymRec* a, const SymRec* b) {
  return a == b || std::strcmp(name_of(a), name_of(b)) == 0;
}

// Resetting the slot sets its age to 0, so it is among the first to be filled again.
void blank_slot(int s) {
  slot_position(s);
  trace_colours(WHITE, BLUE);
  trace_text("                    ");
  slots[size_t(s)] = Slot{};
}

// The whole value of a sequence, paged, on a cleared screen; then the display comes back.
void full_display(const SymRec* v) {
  const TraceGeometry& g = trace_shown_geometry();
  save_trace_image();
  trace_colours(WHITE, BLUE);
  screen::clear();
  console_set_column(1);
  const char* name = name_of(v);
  trace_text(name);
  trace_text("=");
  int r = print_object(DEST_CONSOLE, v->obj, g.rows - 5, g.var_cols * kSlotWidth - 3,
                       int(std::strlen(name)) + 1, true);
  trace_text("\n\n* Press Enter to resume trace\n");
  console_flush();
  if (r != -1) trace_wait_key();   // unless the user quit the paging
  load_trace_image();
}

// Draws v into the group at s of n slots; only the value when the slot showed v already.
bool draw(int s, int n, const SymRec* v, bool value_only) {
  const char* name = name_of(v);
  int name_len = int(std::strlen(name)) + 1;
  slot_position(s);
  trace_colours(WHITE, BLUE);
  if (value_only) {
    const TraceGeometry& g = trace_shown_geometry();
    // Starts just after the name and "=" already on the screen.
    trace_goto(s / g.var_cols + g.source_rows + 3, (s % g.var_cols) * kSlotWidth + 1 + name_len);
  } else {
    trace_text(name);
    trace_text("=");
  }
  bool fitted = true;
  if (IS_ATOM(v->obj)) {
    bool with_char;
    std::string text = atom_text(v->obj, with_char);
    trace_text(text.c_str());
    int used = name_len + int(text.size());
    if (with_char) {
      console_set_color(MAGENTA_LIGHT);
      char c[2] = {char(v->obj), 0};
      trace_text(c);
      console_set_color(WHITE);
      used++;
    }
    int width = n * kSlotWidth;
    // Blanks up to the end of the group wipe the rest of a longer earlier value, such as the zeros
    // when 1000 becomes 7.
    if (used < width) trace_text(std::string(size_t(width - used), ' ').c_str());
  } else {
    int col = print_object(DEST_CONSOLE, v->obj, 1, per_row() * kSlotWidth - 3, name_len, false);
    fitted = col != -1;
    console_flush();
    int at_col = console_column();
    int end = screen::cols();
    // A sequence has the whole row, so blanks go to the screen's right edge, counted from where
    // the printing stopped.
    if (at_col <= end) trace_text(std::string(size_t(end - at_col + 1), ' ').c_str());
  }
  for (int i = s; i < s + n; i++) {
    slots[size_t(i)].drawn = true;
    slots[size_t(i)].value = v->obj;
  }
  return fitted;
}

// The private and loop variables of a routine follow its record in the next chain, and the first
// record of another scope ends them. The top level has none.
bool own_variable(const SymRec* r, const SymRec* v) {
  if (!r || r == toplevel_routine) return false;
  for (uint32_t p = r->next; p; p = at<SymRec>(p)->next) {
    const SymRec* q = at<SymRec>(p);
    if (q->scope != S_PRIVATE && q->scope != S_ROUTINE_LOOP) break;
    if (q == v) return true;
  }
  return false;
}

// Compares names where own_variable compares records, which finds a private variable that hides an
// outer one.
bool routine_has_name(const SymRec* r, const SymRec* v) {
  if (!r || r == toplevel_routine) return false;
  for (uint32_t p = r->next; p; p = at<SymRec>(p)->next) {
    const SymRec* q = at<SymRec>(p);
    if (q->scope != S_PRIVATE && q->scope != S_ROUTINE_LOOP) break;
    if (same_name(q, v)) return true;
  }
  return false;
}

bool outside_name_exists(const SymRec* v) {
  for (int32_t i = 1; i <= sym_count; i++) {
    const SymRec* s = sym_at(i);
    if (s->mode == M_NORMAL && s->token == TOK_VARIABLE &&
        (s->scope == S_GLOBAL || s->scope == S_LOCAL || s->scope == S_TOP_LOOP) && same_name(s, v))
      return true;
  }
  return false;
}

// An outer variable is visible unless the running routine has one of the same name. A private of
// another routine stays only while it has a value and no outer variable shares its name.
bool visible(const SymRec* v, const SymRec* r) {
  if (v->scope == S_GLOBAL || v->scope == S_LOCAL || v->scope == S_TOP_LOOP)
    return !routine_has_name(r, v);
  if (!r || r == toplevel_routine) return false;
  if (own_variable(r, v)) return true;
  return v->obj != NOVALUE && !outside_name_exists(v);
}

}  // namespace

// Needs the shown geometry to be set already.
void trace_slots_reset() {
  slots.assign(size_t(slot_count()), Slot{});
  age_counter = 0;
}

// Variables and ages stay; only the next drawing changes, from value only to name and value.
void trace_slots_forget_drawn() {
  ensure_slots();
  for (Slot& s : slots) s.drawn = false;
}

void trace_slots_redraw() {
  ensure_slots();
  for (int s = 0; s < slot_count(); s++) {
    const SymRec* v = slots[size_t(s)].var;
    // Skips empty slots and those that continue a group already drawn from its first slot.
    if (!v || (s > 0 && slots[size_t(s - 1)].var == v)) continue;
    int n = 1;
    while (s + n < slot_count() && slots[size_t(s + n)].var == v) n++;
    draw(s, n, v, false);
  }
}

void trace_erase_var(const SymRec* v) {
  ensure_slots();
  for (int s = 0; s < slot_count(); s++)
    if (slots[size_t(s)].var && same_name(slots[size_t(s)].var, v)) blank_slot(s);
}

// Finds the group of v or picks one for it, draws it and, with `full`, pages through a sequence
// that did not fit. An update keeps its place while the width still suits.
void trace_display_var(SymRec* v, bool full) {
  ensure_slots();
  const int total = slot_count();
  int w = slots_needed(v);
  if (total == 0 || w == 0) return;
  int found = -1;
  // Groups begin at multiples of their width, so only those slots are tried. A narrower group at
  // another slot is missed here and is removed by name before v is placed again.
  for (int s = 0; s + w <= total; s += w)
    if (slots[size_t(s)].var == v) {
      found = s;
      break;
    }
  if (found >= 0) {
    const Slot& f = slots[size_t(found)];
    // An unchanged integer or missing value needs no drawing. Other values are drawn again each
    // time, since the stored copy is not compared.
    if (!full && f.drawn && (IS_INT(f.value) || f.value == NOVALUE) && f.value == v->obj) return;
    int had = 1;
    while (found + had < total && slots[size_t(found + had)].var == v) had++;
    if (w < had) {
      // Frees the whole old group, so that no slot of it is left behind when the value needs
      // fewer.
      trace_erase_var(v);
      found = -1;
    } else if (w > had) {
      found = -1;   // it needs a wider group now
    }
  }
  bool value_only = found >= 0 && slots[size_t(found)].drawn;
  if (found < 0) {
    // Only the first slot of each candidate group is compared, and the lowest one wins a tie. With
    // ages 3, 0, 5, 0 and w = 1, slot 1 is taken.
    int best = 0;
    for (int s = 0; s + w <= total; s += w)
      if (slots[size_t(s)].age < slots[size_t(best)].age) best = s;
    // Erasing by variable clears the whole of each group touched, even the part outside the chosen
    // slots; half a group would otherwise remain.
    for (int s = best; s < best + w; s++)
      if (slots[size_t(s)].var) trace_erase_var(slots[size_t(s)].var);
    trace_erase_var(v);
    found = best;
  }
  // Drawing in place also renews the age, so a variable that keeps changing is not the next to be
  // replaced, while one that returned early above keeps its old age.
  ++age_counter;
  for (int s = found; s < found + w; s++) {
    slots[size_t(s)].var = v;
    slots[size_t(s)].age = age_counter;
  }
  bool fitted = draw(found, w, v, value_only);
  console_flush();
  if (full && !fitted) full_display(v);
}

// Brings the slots in line with the running routine: visible variables are updated, others erased,
// and empty slots offered to the routine's privates in the order of their records.
void trace_refresh_slots() {
  ensure_slots();
  const SymRec* r = trace_current_routine();
  uint32_t next = r && r != toplevel_routine ? r->next : 0;
  bool filling = true;
  for (int s = 0; s < slot_count(); s++) {
    const SymRec* v = slots[size_t(s)].var;
    if (!v) {
      if (!filling) continue;
      const SymRec* p = next ? at<SymRec>(next) : nullptr;
      // Filling ends for good at the first record that is not a private or has no value yet; loop
      // variables end it too.
      if (!p || p->scope != S_PRIVATE || p->obj == NOVALUE) {
        filling = false;
        continue;
      }
      // One private is tried per empty slot. If it is already on display, trace_display_var only
      // updates it there.
      next = p->next;
      trace_display_var(const_cast<SymRec*>(p), false);
      continue;
    }
    if (s > 0 && slots[size_t(s - 1)].var == v) continue;
    if (visible(v, r)) trace_display_var(const_cast<SymRec*>(v), false);
    else trace_erase_var(v);
  }
  console_flush();
}

// Erases by name, so an outer variable shown under the same name goes as well. r must not be null.
void trace_erase_privates(const SymRec* r) {
  for (uint32_t p = r->next; p; p = at<SymRec>(p)->next) {
    const SymRec* q = at<SymRec>(p);
    if (q->scope != S_PRIVATE && q->scope != S_ROUTINE_LOOP) break;
    trace_erase_var(q);
  }
}
