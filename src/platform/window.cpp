// The graphics window over SDL2. All SDL calls are made on the window's own thread; the
// interpreter only starts and stops it and takes keys from its queue.
#include "platform/window.h"

#include <cstdlib>
#include <cstring>

#ifdef TX_HAVE_SDL2
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mouse.h"
#include "platform/sdl_library.h"
#include "platform/signals.h"
#include "platform/video.h"
#include "support/cp866.h"
#endif

namespace window {

namespace {

bool desktop_session() {
  const char* off = std::getenv("TSLWINDOW");
  if (off && std::strcmp(off, "0") == 0) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

#ifdef TX_HAVE_SDL2

namespace {

// Never destroyed: a run that ends without close() (an exit from a signal handler) must not
// trip over a joinable thread among the static destructors.
std::thread& worker = *new std::thread;
std::atomic<bool> running{false};
std::atomic<int> shown_scale{0};
std::atomic<bool> finished{true};   // the thread has left its loop
std::mutex key_mutex;
std::condition_variable key_ready;
std::deque<int> keys;
std::atomic<bool> failed{false};   // SDL could not open a window: do not try again
const sdl::Library* api = nullptr;   // the window thread's SDL, set as it starts

void push_key(int k) {
  {
    std::lock_guard<std::mutex> hold(key_mutex);
    keys.push_back(k);
  }
  key_ready.notify_one();
}

// Keys without a character: 256 + the PC scan code.
int special_key(const SDL_Keysym& k) {
  switch (k.sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_UP: return 256 + 72;
    case SDLK_DOWN: return 256 + 80;
    case SDLK_LEFT: return 256 + 75;
    case SDLK_RIGHT: return 256 + 77;
    case SDLK_HOME: return 256 + 71;
    case SDLK_END: return 256 + 79;
    case SDLK_PAGEUP: return 256 + 73;
    case SDLK_PAGEDOWN: return 256 + 81;
    case SDLK_INSERT: return 256 + 82;
    case SDLK_DELETE: return 256 + 83;
    case SDLK_F11: return 256 + 133;
    case SDLK_F12: return 256 + 134;
    default: break;
  }
  if (k.sym >= SDLK_F1 && k.sym <= SDLK_F10) return 256 + 59 + (k.sym - SDLK_F1);
  if ((k.mod & KMOD_CTRL) && k.sym >= SDLK_a && k.sym <= SDLK_z) return 1 + (k.sym - SDLK_a);
  return -1;
}

int button_bits(uint8_t button, bool down) {
  switch (button) {
    case SDL_BUTTON_LEFT: return down ? 2 : 4;
    case SDL_BUTTON_RIGHT: return down ? 8 : 16;
    case SDL_BUTTON_MIDDLE: return down ? 32 : 64;
    default: return 0;
  }
}

int fit_scale(int w, int h) {
  SDL_Rect r;
  int s = 1;
  if (api->GetDisplayUsableBounds(0, &r) == 0)
    while (w * (s + 1) <= r.w * 9 / 10 && h * (s + 1) <= r.h * 9 / 10) s++;
  return s;
}

void run() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);   // signals belong to the interpreter's thread
  api = sdl::library();
  if (!api || api->InitSubSystem(SDL_INIT_VIDEO) != 0) {
    failed = true;
    running = false;
    finished = true;
    return;
  }
  SDL_Window* win = nullptr;
  SDL_Renderer* ren = nullptr;
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0, scale = 1;
  std::vector<uint32_t> frame;
  uint32_t lut[256];
  api->StartTextInput();
  const auto period = std::chrono::microseconds(16667);
  auto next_frame = std::chrono::steady_clock::now();
  while (running) {
    SDL_Event e;
    while (api->PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          kill(getpid(), SIGINT);   // closing the window is a Control-C
          break;
        case SDL_KEYDOWN: {
          int k = special_key(e.key.keysym);
          if (k >= 0) push_key(k);
          break;
        }
        case SDL_TEXTINPUT: {
          std::string out;
          utf8_to_cp866(e.text.text, out);
          for (unsigned char c : out) push_key(c);
          break;
        }
        case SDL_MOUSEMOTION:
          mouse::post(1, e.motion.x / scale, e.motion.y / scale);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          mouse::post(button_bits(e.button.button, e.type == SDL_MOUSEBUTTONDOWN),
                      e.button.x / scale, e.button.y / scale);
          break;
        default:
          break;
      }
    }
    {
      std::unique_lock<std::mutex> hold(video::lock());
      video::Surface s = video::visible();
      if (!s.valid()) {
        hold.unlock();
        api->Delay(16);
        continue;
      }
      if (s.width != w || s.height != h) {
        w = s.width;
        h = s.height;
        scale = fit_scale(w, h);
        frame.assign(size_t(w) * size_t(h), 0);
        if (tex) api->DestroyTexture(tex), tex = nullptr;
        if (!win) {
          win = api->CreateWindow("tx", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * scale,
                                 h * scale, SDL_WINDOW_SHOWN);
          ren = win ? api->CreateRenderer(win, -1, 0) : nullptr;
          if (!ren) {
            failed = true;
            break;
          }
        } else {
          api->SetWindowSize(win, w * scale, h * scale);
        }
        api->RenderSetScale(ren, 1, 1);
        tex = api->CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        shown_scale = scale;
      }
      for (int i = 0; i < 256; i++) {
        uint8_t c[3];
        video::to_rgb8(video::palette(i), c);
        lut[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
      }
      uint32_t* out = frame.data();
      for (int y = 0; y < h; y++) {
        const uint8_t* row = s.row(y);
        for (int x = 0; x < w; x++) *out++ = lut[row[x]];
      }
    }
    api->ShowCursor(mouse::pointer_shown() ? SDL_ENABLE : SDL_DISABLE);
    api->UpdateTexture(tex, nullptr, frame.data(), w * 4);
    api->RenderClear(ren);
    api->RenderCopy(ren, tex, nullptr, nullptr);
    api->RenderPresent(ren);
    // 60 frames a second on a fixed schedule: sleep until the next frame is due; a late
    // frame starts the schedule again from now.
    next_frame += period;
    auto now = std::chrono::steady_clock::now();
    if (next_frame > now) std::this_thread::sleep_until(next_frame);
    else next_frame = now;
  }
  if (tex) api->DestroyTexture(tex);
  if (ren) api->DestroyRenderer(ren);
  if (win) api->DestroyWindow(win);
  api->StopTextInput();
  api->QuitSubSystem(SDL_INIT_VIDEO);
  shown_scale = 0;
  running = false;
  finished = true;
}

}  // namespace

void follow_mode() {
  if (!video::graphics()) return close();
  if (running || failed || !desktop_session()) return;
  if (worker.joinable()) worker.join();
  running = true;
  finished = false;
  worker = std::thread(run);
}

void close() {
  running = false;
  // The thread finishes within a frame, unless it waits for the video lock held by an
  // exit from a signal handler on this thread: then it is left to the end of the process.
  for (int i = 0; i < 50 && !finished; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (worker.joinable()) {
    if (finished) worker.join();
    else worker.detach();
  }
  std::lock_guard<std::mutex> hold(key_mutex);
  keys.clear();
}

bool is_open() { return running; }

bool unavailable() { return failed; }

int read_key(bool wait) {
  std::unique_lock<std::mutex> hold(key_mutex);
  while (wait && keys.empty() && running) {
    key_ready.wait_for(hold, std::chrono::milliseconds(20));
    if (sig::exit_pending()) {
      // A signal ends the run: the wait is where it ends, without the key lock held.
      hold.unlock();
      sig::pause_for(0);
      return -1;
    }
  }
  if (keys.empty()) return -1;
  int k = keys.front();
  keys.pop_front();
  return k;
}

int scale() { return shown_scale; }

#else

void follow_mode() { (void)desktop_session; }
void close() {}
bool is_open() { return false; }
bool unavailable() { return true; }
int read_key(bool) { return -1; }
int scale() { return 0; }

#endif

}  // namespace window
