// Reads the terminfo entry of $TERM once, quietly (no entry: every capability is absent).
#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {

bool loaded = false;
bool present = false;

void load() {
  if (loaded) return;
  loaded = true;
  int err = 0;
  present = setupterm(nullptr, isatty(1) ? 1 : 2, &err) == OK;
}

}  // namespace

const char* terminfo_string(const char* name) {
  load();
  if (!present) return nullptr;
  char* s = tigetstr(const_cast<char*>(name));
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

int terminfo_number(const char* name) {
  load();
  if (!present) return -1;
  int n = tigetnum(const_cast<char*>(name));
  return n < 0 ? -1 : n;
}
