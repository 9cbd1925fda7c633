// The windowed host: the SDL glue around the pieces every host shares. The
// window's own surface takes the picture (host/common/scaler.h) and goes to
// the display on its refresh grid (host/common/present_schedule.h); key
// events become shared host keys (host/sdl/sdl_keys.h) for the key map and
// the typematic repeat; the speaker plays through the audio device
// (host/sdl/sdl_audio.h). WUMPLE_PRESENT_LOG=FILE logs every present;
// WUMPLE_REFRESH_HZ=N takes N for the display's refresh rate.
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/common/key_repeat.h"
#include "host/common/present_schedule.h"
#include "host/common/scaler.h"
#include "host/common/sleeper.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_keys.h"
#include "platform/machine.h"

// The desktop bus connection that SDL opens with its video is never freed;
// the leak checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace wumple {

namespace {

// Longest single sleep, so that a signal is noticed soon.
constexpr int kLongestSleepMs = 100;

// How the window surface packs red, green and blue: with shifts for 32-bit
// channels, else as SDL maps a colour.
PixelPacking packing_of(const SDL_PixelFormat* f) {
  PixelPacking p;
  if (f->BytesPerPixel == 4 && !SDL_ISPIXELFORMAT_INDEXED(f->format)) {
    p.red_shift = f->Rshift, p.green_shift = f->Gshift, p.blue_shift = f->Bshift;
    p.red_loss = f->Rloss, p.green_loss = f->Gloss, p.blue_loss = f->Bloss;
    p.fixed = f->Amask;
  } else {
    p.map = [f](int r, int g, int b) {
      return SDL_MapRGB(f, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b));
    };
  }
  return p;
}

}  // namespace

struct SdlHost::Impl {
  SDL_Window* window = nullptr;
  Uint64 counter_start = 0;
  double counter_frequency = 1;
  std::optional<SdlSpeaker> speaker;

  // SIGINT and SIGTERM are ours from the start: they end the game as a
  // closed window does.
  QuitSignals signals;

  // The window surface as last laid out, and the picture kept in it.
  SDL_Surface* surface = nullptr;
  int surface_w = 0, surface_h = 0;
  Uint32 surface_format = 0;
  bool layout_dirty = true;
  WindowPicture picture;

  // What the window surface holds, so that an unchanged screen is not
  // drawn or presented again; need_present: the whole window goes to the
  // display at the next present.
  std::uint64_t drawn_version = 0;
  ScreenMode drawn_mode = ScreenMode::text;
  bool need_present = true;

  // When presents go out, on the refresh grid of the display or of
  // WUMPLE_REFRESH_HZ; and WUMPLE_PRESENT_LOG, one line per present.
  PresentSchedule schedule;
  double forced_refresh_hz = 0;
  PresentLog present_log;

  // Short sleeps on time.
  Sleeper sleeper{[this] { return clock(); }};

  // The held key's repeat, matched to its release by SDL scan code.
  KeyRepeat repeat;

  double clock() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - counter_start) / counter_frequency;
  }

  // Lays the picture out in the current window surface, black around it.
  void lay_out(SDL_Surface* s) {
    surface = s;
    surface_w = s->w;
    surface_h = s->h;
    surface_format = s->format->format;
    picture.lay_out(s->w, s->h, packing_of(s->format));
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    layout_dirty = false;
    need_present = true;
  }

  // Brings the window surface up to date with the shown screen; the rows
  // drawn go to the display at the next present.
  void draw_picture(const Machine& m) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) return;
    if (layout_dirty || s != surface || s->w != surface_w || s->h != surface_h ||
        s->format->format != surface_format) {
      lay_out(s);
    }
    drawn_version = m.screen_version;
    drawn_mode = m.shown;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    picture.draw(m.shown == ScreenMode::text ? m.text_screen : m.play_screen, static_cast<Uint8*>(s->pixels),
                 s->pitch, s->format->BytesPerPixel);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }

  // The window surface goes to the display as the picture of refresh tick
  // `tick`: all of it, or the runs of rows drawn since the last present.
  void present(const Machine& m, long long tick) {
    std::vector<SDL_Rect> spans;
    int rows_shown = 0;
    const PictureRect& p = picture.picture();
    for (const RowSpan& rows : picture.take_drawn_rows()) {
      spans.push_back({p.x, rows.first, p.w, rows.count});
      rows_shown += rows.count;
    }
    const double at = clock();
    if (need_present) {
      SDL_UpdateWindowSurface(window);
      rows_shown = surface_h;
    } else if (!spans.empty()) {
      SDL_UpdateWindowSurfaceRects(window, spans.data(), static_cast<int>(spans.size()));
    }
    need_present = false;
    present_log.present(at, tick, m.shown == ScreenMode::text ? "text" : "play", m.screen_version, rows_shown);
  }

  // The refresh rate of the window's display, or the one asked for.
  void read_refresh() {
    double display_hz = 0;
    if (forced_refresh_hz <= 0) {
      SDL_DisplayMode mode;
      const int display = SDL_GetWindowDisplayIndex(window);
      if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) display_hz = mode.refresh_rate;
    }
    const double hz = refresh_rate(forced_refresh_hz, display_hz);
    present_log.refresh_rate(hz);
    schedule.set_refresh_rate(hz);
  }

  // The picture at `n`: a changed screen is drawn into the window surface
  // at once, and presented when its tick has come. A window that has been
  // laid out anew or uncovered holds no picture until it is presented, so
  // that is done at once.
  void keep_picture(const Machine& m, double n) {
    if (need_present || layout_dirty) {
      draw_picture(m);
      present(m, schedule.present_at_once(n));
      return;
    }
    if (m.screen_version != drawn_version || m.shown != drawn_mode) {
      schedule.screen_changed(n);
      draw_picture(m);
    }
    if (const std::optional<long long> tick = schedule.take_due(n)) present(m, *tick);
  }

  void toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    layout_dirty = true;
    need_present = true;
  }

  void key_down(Machine& m, const SDL_Keysym& sdl_key) {
    const HostKey key = host_key(sdl_key.sym, sdl_key.mod);
    if (toggles_fullscreen(key)) {
      toggle_fullscreen();
      return;
    }
    const std::optional<std::string> chars = game_key(key);
    if (!chars) return;
    push_key_press(m, *chars);
    // A shift key alone does not repeat.
    if (!chars->empty()) repeat.press(sdl_key.scancode, key, clock());
  }

  void handle(Machine& m, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw QuitRequest{0};
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            throw QuitRequest{0};
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            layout_dirty = true;
            need_present = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
            need_present = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            repeat.stop();
            break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            read_refresh();
            break;
#endif
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat) key_down(m, e.key.keysym);
        break;
      case SDL_KEYUP:
        repeat.release(e.key.keysym.scancode);
        break;
      default:
        break;
    }
  }

  // The held key's next repeat, if it is due, with the modifiers held now.
  void repeat_key(Machine& m) {
    std::optional<HostKey> key = repeat.due(clock());
    if (!key) return;
    key->mods = key_modifiers(static_cast<Uint16>(SDL_GetModState()));
    if (const std::optional<std::string> chars = game_key(*key)) push_key_press(m, *chars);
  }

  // Everything that happened since the last look: signals, events, the
  // held key's repeat; then the picture.
  void service(Machine& m) {
    if (QuitSignals::raised()) throw QuitRequest{0};
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(m, e);
    repeat_key(m);
    keep_picture(m, clock());
  }
};

SdlHost::SdlHost() : impl_(std::make_unique<Impl>()) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  auto fail = [this](const std::string& why) {
    SDL_Quit();
    impl_->signals.restore();
    throw std::runtime_error("cannot open the game's window: " + why);
  };

  // Our own scaler into the window surface costs far less than a renderer.
  if (!std::getenv("SDL_FRAMEBUFFER_ACCELERATION")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) fail(SDL_GetError());
  // With no display SDL falls back to drawing off screen; unless that was
  // asked for, there is no window for the player to see.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!std::getenv("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy")) {
    fail("no display (is DISPLAY set?)");
  }
  impl_->counter_start = SDL_GetPerformanceCounter();
  impl_->counter_frequency = static_cast<double>(SDL_GetPerformanceFrequency());
#ifdef __linux__
  // Wake-ups as asked for, not up to 50 microseconds later: the presents
  // and the pace of the polls keep to their moments.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif

  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  const WindowSize size = default_window_size(usable.w, usable.h);
  impl_->window = SDL_CreateWindow("Wumple", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                   SDL_WINDOW_RESIZABLE);
  if (!impl_->window) fail(SDL_GetError());
  SDL_SetWindowMinimumSize(impl_->window, 160, 120);
  // Keys come from key events alone, one press one key.
  SDL_StopTextInput();

  if (const char* log = std::getenv("WUMPLE_PRESENT_LOG"); log && *log && !impl_->present_log.open(log, impl_->clock())) {
    std::fprintf(stderr, "wumple: cannot write the present log %s\n", log);
  }
  impl_->forced_refresh_hz = refresh_override(std::getenv("WUMPLE_REFRESH_HZ"));
  impl_->read_refresh();

  impl_->speaker.emplace([impl = impl_.get()] { return impl->clock(); });
}

SdlHost::~SdlHost() {
  impl_->speaker.reset();
  SDL_DestroyWindow(impl_->window);
  SDL_Quit();
  impl_->signals.restore();
}

double SdlHost::now() { return impl_->clock(); }

bool SdlHost::has_audio() const { return impl_->speaker && impl_->speaker->playing(); }

void SdlHost::wait_until(Machine& m, double t, bool wake_on_key) {
  const std::uint64_t presses = m.presses;
  for (;;) {
    impl_->service(m);
    if (wake_on_key && m.presses != presses) return;
    const double n = impl_->clock();
    if (n >= t) return;
    const double until = std::min({t, impl_->repeat.next_due(), impl_->schedule.next_due()});
    const double wait = until - n;
    if (wake_on_key || wait > kLongestSleepMs / 1000.0) {
      // A key or an event may end this wait: sleep in the event queue, to
      // a millisecond short of the moment at most.
      const int ms = static_cast<int>(std::min(std::floor((wait - 0.001) * 1000.0), double{kLongestSleepMs}));
      SDL_Event e;
      if (ms >= 1) {
        if (SDL_WaitEventTimeout(&e, ms)) impl_->handle(m, e);
        continue;
      }
    }
    // A short wait (the pace of the polls, drawing being paid for, the next
    // present) is one sleep to the moment; events keep until it is over.
    impl_->sleeper.sleep_until(until);
  }
}

void SdlHost::speaker(const SpeakerEntry& entry) {
  if (impl_->speaker) impl_->speaker->add(entry);
}

void SdlHost::speaker_silence(double at) {
  if (impl_->speaker) impl_->speaker->silence(at);
}

void SdlHost::idle(Machine& m) { impl_->service(m); }

void SdlHost::failure_wait(Machine& m) {
  impl_->need_present = true;
  wait_until(m, HUGE_VAL, true);
}

}  // namespace wumple