// Opens SDL2 with the dynamic loader and looks up its functions once.
#ifdef TX_HAVE_SDL2
#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace sdl {

namespace {

const Library* load() {
  // Local: SDL's symbols stay out of the way of native libraries that programs open.
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static Library lib;
  bool complete = true;
#define TX_SDL_RESOLVE(name)                                                      \
  lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, "SDL_" #name)); \
  complete = complete && lib.name;
  TX_SDL_FUNCTIONS(TX_SDL_RESOLVE)
#undef TX_SDL_RESOLVE
  if (complete) return &lib;
  dlclose(handle);
  return nullptr;
}

}  // namespace

const Library* library() {
  static const Library* const loaded = load();
  return loaded;
}

}  // namespace sdl
#endif
