// SDL2, opened at run time on first need instead of linked: a run that never shows the window
// or sounds the speaker does not pay for mapping SDL and everything it pulls in.
#pragma once

#include <SDL.h>

namespace sdl {

// Every SDL function the window and the speaker call.
#define TX_SDL_FUNCTIONS(X)                                                                     \
  X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(Delay) X(DestroyRenderer)                \
  X(DestroyTexture) X(DestroyWindow) X(GetDisplayUsableBounds) X(InitSubSystem)                 \
  X(OpenAudioDevice) X(PauseAudioDevice) X(PollEvent) X(QuitSubSystem) X(RenderClear)           \
  X(RenderCopy) X(RenderPresent) X(RenderSetScale) X(SetWindowSize) X(ShowCursor)               \
  X(StartTextInput) X(StopTextInput) X(UpdateTexture)

// One pointer per function, named without the SDL_ prefix.
struct Library {
#define TX_SDL_POINTER(name) decltype(&::SDL_##name) name;
  TX_SDL_FUNCTIONS(TX_SDL_POINTER)
#undef TX_SDL_POINTER
};

// The functions, or null when the library or any one of them is not on this machine. The
// first call loads; later calls, from any thread, return the same answer.
const Library* library();

}  // namespace sdl
