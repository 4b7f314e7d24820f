// Calls started from outside the dispatch loop (routine ids, tasks, call-backs) and the
// routine_id name lookup.
#include <cstring>
#include <string>

#include "core/exec_frames.h"
#include "core/exec_internal.h"
#include "core/executor.h"
#include "core/fatal_entry.h"

// Enters routines from outside the dispatch loop and turns names into routine ids. An id is an
// index into routine_registry: find_routine_id looks a name up and routine_id_of registers the
// record, then routine_for_call maps the id back and checks the arguments. start_call and
// start_task read the argument sequence unchecked, so its length must already match the routine.
// Both return the start of its code, not the later entry pass_arguments may offer, so opening
// parameter checks still run.
uint32_t start_call(SymRec* r, object args, uint32_t ret) {
  check_call_stack();
  // Elements count from 1 and arguments from 0, hence e[k + 1] below.
  const object* e = elems(SEQ_PTR(args));
  pass_arguments(lm::base, r, frame_map(r), exec_state.tpc, [e](int32_t k) { return e[k + 1]; });
  CallStack& cs = exec_state.stack;
  // The pair return_from pops: return position first, then the routine's record offset.
  store32(cs.top, ret);
  store32(cs.top + 4, off_of(r));
  cs.top += 8;
  return r->code;
}

uint32_t start_task(SymRec* r, object args) {
  new_call_stack(kInitialStackWords, r);
  const object* e = elems(SEQ_PTR(args));
  pass_arguments(lm::base, r, frame_map(r), exec_state.tpc, [e](int32_t k) { return e[k + 1]; });
  return r->code;
}

// A routine already registered keeps its index, so repeated lookups give equal ids; the first one
// registered gets 0.
int32_t routine_id_of(SymRec* r) {
  for (size_t i = 0; i < routine_registry.size(); ++i)
    if (routine_registry[i] == r) return int32_t(i);
  if (routine_registry.size() == routine_registry.capacity())
    routine_registry.reserve(routine_registry.size() + 20);
  routine_registry.push_back(r);
  return int32_t(routine_registry.size() - 1);
}

namespace {
bool named(const SymRec* s, const char* name) {
  return s->name && std::strcmp(at<const char>(s->name), name) == 0;
}
// Strips blanks and tabs at both ends: " io " has a = 1 and b = 2, giving "io". All-blank text
// gives an empty string.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
}  // namespace

// Looks among symbols numbered up to limit: a qualified name only through its namespace, a plain
// one in the routine's privates, then the file, then globals of all files. Null means not found or
// ambiguous.
SymRec* find_visible_symbol(SymRec* routine, const char* name, int32_t file, int32_t limit) {
  if (limit > sym_count) limit = sym_count;
  const char* colon = std::strchr(name, ':');
  if (colon) {
    std::string ns = trim(std::string(name, colon)), nm = trim(std::string(colon + 1));
    for (int32_t i = 1; i <= limit; ++i) {
      SymRec* s = sym_at(i);
      if (s->token != TOK_NAMESPACE || s->file_no != file || !named(s, ns.c_str())) continue;
      if (!IS_ATOM(s->obj) || s->obj == NOVALUE) return nullptr;
      int32_t target = get_int(s->obj);
      for (int32_t j = 1; j <= limit; ++j) {
        SymRec* t = sym_at(j);
        if (t->scope == SC_GLOBAL && t->file_no == target && named(t, nm.c_str())) return t;
      }
      // The first matching namespace decides; there is no fallback to a plain lookup.
      return nullptr;
    }
    return nullptr;
  }
  bool top = routine == nullptr || routine == toplevel_routine;
  if (!top) {
    for (uint32_t s = routine->next; s && sym_index(at<SymRec>(s)) <= limit; s = at<SymRec>(s)->next) {
      SymRec* p = at<SymRec>(s);
      if (is_routine(p)) break;
      // Literals may sit in the chain between privates, so they are skipped rather than ending the
      // walk.
      if (p->mode != M_NORMAL) continue;
      if (p->scope != SC_LOOP_VAR && p->scope != SC_PRIVATE) break;
      if (named(p, name)) return p;
    }
  }
  for (int32_t i = 1; i <= limit; ++i) {
    SymRec* s = sym_at(i);
    if (s->file_no != file) continue;
    if ((s->scope == SC_LOCAL || s->scope == SC_GLOBAL || (top && s->scope == SC_GLOOP_VAR)) && named(s, name)) return s;
  }
  // A global from elsewhere counts only when it is the sole match; a second one makes the name
  // ambiguous.
  SymRec* only = nullptr;
  for (int32_t i = 1; i <= limit; ++i) {
    SymRec* s = sym_at(i);
    if (s->scope == SC_GLOBAL && named(s, name)) {
      if (only) return nullptr;
      only = s;
    }
  }
  return only;
}

// A variable found first hides a routine of the same name, and the result is -1.
int32_t find_routine_id(SymRec* routine, const char* name, int32_t file, int32_t limit) {
  SymRec* s = find_visible_symbol(routine, name, file, limit);
  if (!s || !is_routine(s)) return -1;
  return routine_id_of(s);
}

namespace {
[[noreturn]] void routine_id_call_error(const char* fmt, SymRec* r) {
  run_fatal(fmt, at<const char>(r->name));
}
}  // namespace

// Checks of CALL_PROC / CALL_FUNC; returns the routine.
SymRec* routine_for_call(object id, object args, bool want_value) {
  uint32_t n = get_address("call_proc/call_func", id);
  if (n >= routine_registry.size()) run_fatal("invalid routine id");
  SymRec* r = routine_registry[n];
  if (want_value && r->token == TOK_PROC) routine_id_call_error("%s() does not return a value", r);
  if (!want_value && r->token != TOK_PROC)
    routine_id_call_error("the value returned by %s() must be assigned or used", r);
  if (!IS_SEQ(args)) run_fatal("argument list must be a sequence");
  int32_t len = SEQ_PTR(args)->length;
  if (len != r->num_args)
    run_fatal("call to %s() via routine-id should pass %d argument%s, not %d",
              at<const char>(r->name), r->num_args, r->num_args == 1 ? "" : "s", len);
  return r;
}

// ROUTINE_ID: the name as bytes, or -1 when it is not a short enough sequence.
object routine_id_value(SymRec* routine, int32_t limit, object name, int32_t file) {
  if (!IS_SEQ(name)) return -1;
  SeqBlock* s = SEQ_PTR(name);
  // At most 1039 bytes fit, leaving room for the terminating zero.
  if (s->length >= 1040) return -1;
  char buf[1040];
  for (int32_t i = 1; i <= s->length; ++i) {
    object e = elems(s)[i];
    if (IS_SEQ(e)) return -1;
    // Only the low byte is kept: 321 becomes 65.
    buf[i - 1] = char(get_int(e) & 0xFF);
  }
  buf[s->length] = 0;
  return find_routine_id(routine, buf, file, limit);
}

