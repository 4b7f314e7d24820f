// The speaker's square wave over SDL2 audio.
#include "platform/sound.h"

#include <cstdlib>

#ifdef TX_HAVE_SDL2
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/sdl_library.h"
#endif

namespace sound {

#ifdef TX_HAVE_SDL2

namespace {

constexpr int kRate = 44100;
std::atomic<int> freq{0};
SDL_AudioDeviceID device = 0;
const sdl::Library* api = nullptr;
bool tried = false;
double phase = 0;   // audio thread only

void fill(void*, Uint8* stream, int len) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  int n = len / 2, f = freq;
  for (int i = 0; i < n; i++) {
    if (f <= 0) {
      out[i] = 0;
      continue;
    }
    phase += double(f) / kRate;
    if (phase >= 1) phase -= int(phase);
    out[i] = phase < 0.5 ? 3000 : -3000;
  }
}

// Audio only on a desktop session: a machine without one has no listener, and probing its
// sound devices can take long.
bool open_device() {
  if (tried) return device != 0;
  tried = true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (!((x && *x) || (w && *w))) return false;
  // The host's sound libraries report missing devices on standard error, which belongs to
  // the program: they talk to /dev/null while the device is looked for.
  std::fflush(stderr);
  int saved = dup(2), quiet = open("/dev/null", O_WRONLY);
  if (saved >= 0 && quiet >= 0) dup2(quiet, 2);
  api = sdl::library();
  if (api && api->InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, got{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = fill;
    device = api->OpenAudioDevice(nullptr, 0, &want, &got, 0);
  }
  if (saved >= 0 && quiet >= 0) dup2(saved, 2);
  if (saved >= 0) ::close(saved);
  if (quiet >= 0) ::close(quiet);
  return device != 0;
}

}  // namespace

void tone(int frequency) {
  if (frequency == 0 && !device) return;
  freq = frequency > 0 ? frequency : 0;
  if (open_device()) api->PauseAudioDevice(device, frequency > 0 ? 0 : 1);
}

#else

void tone(int) {}

#endif

}  // namespace sound
