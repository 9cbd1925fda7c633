// The windowed host. The window's own surface takes the picture, scaled by
// our code (an integer prescale, then linear scaling to the 4:3 picture
// inside the window), and goes to the display on the display's refresh
// grid: a changed screen is shown at the first refresh tick after it is
// ready. Key events become the game's key strings, with the typematic
// repeat made here; the speaker's timeline plays through a small audio
// buffer, in step with the host clock. WUMPLE_PRESENT_LOG=FILE logs every
// present; WUMPLE_REFRESH_HZ=N takes N for the display's refresh rate.
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/common/synth.h"
#include "platform/machine.h"

// The desktop bus connection that SDL opens with its video is never freed;
// the leak checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace wumple {

namespace {

// The window's size when the desktop has room for it.
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;

// A held key repeats after this long, then at about 10.9 a second.
constexpr double kRepeatDelay = 0.5;
constexpr double kRepeatInterval = 1.0 / 10.9;

// The audio stream plays the speaker's timeline this far behind the clock,
// so a note told "now" is still ahead of what has been rendered; and the
// timeline is put back in step when it has drifted further than this.
constexpr double kAudioLead = 0.02;
constexpr double kAudioTolerance = 0.04;
constexpr int kAudioBufferSamples = 512;

// Longest single sleep, so that a signal is noticed soon.
constexpr int kLongestSleepMs = 100;

// A sleep's wake-up time is first taken as this, then estimated in steps
// of kWakeUpStep, never above kLongestWakeUp.
constexpr double kWakeUpGuess = 50e-6;
constexpr double kWakeUpStep = 2e-6;
constexpr double kLongestWakeUp = 300e-6;

// The refresh rate taken when the display does not tell its own.
constexpr double kDefaultRefreshHz = 60;
// A screen ready a little after a refresh tick is shown at once, as that
// tick's picture, rather than a whole period later: up to a quarter of a
// period while screens keep arriving that late, and up to a millisecond
// after a screen that was waited for. So a run of frames ready close to a
// tick keeps to one side of it instead of alternating between two ticks.
constexpr double kLateFraction = 0.25;
constexpr double kLateAfterWaiting = 0.001;

// The refresh rate to time presents to: WUMPLE_REFRESH_HZ when it is set
// to a rate, else 0 (the display's own).
double refresh_override() {
  const char* text = std::getenv("WUMPLE_REFRESH_HZ");
  if (!text || !*text) return 0;
  char* end = nullptr;
  const double hz = std::strtod(text, &end);
  return end && *end == '\0' && hz >= 1 && hz <= 1000 ? hz : 0;
}

// Set by SIGINT or SIGTERM: the program ends as if the window were closed.
volatile std::sig_atomic_t quit_signal = 0;

void on_quit_signal(int) { quit_signal = 1; }

// One output pixel's source along one axis: pixels a and b, and the weight
// of b out of 256 (0 when the output pixel lies wholly inside one source
// pixel).
struct Tap {
  int a, b, w;
  bool operator==(const Tap&) const = default;
};

// The taps that take `source` pixels to `target` ones: each source pixel is
// first repeated an integer number of times, to at least the target size,
// and that is scaled linearly to the target, so every source pixel covers
// the same width give or take one blended pixel.
std::vector<Tap> make_taps(int source, int target) {
  std::vector<Tap> taps(std::max(target, 0));
  const int prescale = std::max(1, (target + source - 1) / source);
  const int prescaled = source * prescale;
  for (int x = 0; x < target; ++x) {
    double u = (x + 0.5) * prescaled / target - 0.5;
    u = std::clamp(u, 0.0, static_cast<double>(prescaled - 1));
    const int i = static_cast<int>(std::floor(u));
    const int w = static_cast<int>(std::lround((u - i) * 256.0));
    Tap t{i / prescale, std::min(i + 1, prescaled - 1) / prescale, w};
    if (t.a == t.b || t.w == 0) t = {t.a, t.a, 0};
    if (t.w == 256) t = {t.b, t.b, 0};
    taps[x] = t;
  }
  return taps;
}

// The game's key string of a key, or nothing when the key means nothing
// to the game. Printable characters follow a US keyboard's Shift.
std::optional<std::string> key_chars(SDL_Keycode sym, Uint16 mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool num = (mod & KMOD_NUM) != 0;
  auto extended = [](int scan) { return std::string{'\0', static_cast<char>(scan)}; };

  // Keys that give character 0 and their scan code.
  struct ExtendedKey {
    SDL_Keycode sym;
    int scan;
  };
  static constexpr ExtendedKey kExtendedKeys[] = {
      {SDLK_UP, 72},
      {SDLK_DOWN, 80},
      {SDLK_LEFT, 75},
      {SDLK_RIGHT, 77},
      {SDLK_HOME, 71},
      {SDLK_END, 79},
      {SDLK_PAGEUP, 73},
      {SDLK_PAGEDOWN, 81},
      {SDLK_INSERT, 82},
      {SDLK_DELETE, 83},
      {SDLK_F1, 59},
      {SDLK_F2, 60},
      {SDLK_F3, 61},
      {SDLK_F4, 62},
      {SDLK_F5, 63},
      {SDLK_F6, 64},
      {SDLK_F7, 65},
      {SDLK_F8, 66},
      {SDLK_F9, 67},
      {SDLK_F10, 68},
      {SDLK_F12, 134},
  };
  // The keypad: its character with Num Lock on, else the key it doubles as.
  struct KeypadKey {
    SDL_Keycode sym;
    char digit;
    int scan;  // 0: none
  };
  static constexpr KeypadKey kKeypadKeys[] = {
      {SDLK_KP_0, '0', 82},       // Ins
      {SDLK_KP_1, '1', 79},       // End
      {SDLK_KP_2, '2', 80},       // Down
      {SDLK_KP_3, '3', 81},       // Page Down
      {SDLK_KP_4, '4', 75},       // Left
      {SDLK_KP_5, '5', 0},        // nothing
      {SDLK_KP_6, '6', 77},       // Right
      {SDLK_KP_7, '7', 71},       // Home
      {SDLK_KP_8, '8', 72},       // Up
      {SDLK_KP_9, '9', 73},       // Page Up
      {SDLK_KP_PERIOD, '.', 83},  // Del
  };
  // What Shift makes of the keys that are not letters.
  static constexpr const char* kUnshifted = "1234567890-=[]\\;',./`";
  static constexpr const char* kShifted = "!@#$%^&*()_+{}|:\"<>?~";

  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "\r";
    case SDLK_ESCAPE:
      return "\x1b";
    case SDLK_BACKSPACE:
      return "\b";
    case SDLK_TAB:
      return shift ? extended(15) : "\t";
    case SDLK_KP_DIVIDE:
      return "/";
    case SDLK_KP_MULTIPLY:
      return "*";
    case SDLK_KP_MINUS:
      return "-";
    case SDLK_KP_PLUS:
      return "+";
    default:
      break;
  }
  for (const ExtendedKey& k : kExtendedKeys) {
    if (k.sym == sym) return extended(k.scan);
  }
  for (const KeypadKey& k : kKeypadKeys) {
    if (k.sym != sym) continue;
    if (num != shift) return std::string(1, k.digit);
    if (k.scan == 0) return std::nullopt;
    return extended(k.scan);
  }
  if (alt || sym < 32 || sym > 126) return std::nullopt;
  char c = static_cast<char>(sym);
  if (c >= 'a' && c <= 'z') {
    if (ctrl) return std::string(1, static_cast<char>(c - 'a' + 1));
    if (shift != caps) c = static_cast<char>(c - 'a' + 'A');
    return std::string(1, c);
  }
  if (ctrl) return std::nullopt;
  if (shift) {
    if (const char* p = std::strchr(kUnshifted, c); p && c != '\0') c = kShifted[p - kUnshifted];
  }
  return std::string(1, c);
}

// Packs red, green and blue into the window surface's pixel format.
struct PixelPacker {
  const SDL_PixelFormat* format = nullptr;
  bool direct = false;  // 32-bit masks: pack with shifts
  Uint32 pack(int r, int g, int b) const {
    if (direct) {
      return (static_cast<Uint32>(r) >> format->Rloss << format->Rshift) |
             (static_cast<Uint32>(g) >> format->Gloss << format->Gshift) |
             (static_cast<Uint32>(b) >> format->Bloss << format->Bshift) | format->Amask;
    }
    return SDL_MapRGB(format, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b));
  }
};

}  // namespace

struct SdlHost::Impl {
  SDL_Window* window = nullptr;
  SDL_AudioDeviceID audio = 0;
  Uint64 counter_start = 0;
  double counter_frequency = 1;
  SpeakerSynth synth;

  void (*previous_sigint)(int) = SIG_DFL;
  void (*previous_sigterm)(int) = SIG_DFL;

  // The window surface as last laid out, and the 4:3 picture in it.
  SDL_Surface* surface = nullptr;
  int surface_w = 0, surface_h = 0;
  Uint32 surface_format = 0;
  SDL_Rect picture{0, 0, 0, 0};
  PixelPacker packer;
  bool layout_dirty = true;

  // Scaling of the shown screen into the picture: which screen, its
  // palette in the surface's format, its column and row taps.
  ScreenMode scaled_mode = ScreenMode::text;
  const Rgb* scaled_palette = nullptr;
  int scaled_w = 0, scaled_h = 0;
  bool scaling_dirty = true;
  std::vector<Uint32> mapped;
  std::vector<Tap> columns, rows;
  // One output row in the surface's format, and one source row blended
  // between two rows, red, green and blue scaled by 256.
  std::vector<Uint32> out_row;
  std::vector<int> blend_r, blend_g, blend_b;

  // The shown screen's pixels as the picture shows them, and which of its
  // rows differ now; the whole picture is drawn anew after a change of
  // layout or screen.
  std::vector<std::uint8_t> shown_pixels;
  std::vector<char> changed_rows;
  bool whole_picture = true;

  // What the window surface holds, so that an unchanged screen is not
  // drawn or presented again; need_present: the whole window goes to the
  // display at the next present; window_rows: the surface rows drawn
  // since the last present.
  std::uint64_t drawn_version = 0;
  ScreenMode drawn_mode = ScreenMode::text;
  bool need_present = true;
  std::vector<char> window_rows;

  // The refresh grid: ticks at whole multiples of the period on the host
  // clock. A present is pending for `present_tick` from `present_due`;
  // `late_allowance` is how late after a tick a screen may still be that
  // tick's picture.
  double refresh_hz = kDefaultRefreshHz;
  double refresh_period = 1.0 / kDefaultRefreshHz;
  double forced_refresh_hz = 0;
  double logged_refresh_hz = 0;
  bool present_pending = false;
  double present_due = 0;
  long long present_tick = 0;
  long long presented_tick = -1;
  double late_allowance = 0;
  // WUMPLE_PRESENT_LOG: one line per present.
  std::FILE* present_log = nullptr;

  // How late a sleep wakes up, as seen lately (a running estimate of the
  // median): a short sleep aims that much early and waits out the rest
  // awake, so that the polls, and with them the game's 30 frames a second,
  // do not run late by the wake-up time each.
  double wake_up_time = kWakeUpGuess;

  // The held key that repeats, and when it next does.
  bool repeating = false;
  SDL_Keycode repeat_sym = SDLK_UNKNOWN;
  SDL_Scancode repeat_scancode = SDL_SCANCODE_UNKNOWN;
  double next_repeat = 0;

  void restore_signals() const {
    std::signal(SIGINT, previous_sigint == SIG_ERR ? SIG_DFL : previous_sigint);
    std::signal(SIGTERM, previous_sigterm == SIG_ERR ? SIG_DFL : previous_sigterm);
  }

  double clock() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - counter_start) / counter_frequency;
  }

  // Sleeps until host time `until`: asleep to a wake-up time early, then
  // yielding until the moment.
  void sleep_until(double until) {
    const double aim = until - wake_up_time;
    const double before = clock();
    if (aim > before) {
      std::this_thread::sleep_for(std::chrono::duration<double>(aim - before));
      // The estimate moves a step towards how late this sleep woke.
      const double late = clock() - aim;
      wake_up_time = std::clamp(wake_up_time + (late > wake_up_time ? kWakeUpStep : -kWakeUpStep), 0.0,
                                kLongestWakeUp);
    }
    while (clock() < until) std::this_thread::yield();
  }

  static void audio_callback(void* userdata, Uint8* stream, int len) {
    auto* impl = static_cast<Impl*>(userdata);
    impl->synth.follow(impl->clock() - kAudioLead, kAudioTolerance);
    impl->synth.render(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / 2);
  }

  void open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      SDL_AudioSpec have{};
      want.freq = SpeakerSynth::kRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = kAudioBufferSamples;
      want.callback = &Impl::audio_callback;
      want.userdata = this;
      audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (audio == 0) {
      std::fprintf(stderr, "wumple: no audio device (%s); the game runs silent\n", SDL_GetError());
      return;
    }
    SDL_PauseAudioDevice(audio, 0);
  }

  // Lays the picture out in the current window surface.
  void lay_out(SDL_Surface* s) {
    surface = s;
    surface_w = s->w;
    surface_h = s->h;
    surface_format = s->format->format;
    packer.format = s->format;
    packer.direct = s->format->BytesPerPixel == 4 && !SDL_ISPIXELFORMAT_INDEXED(s->format->format);
    const int w = std::min(s->w, s->h * 4 / 3);
    const int h = w * 3 / 4;
    picture = {(s->w - w) / 2, (s->h - h) / 2, w, h};
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    layout_dirty = false;
    scaling_dirty = true;
    need_present = true;
  }

  void prepare_scaling(const Screen& screen) {
    scaled_mode = screen.mode;
    scaled_palette = screen.palette;
    scaled_w = screen.width;
    scaled_h = screen.height;
    mapped.resize(screen.colours);
    for (int i = 0; i < screen.colours; ++i) {
      mapped[i] = packer.pack(screen.palette[i].r, screen.palette[i].g, screen.palette[i].b);
    }
    columns = make_taps(screen.width, picture.w);
    rows = make_taps(screen.height, picture.h);
    out_row.resize(picture.w);
    blend_r.resize(screen.width);
    blend_g.resize(screen.width);
    blend_b.resize(screen.width);
    scaling_dirty = false;
    whole_picture = true;
  }

  // One output row from the source rows of `ty`: straight from the palette where
  // a pixel lies inside one source pixel, blended where it straddles two.
  void scale_row(const Screen& screen, const Tap& ty) {
    const std::uint8_t* a = screen.pixels.data() + static_cast<std::size_t>(ty.a) * screen.width;
    const std::uint8_t* b = screen.pixels.data() + static_cast<std::size_t>(ty.b) * screen.width;
    const Rgb* pal = screen.palette;
    if (ty.w == 0) {
      for (int x = 0; x < picture.w; ++x) {
        const Tap& tx = columns[x];
        if (tx.w == 0) {
          out_row[x] = mapped[a[tx.a]];
        } else {
          const Rgb& p = pal[a[tx.a]];
          const Rgb& q = pal[a[tx.b]];
          const int wa = 256 - tx.w;
          out_row[x] = packer.pack((p.r * wa + q.r * tx.w) >> 8, (p.g * wa + q.g * tx.w) >> 8,
                                   (p.b * wa + q.b * tx.w) >> 8);
        }
      }
      return;
    }
    const int wa = 256 - ty.w;
    for (int x = 0; x < screen.width; ++x) {
      const Rgb& p = pal[a[x]];
      const Rgb& q = pal[b[x]];
      blend_r[x] = p.r * wa + q.r * ty.w;
      blend_g[x] = p.g * wa + q.g * ty.w;
      blend_b[x] = p.b * wa + q.b * ty.w;
    }
    for (int x = 0; x < picture.w; ++x) {
      const Tap& tx = columns[x];
      const int ua = 256 - tx.w;
      out_row[x] = packer.pack((blend_r[tx.a] * ua + blend_r[tx.b] * tx.w) >> 16,
                               (blend_g[tx.a] * ua + blend_g[tx.b] * tx.w) >> 16,
                               (blend_b[tx.a] * ua + blend_b[tx.b] * tx.w) >> 16);
    }
  }

  void store_row(Uint8* dst) const {
    const int bpp = surface->format->BytesPerPixel;
    if (bpp == 4) {
      std::memcpy(dst, out_row.data(), out_row.size() * 4);
      return;
    }
    for (Uint32 v : out_row) {
      switch (bpp) {
        case 1:
          *dst = static_cast<Uint8>(v);
          break;
        case 2: {
          const auto v16 = static_cast<Uint16>(v);
          std::memcpy(dst, &v16, 2);
          break;
        }
        default:
          if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
            dst[0] = static_cast<Uint8>(v);
            dst[1] = static_cast<Uint8>(v >> 8);
            dst[2] = static_cast<Uint8>(v >> 16);
          } else {
            dst[0] = static_cast<Uint8>(v >> 16);
            dst[1] = static_cast<Uint8>(v >> 8);
            dst[2] = static_cast<Uint8>(v);
          }
          break;
      }
      dst += bpp;
    }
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
    window_rows.resize(surface_h, 0);
    const Screen& screen = m.shown == ScreenMode::text ? m.text_screen : m.play_screen;
    const bool drawable = screen.palette && screen.width > 0 && screen.height > 0 &&
                          screen.pixels.size() == static_cast<std::size_t>(screen.width) * screen.height;
    drawn_version = m.screen_version;
    drawn_mode = m.shown;
    if (!drawable || picture.w <= 0 || picture.h <= 0) return;
    if (scaling_dirty || screen.mode != scaled_mode || screen.palette != scaled_palette ||
        screen.width != scaled_w || screen.height != scaled_h) {
      prepare_scaling(screen);
    }
    // The source rows that differ from what the picture shows now.
    if (whole_picture || shown_pixels.size() != screen.pixels.size()) {
      whole_picture = true;
      shown_pixels.assign(screen.pixels.size(), 0);
    }
    changed_rows.assign(screen.height, whole_picture);
    for (int y = 0; y < screen.height && !whole_picture; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * screen.width;
      changed_rows[y] = std::memcmp(&shown_pixels[at], &screen.pixels[at], screen.width) != 0;
    }
    std::memcpy(shown_pixels.data(), screen.pixels.data(), screen.pixels.size());
    whole_picture = false;

    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const int bpp = s->format->BytesPerPixel;
    Uint8* base = static_cast<Uint8*>(s->pixels) + picture.x * bpp;
    for (int y = 0; y < picture.h; ++y) {
      if (!changed_rows[rows[y].a] && !changed_rows[rows[y].b]) continue;
      Uint8* dst = base + static_cast<std::size_t>(picture.y + y) * s->pitch;
      // A row from the same source rows as the row above is a copy of it
      // (which has just been redrawn too).
      if (y > 0 && rows[y] == rows[y - 1]) {
        std::memcpy(dst, dst - s->pitch, static_cast<std::size_t>(picture.w) * bpp);
      } else {
        scale_row(screen, rows[y]);
        store_row(dst);
      }
      window_rows[picture.y + y] = 1;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }

  // The window surface goes to the display: all of it, or the spans of
  // rows drawn since the last present.
  void present(const Machine& m) {
    std::vector<SDL_Rect> spans;
    int rows_shown = 0;
    for (int y = 0; y < static_cast<int>(window_rows.size()); ++y) {
      if (!window_rows[y]) continue;
      window_rows[y] = 0;
      ++rows_shown;
      if (!spans.empty() && spans.back().y + spans.back().h == y) {
        ++spans.back().h;
      } else {
        spans.push_back({picture.x, y, picture.w, 1});
      }
    }
    const double at = clock();
    if (need_present) {
      SDL_UpdateWindowSurface(window);
      rows_shown = surface_h;
    } else if (!spans.empty()) {
      SDL_UpdateWindowSurfaceRects(window, spans.data(), static_cast<int>(spans.size()));
    }
    need_present = false;
    presented_tick = present_tick;
    present_pending = false;
    if (present_log) {
      std::fprintf(present_log, "%.6f %lld %s %llu %d\n", at, present_tick,
                   m.shown == ScreenMode::text ? "text" : "play",
                   static_cast<unsigned long long>(m.screen_version), rows_shown);
    }
  }

  // The refresh rate of the window's display, or the one asked for.
  void read_refresh() {
    double hz = forced_refresh_hz;
    if (hz <= 0) {
      SDL_DisplayMode mode;
      const int display = SDL_GetWindowDisplayIndex(window);
      const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
      hz = known ? mode.refresh_rate : kDefaultRefreshHz;
    }
    if (hz != refresh_hz) {
      // Ticks are counted anew on the new grid.
      presented_tick = -1;
    }
    if (present_log && hz != logged_refresh_hz) std::fprintf(present_log, "# refresh %g Hz\n", hz);
    logged_refresh_hz = hz;
    refresh_hz = hz;
    refresh_period = 1.0 / hz;
  }

  // A screen has changed at `n`: its present is due at the first refresh
  // tick at or after it, or at once as the last tick's picture when it is
  // only a little late for that one; never twice for one tick.
  void schedule_present(double n) {
    const double p = refresh_period;
    const auto before = static_cast<long long>(std::floor(n / p));
    const double late = n - static_cast<double>(before) * p;
    if (before > presented_tick && late <= late_allowance) {
      present_tick = before;
      present_due = n;
      late_allowance = kLateFraction * p;
    } else {
      present_tick = std::max(before + 1, presented_tick + 1);
      present_due = static_cast<double>(present_tick) * p;
      late_allowance = std::min(kLateAfterWaiting, kLateFraction * p);
    }
    present_pending = true;
  }

  // The picture at `n`: a changed screen is drawn into the window surface
  // at once, and presented when its tick has come. A window that has been
  // laid out anew or uncovered holds no picture until it is presented, so
  // that is done at once.
  void keep_picture(const Machine& m, double n) {
    if (need_present || layout_dirty) {
      draw_picture(m);
      present_tick = static_cast<long long>(std::floor(n / refresh_period));
      present(m);
      return;
    }
    if (m.screen_version != drawn_version || m.shown != drawn_mode) {
      if (!present_pending) schedule_present(n);
      draw_picture(m);
    }
    if (present_pending && n >= present_due) present(m);
  }

  void toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    layout_dirty = true;
    need_present = true;
  }

  void key_down(Machine& m, const SDL_Keysym& key) {
    const bool alt = (key.mod & KMOD_ALT) != 0;
    if (key.sym == SDLK_F11 || (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER))) {
      toggle_fullscreen();
      return;
    }
    if (key.sym == SDLK_LSHIFT || key.sym == SDLK_RSHIFT) {
      push_key_press(m, "");
      return;
    }
    const std::optional<std::string> chars = key_chars(key.sym, key.mod);
    if (!chars) return;
    push_key_press(m, *chars);
    repeating = true;
    repeat_sym = key.sym;
    repeat_scancode = key.scancode;
    next_repeat = clock() + kRepeatDelay;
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
            repeating = false;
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
        if (repeating && e.key.keysym.scancode == repeat_scancode) repeating = false;
        break;
      default:
        break;
    }
  }

  // The held key's next repeat, if it is due.
  void repeat_key(Machine& m) {
    if (!repeating) return;
    const double t = clock();
    if (t < next_repeat) return;
    if (const std::optional<std::string> chars = key_chars(repeat_sym, static_cast<Uint16>(SDL_GetModState()))) {
      push_key_press(m, *chars);
    }
    next_repeat += kRepeatInterval;
    if (next_repeat < t) next_repeat = t + kRepeatInterval;
  }

  // Everything that happened since the last look: signals, events, the
  // held key's repeat; then the picture.
  void service(Machine& m) {
    if (quit_signal) throw QuitRequest{0};
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(m, e);
    repeat_key(m);
    keep_picture(m, clock());
  }
};

SdlHost::SdlHost() : impl_(std::make_unique<Impl>()) {
  // SIGINT and SIGTERM are ours from the start: they end the game as a
  // closed window does.
  quit_signal = 0;
  impl_->previous_sigint = std::signal(SIGINT, on_quit_signal);
  impl_->previous_sigterm = std::signal(SIGTERM, on_quit_signal);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  auto fail = [this](const std::string& why) {
    SDL_Quit();
    impl_->restore_signals();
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

  int width = kDefaultWidth;
  int height = kDefaultHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // Leave room for the window's frame on a small desktop.
    height = std::min({height, usable.h * 9 / 10, usable.w * 9 / 10 * 3 / 4});
    height = std::max(height, 200);
    width = height * 4 / 3;
  }
  impl_->window = SDL_CreateWindow("Wumple", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
  if (!impl_->window) fail(SDL_GetError());
  SDL_SetWindowMinimumSize(impl_->window, 160, 120);
  // Keys come from key events alone, one press one key.
  SDL_StopTextInput();

  if (const char* log = std::getenv("WUMPLE_PRESENT_LOG"); log && *log) {
    impl_->present_log = std::fopen(log, "w");
    if (!impl_->present_log) {
      std::fprintf(stderr, "wumple: cannot write the present log %s\n", log);
    } else {
      std::setvbuf(impl_->present_log, nullptr, _IOLBF, 0);
      // Where the host clock starts on the system's monotonic clock, so
      // that a measurement can place its own moments among the presents.
      const double start = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      std::fprintf(impl_->present_log, "# wumple presents: <host s> <tick> <screen> <version> <rows>\n");
      std::fprintf(impl_->present_log, "# clock 0 at monotonic %.6f\n", start - impl_->clock());
    }
  }
  impl_->forced_refresh_hz = refresh_override();
  impl_->read_refresh();

  impl_->open_audio();
}

SdlHost::~SdlHost() {
  if (impl_->present_log) std::fclose(impl_->present_log);
  if (impl_->audio) {
    // The speaker stops through its short ramp out, and a buffer of
    // silence after it is played, before the device closes: the program
    // ends without a click. A tenth of a second at most.
    Impl& impl = *impl_;
    impl.synth.silence(0);
    const double give_up = impl.clock() + 0.1;
    while (!impl.synth.quiet() && impl.clock() < give_up) SDL_Delay(1);
    const double silent_from = impl.synth.position();
    const double buffer = static_cast<double>(kAudioBufferSamples) / SpeakerSynth::kRate;
    while (impl.synth.position() < silent_from + buffer && impl.clock() < give_up) SDL_Delay(1);
    SDL_CloseAudioDevice(impl.audio);
  }
  SDL_DestroyWindow(impl_->window);
  SDL_Quit();
  impl_->restore_signals();
}

double SdlHost::now() { return impl_->clock(); }

bool SdlHost::has_audio() const { return impl_->audio != 0; }

void SdlHost::wait_until(Machine& m, double t, bool wake_on_key) {
  const std::uint64_t presses = m.presses;
  for (;;) {
    impl_->service(m);
    if (wake_on_key && m.presses != presses) return;
    const double n = impl_->clock();
    if (n >= t) return;
    double until = t;
    if (impl_->repeating) until = std::min(until, impl_->next_repeat);
    if (impl_->present_pending) until = std::min(until, impl_->present_due);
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
    impl_->sleep_until(until);
  }
}

void SdlHost::speaker(const SpeakerEntry& entry) {
  if (impl_->audio) impl_->synth.add(entry);
}

void SdlHost::speaker_silence(double at) {
  if (impl_->audio) impl_->synth.silence(at);
}

void SdlHost::idle(Machine& m) { impl_->service(m); }

void SdlHost::failure_wait(Machine& m) {
  impl_->need_present = true;
  wait_until(m, HUGE_VAL, true);
}

}  // namespace wumple
