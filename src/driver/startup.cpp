#include "driver/startup.h"

#include <cstdio>
#include <cstring>

#include "core/alloc.h"

int tx_main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("Tarsel Interpreter 3.2.ru");
    return 0;
  }
  alloc_init();
  return 0;
}
