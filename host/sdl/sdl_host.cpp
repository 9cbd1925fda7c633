// The windowed host: the SDL glue around the pieces every host shares. The
// window's own surface takes the picture (host/common/scaler.h) and goes to
// the display on its refresh grid (host/common/present_schedule.h); key
// events become shared host keys (host/sdl/sdl_keys.h) and gamepad events
// pad inputs (host/sdl/sdl_pad.h), which the bindings turn into the game's
// key strings or the window's own actions, with the typematic repeat; the
// speaker plays through the audio device (host/sdl/sdl_audio.h).
//
// Pausing stops the machine's clock: the host's own clock runs on, and the
// machine's is the host's less the time spent paused, so every wait of the
// game (a frame's pace, a tune, the level clock read from the time of day)
// stands still. The picture is drawn dimmed and the host's words go over
// it in the window's surface; the game's screens are never touched.
//
// WUMPLE_PRESENT_LOG=FILE logs every present; WUMPLE_REFRESH_HZ=N takes N
// for the display's refresh rate; WUMPLE_AUDIO_LOG=FILE logs the audio
// device (host/sdl/sdl_audio.h).
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/capture/screen_image.h"
#include "host/common/key_repeat.h"
#include "host/common/overlay.h"
#include "host/common/present_schedule.h"
#include "host/common/repeat_gate.h"
#include "host/common/sleeper.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_pad.h"
#include "platform/machine.h"

// The desktop bus connection that SDL opens with its video is never freed;
// the leak checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace wumple {

namespace {

// Longest single sleep, so that a signal is noticed soon.
constexpr int kLongestSleepMs = 100;
// Longest sleep of an idle poll or a pause: nothing but an event or a
// signal can end it, and a signal is looked for this often.
constexpr int kLongestIdleSleepMs = 250;
// An idle poll: the polls before it found the keyboard empty and the
// screen unchanged this many times in a row.
constexpr int kQuietPollsBeforeSleeping = 2;
// With a gamepad open SDL reads it only when asked: waits are cut to this.
constexpr int kPadSleepMs = 16;
// A frugal window reads its events no more often than this: the turns of
// one wait, and the waits that follow one another at once, share a look.
constexpr double kEventLookInterval = 0.012;

// How often the game's title is asked for when nothing says it changed.
constexpr double kTitleInterval = 0.25;

// How long the host's short messages stay, and how the volume steps.
constexpr double kMessageSeconds = 1.5;
constexpr int kVolumeStep = 10;

// The host's words: white on black boxes, the pause's in the middle of the
// picture, the others at its lower left.
constexpr Uint8 kWordsGrey = 255;
constexpr int kMessageColumns = 60;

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

// The same packing with every colour at a third of its brightness: the
// picture of a paused game.
PixelPacking dimmed(PixelPacking p) {
  const PixelPacking full = p;
  p.map = [full](int r, int g, int b) { return full.pack(r / 3, g / 3, b / 3); };
  return p;
}

// The volume's level: heard loudness goes with the square of it.
double gain_of(int volume, bool mute) {
  if (mute) return 0;
  const double v = std::clamp(volume, 0, 100) / 100.0;
  return v * v;
}

// A file name for a screen shot in `folder` that is not taken yet.
std::string new_shot_name(const std::string& folder) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = folder + "/wumple-" + stamp + ".png";
  for (int n = 2; std::filesystem::exists(name); ++n) name = folder + "/wumple-" + stamp + "-" + std::to_string(n) + ".png";
  return name;
}

}  // namespace

struct SdlHost::Impl {
  SdlHostOptions options;
  SDL_Window* window = nullptr;
  Uint64 counter_start = 0;
  double counter_frequency = 1;
  std::optional<SdlSpeaker> speaker;
  std::optional<SdlPads> pads;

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

  // Short sleeps on time, on the host's own clock.
  Sleeper sleeper{[this] { return host_clock(); }};

  // The held key's repeat, matched to its release by SDL scan code, and
  // the held pad input's, by its number; each through its gate.
  KeyRepeat repeat;
  KeyRepeat pad_repeat;
  std::string pad_repeat_chars;
  RepeatGate key_gate, pad_gate;

  // Pausing: whether paused, since when (host clock), and the time spent
  // paused before; the machine's clock is the host's less that. Read by
  // the audio thread too.
  std::atomic<bool> pausing{false};
  std::atomic<double> paused_at{0};
  std::atomic<double> paused_total{0};

  // The polls of a game that only waits for its keyboard: how many in a
  // row found it empty with the screen unchanged, and what they saw.
  int quiet_polls = 0;
  std::uint64_t polled_version = 0;
  ScreenMode polled_mode = ScreenMode::text;
  std::uint64_t polled_presses = 0;

  // The host's words over the picture: the message and until when (host
  // clock; infinity: for good), laid out; the window rows they cover.
  std::string message;
  double message_until = 0;
  std::string title_override;
  std::string shown_title;
  // The game's title as last asked for, and what the machine showed then.
  std::string game_title = "Wumple";
  std::uint64_t titled_opens = ~std::uint64_t{0};
  ScreenMode titled_mode = ScreenMode::text;
  double title_due = 0;
  int words_top = 0, words_rows = 0;

  // What the player made of the window.
  int volume = 100;
  bool mute = false;
  int windowed_w = 0, windowed_h = 0;

  // The program's own keys, taken before they type.
  std::function<bool(const HostKey&)> take_key;

  // The host's own clock, in seconds since it started.
  double host_clock() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - counter_start) / counter_frequency;
  }
  // The machine's: the host's, less the time spent paused.
  double machine_clock() const {
    return (pausing ? paused_at.load() : host_clock()) - paused_total.load();
  }

  bool fullscreen() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

  // Lays the picture out in the current window surface, black around it.
  void lay_out(SDL_Surface* s) {
    surface = s;
    surface_w = s->w;
    surface_h = s->h;
    surface_format = s->format->format;
    const PixelPacking packing = packing_of(s->format);
    picture.lay_out(s->w, s->h, pausing ? dimmed(packing) : packing);
    picture.set_scaling(options.scaling);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    layout_dirty = false;
    need_present = true;
  }

  // The host's words, in the machine's glyphs enlarged `scale` times, in a
  // black box at (x, y) of the window surface.
  void draw_words(SDL_Surface* s, const OverlayText& words, int scale, int x, int y) {
    const int pad = 4 * scale;
    SDL_Rect box{x - pad, y - pad, words.width * scale + 2 * pad, words.height * scale + 2 * pad};
    SDL_FillRect(s, &box, SDL_MapRGB(s->format, 0, 0, 0));
    const Uint32 lit = SDL_MapRGB(s->format, kWordsGrey, kWordsGrey, kWordsGrey);
    for (int row = 0; row < words.height; ++row) {
      for (int col = 0; col < words.width;) {
        if (!words.at(col, row)) {
          ++col;
          continue;
        }
        const int start = col;
        while (col < words.width && words.at(col, row)) ++col;
        SDL_Rect run{x + start * scale, y + row * scale, (col - start) * scale, scale};
        SDL_FillRect(s, &run, lit);
      }
    }
    words_top = std::min(words_top, std::max(box.y, 0));
    words_rows = std::max(words_rows, std::min(box.y + box.h, surface_h)) ;
  }

  // The pause's words and the message over the picture.
  void draw_overlay(SDL_Surface* s) {
    const PictureRect& p = picture.picture();
    words_top = surface_h;
    words_rows = 0;
    if (pausing) {
      const OverlayText big = lay_out_overlay("Paused", kMessageColumns);
      const int scale = std::max(1, p.h / 120);
      draw_words(s, big, scale, p.x + (p.w - big.width * scale) / 2, p.y + (p.h - big.height * scale) / 2);
      const OverlayText small = lay_out_overlay("press a key to go on", kMessageColumns);
      const int small_scale = std::max(1, p.h / 360);
      draw_words(s, small, small_scale, p.x + (p.w - small.width * small_scale) / 2,
                 p.y + (p.h + big.height * scale) / 2 + 12 * small_scale);
    }
    if (!message.empty()) {
      const int scale = std::max(1, p.h / 360);
      const int columns = std::max(8, std::min(kMessageColumns, (p.w - 16 * scale) / (8 * scale)));
      const OverlayText words = lay_out_overlay(message, columns);
      draw_words(s, words, scale, p.x + 8 * scale, p.y + p.h - words.height * scale - 8 * scale);
    }
  }

  bool overlay_shown() const { return pausing || !message.empty(); }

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
    if (overlay_shown()) draw_overlay(s);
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
    if (overlay_shown() && words_rows > words_top) spans.push_back({0, words_top, surface_w, words_rows - words_top});
    const double at = host_clock();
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

  // The picture at `n` (host clock): a changed screen is drawn into the
  // window surface at once, and presented when its tick has come. A window
  // that has been laid out anew or uncovered holds no picture until it is
  // presented, so that is done at once.
  void keep_picture(const Machine& m, double n) {
    if (!message.empty() && n >= message_until) {
      // The message goes: the picture is drawn again without it.
      message.clear();
      layout_dirty = true;
    }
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

  // The window's title: the game's for the machine as it is, or the one
  // told; and whether the game is paused.
  void keep_title(const Machine& m) {
    // The game's title is asked for again when a file has been opened or
    // the screen switched, and a few times a second besides.
    const double now = host_clock();
    if (options.title && (m.reading_opens != titled_opens || m.shown != titled_mode || now >= title_due)) {
      game_title = options.title(m);
      titled_opens = m.reading_opens;
      titled_mode = m.shown;
      title_due = now + kTitleInterval;
    }
    std::string title = !title_override.empty() ? title_override : options.title ? game_title : "Wumple";
    if (pausing) title += " (paused)";
    if (title != shown_title) {
      SDL_SetWindowTitle(window, title.c_str());
      shown_title = std::move(title);
    }
  }

  void say(const std::string& text) {
    message = text;
    message_until = host_clock() + kMessageSeconds;
    layout_dirty = true;
  }

  void toggle_fullscreen() {
    SDL_SetWindowFullscreen(window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    layout_dirty = true;
    need_present = true;
  }

  // The held inputs let go, and their unread repeats taken back.
  void stop_repeats(Machine& m) {
    repeat.stop();
    pad_repeat.stop();
    key_gate.release(m);
    pad_gate.release(m);
  }

  void pause(Machine& m) {
    if (pausing) return;
    stop_repeats(m);
    paused_at = host_clock();
    pausing = true;
    if (speaker) speaker->hold(true);
    layout_dirty = true;
  }

  void resume() {
    if (!pausing) return;
    paused_total = paused_total + (host_clock() - paused_at);
    pausing = false;
    if (speaker) speaker->hold(false);
    layout_dirty = true;
  }

  void set_volume(int v, bool off) {
    volume = std::clamp(v, 0, 100);
    mute = off;
    if (speaker) speaker->set_gain(gain_of(volume, mute));
  }

  void screenshot(const Machine& m) {
    std::error_code ec;
    std::filesystem::create_directories(options.screenshot_folder, ec);
    const std::string name = new_shot_name(options.screenshot_folder);
    if (write_screen_shot(m, name)) {
      say("Screen shot: " + name);
    } else {
      say("No screen shot: cannot write " + name);
      std::fprintf(stderr, "wumple: cannot write the screen shot %s\n", name.c_str());
    }
  }

  // One of the window's own actions.
  void host_action(Machine& m, HostAction action) {
    switch (action) {
      case HostAction::pause:
        if (pausing) {
          resume();
        } else {
          pause(m);
        }
        break;
      case HostAction::volume_down:
        set_volume(volume - kVolumeStep, false);
        say("Volume " + std::to_string(volume) + "%");
        break;
      case HostAction::volume_up:
        set_volume(volume + kVolumeStep, false);
        say("Volume " + std::to_string(volume) + "%");
        break;
      case HostAction::mute:
        set_volume(volume, !mute);
        say(mute ? "Sound off" : "Sound on, volume " + std::to_string(volume) + "%");
        break;
      case HostAction::screenshot:
        screenshot(m);
        break;
      case HostAction::fullscreen:
        toggle_fullscreen();
        break;
      case HostAction::none:
        break;
    }
  }

  // A game key string from a held input: through its gate when repeats
  // are gated.
  void push_repeat(Machine& m, RepeatGate& gate, const std::string& chars) {
    if (options.gate_repeats) {
      gate.offer(m, chars);
    } else {
      push_key_press(m, chars);
    }
  }

  void key_down(Machine& m, const SDL_Keysym& sdl_key) {
    const HostKey key = host_key(sdl_key.sym, sdl_key.mod);
    if (toggles_fullscreen(key)) {
      toggle_fullscreen();
      return;
    }
    if (take_key && take_key(key)) return;
    const Action* bound = options.bindings.key(key);
    if (bound && bound->host != HostAction::none) {
      host_action(m, bound->host);
      return;
    }
    if (pausing) {
      // Any other key goes on, and is not the game's; a shift alone is
      // no key.
      if (key.named != NamedKey::shift) resume();
      return;
    }
    const std::optional<std::string> chars = bound ? std::optional<std::string>(bound->game_key) : game_key(key);
    if (!chars || (bound && chars->empty())) return;
    push_key_press(m, *chars);
    // A new held key: the one before stops repeating.
    if (options.gate_repeats) key_gate.release(m);
    // A shift key alone does not repeat.
    if (!chars->empty()) repeat.press(sdl_key.scancode, key, host_clock());
  }

  void pad_event(Machine& m, const PadEvent& e) {
    const int id = static_cast<int>(e.input);
    if (!e.pressed) {
      if (pad_repeat.next_due() < HUGE_VAL) {
        pad_repeat.release(id);
        if (pad_repeat.next_due() == HUGE_VAL && options.gate_repeats) pad_gate.release(m);
      }
      return;
    }
    const Action* action = options.bindings.pad(e.input);
    if (!action) return;
    if (action->host != HostAction::none) {
      host_action(m, action->host);
      return;
    }
    if (pausing) {
      resume();
      return;
    }
    if (action->game_key.empty()) return;
    push_key_press(m, action->game_key);
    if (options.gate_repeats) pad_gate.release(m);
    pad_repeat_chars = action->game_key;
    pad_repeat.press(id, HostKey{}, host_clock());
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
            if (!fullscreen() && e.window.data1 > 0 && e.window.data2 > 0) {
              windowed_w = e.window.data1;
              windowed_h = e.window.data2;
            }
            layout_dirty = true;
            need_present = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
            need_present = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            stop_repeats(m);
            if (options.pause_on_focus_loss) pause(m);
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
        if (repeat.next_due() < HUGE_VAL) {
          repeat.release(e.key.keysym.scancode);
          if (repeat.next_due() == HUGE_VAL && options.gate_repeats) key_gate.release(m);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A click on a paused window goes on too.
        resume();
        break;
      default:
        if (pads) {
          std::vector<PadEvent> inputs;
          if (pads->handle(e, inputs)) {
            if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
              pad_repeat.stop();
              pad_gate.release(m);
            }
            for (const PadEvent& input : inputs) pad_event(m, input);
          }
        }
        break;
    }
  }

  // The held inputs' next repeats, if due, with the modifiers held now.
  void repeat_inputs(Machine& m) {
    if (pausing) return;
    if (std::optional<HostKey> key = repeat.due(host_clock())) {
      key->mods = key_modifiers(static_cast<Uint16>(SDL_GetModState()));
      const Action* bound = options.bindings.key(*key);
      const std::optional<std::string> chars = bound ? std::optional<std::string>(bound->game_key) : game_key(*key);
      if (chars && !chars->empty()) push_repeat(m, key_gate, *chars);
    }
    if (pad_repeat.due(host_clock())) push_repeat(m, pad_gate, pad_repeat_chars);
  }

  // When events were last read.
  double events_read_at = -1;

  // Everything that happened since the last look: signals, events, the
  // held inputs' repeats; then the picture and the title.
  void service(Machine& m) {
    if (QuitSignals::raised()) throw QuitRequest{0};
    const double now = host_clock();
    if (!options.frugal || now - events_read_at >= kEventLookInterval) {
      events_read_at = now;
      SDL_Event e;
      while (SDL_PollEvent(&e)) handle(m, e);
    }
    repeat_inputs(m);
    keep_picture(m, host_clock());
    keep_title(m);
  }

  // The next moment on the host's clock at which something of the host's
  // own is due: a repeat, a present, a message going.
  double next_due() const {
    double due = std::min({repeat.next_due(), pad_repeat.next_due(), schedule.next_due()});
    if (!message.empty() && message_until < HUGE_VAL) due = std::min(due, message_until);
    return due;
  }
};

SdlHost::SdlHost() : SdlHost(SdlHostOptions{}) {}

SdlHost::SdlHost(SdlHostOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.options = std::move(options);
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
  impl.counter_start = SDL_GetPerformanceCounter();
  impl.counter_frequency = static_cast<double>(SDL_GetPerformanceFrequency());
#ifdef __linux__
  // Wake-ups as asked for, not up to 50 microseconds later: the presents
  // and the pace of the polls keep to their moments.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif

  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  WindowSize size = default_window_size(usable.w, usable.h);
  if (const auto& asked = impl.options.window_size) {
    // The size asked for, when the desktop has room for it.
    if (usable.w <= 0 || (asked->first <= usable.w && asked->second <= usable.h)) size = {asked->first, asked->second};
  }
  impl.windowed_w = size.w;
  impl.windowed_h = size.h;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (impl.options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl.window = SDL_CreateWindow("Wumple", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (!impl.window) fail(SDL_GetError());
  impl.shown_title = "Wumple";
  SDL_SetWindowMinimumSize(impl.window, 160, 120);
  if (impl.options.icon_size > 0 &&
      impl.options.icon_rgba.size() == static_cast<std::size_t>(impl.options.icon_size) * impl.options.icon_size * 4) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(impl.options.icon_rgba.data(), impl.options.icon_size,
                                                           impl.options.icon_size, 32, impl.options.icon_size * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      SDL_SetWindowIcon(impl.window, icon);
      SDL_FreeSurface(icon);
    }
  }
  // Keys come from key events alone, one press one key.
  SDL_StopTextInput();

  if (const char* log = std::getenv("WUMPLE_PRESENT_LOG"); log && *log && !impl.present_log.open(log, impl.host_clock())) {
    std::fprintf(stderr, "wumple: cannot write the present log %s\n", log);
  }
  impl.forced_refresh_hz = refresh_override(std::getenv("WUMPLE_REFRESH_HZ"));
  impl.read_refresh();

  if (impl.options.gamepads && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) impl.pads.emplace();
  impl.speaker.emplace([impl = impl_.get()] { return impl->machine_clock(); }, impl.options.frugal);
  impl.set_volume(impl.options.volume, impl.options.mute);
}

SdlHost::~SdlHost() {
  impl_->speaker.reset();
  impl_->pads.reset();
  SDL_DestroyWindow(impl_->window);
  SDL_Quit();
  impl_->signals.restore();
}

double SdlHost::now() { return impl_->machine_clock(); }

bool SdlHost::has_audio() const { return impl_->speaker && impl_->speaker->playing(); }

bool SdlHost::paused() const { return impl_->pausing; }

void SdlHost::keyboard_call(Machine& m) {
  Impl& impl = *impl_;
  const bool quiet = m.keys.empty() && m.screen_version == impl.polled_version && m.shown == impl.polled_mode &&
                     m.presses == impl.polled_presses;
  impl.quiet_polls = quiet ? impl.quiet_polls + 1 : 0;
  impl.polled_version = m.screen_version;
  impl.polled_mode = m.shown;
  impl.polled_presses = m.presses;
}

void SdlHost::wait_until(Machine& m, double t, bool wake_on_key) {
  Impl& impl = *impl_;
  const std::uint64_t presses = m.presses;
  // A poll of a game that only waits for its keyboard sleeps until
  // something happens: an event, a key, or the host's own next moment.
  bool idle = impl.options.frugal && !wake_on_key && impl.quiet_polls >= kQuietPollsBeforeSleeping;
  for (;;) {
    impl.service(m);
    if (wake_on_key && m.presses != presses) return;
    if (idle && m.presses != presses) idle = false;
    const double n = impl.machine_clock();
    if (!impl.pausing && !idle && n >= t) return;
    // The moment to wake, on the host's clock: the host's own next moment,
    // or the end of the game's wait.
    const double host_now = impl.host_clock();
    double until = impl.next_due();
    bool games_moment = false;
    if (!impl.pausing && !idle && host_now + (t - n) <= until) {
      until = host_now + (t - n);
      games_moment = true;
    }
    const double wait = until - host_now;
    const bool sleepy = impl.pausing || idle;
    if (wake_on_key || sleepy || wait > kLongestSleepMs / 1000.0) {
      // A key or an event may end this wait: sleep in the event queue, to
      // a millisecond short of the moment at most.
      int longest = sleepy ? kLongestIdleSleepMs : kLongestSleepMs;
      if (impl.pads && impl.pads->any()) longest = std::min(longest, kPadSleepMs);
      const double ms_left = std::isfinite(wait) ? std::floor((wait - 0.001) * 1000.0) : longest;
      const int ms = static_cast<int>(std::min(ms_left, static_cast<double>(longest)));
      SDL_Event e;
      if (ms >= 1) {
        if (SDL_WaitEventTimeout(&e, ms)) {
          impl.handle(m, e);
          // Something happened: an idle poll is over.
          idle = false;
        }
        continue;
      }
    }
    // A short wait (the pace of the polls, drawing being paid for, the next
    // present) is one sleep to the moment; events keep until it is over.
    // The game's own moments are kept to the microsecond; a frugal window
    // wakes for its own (a present, a repeat) when the system wakes it.
    if (games_moment || !impl.options.frugal) {
      impl.sleeper.sleep_until(until);
    } else {
      impl.sleeper.nap_until(until);
    }
  }
}

void SdlHost::speaker(const SpeakerEntry& entry) {
  if (impl_->speaker) impl_->speaker->add(entry);
}

void SdlHost::speaker_silence(double at) {
  if (impl_->speaker) impl_->speaker->silence(at);
}

void SdlHost::idle(Machine& m) { impl_->service(m); }

void SdlHost::take_keys(std::function<bool(const HostKey&)> take) { impl_->take_key = std::move(take); }

void SdlHost::failure_wait(Machine& m) {
  impl_->need_present = true;
  impl_->resume();
  wait_until(m, HUGE_VAL, true);
}

void SdlHost::tell(const std::string& message, double seconds, const std::string& title) {
  Impl& impl = *impl_;
  impl.message = message;
  impl.message_until = seconds > 0 ? impl.host_clock() + seconds : HUGE_VAL;
  impl.layout_dirty = true;
  if (!title.empty()) impl.title_override = title;
}

WindowState SdlHost::window_state() const {
  const Impl& impl = *impl_;
  return {impl.fullscreen(), impl.windowed_w, impl.windowed_h, impl.volume, impl.mute};
}

}  // namespace wumple
