// Preloaded into tx to stand for a machine without the SDL2 library: the dynamic loader
// refuses every name that holds "SDL2" and opens everything else as usual.
#include <dlfcn.h>

#include <cstring>

extern "C" void* dlopen(const char* file, int mode) {
  using Open = void* (*)(const char*, int);
  static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
  if (file && std::strstr(file, "SDL2")) return nullptr;
  return real(file, mode);
}
