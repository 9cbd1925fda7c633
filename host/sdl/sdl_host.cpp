// The windowed host: the SDL glue around the pieces every host shares. The
// window shows the picture (host/sdl/sdl_window.h); key events become
// shared host keys (host/sdl/sdl_keys.h) and gamepad events pad inputs
// (host/sdl/sdl_pad.h), which the bindings turn into the game's key strings
// or the window's own actions, with the typematic repeat; the speaker plays
// through the audio device (host/sdl/sdl_audio.h). Here: reading the
// events, the waits of the game, and the window's own actions.
//
// Pausing stops the machine's clock (host/common/clock/pause_clock.h), so that
// every wait of the game stands still. The picture is drawn dimmed and the
// host's words go over it in the window's surface; the game's screens are
// never touched.
//
// WUMPLE_AUDIO_LOG=FILE logs the audio device (host/sdl/sdl_audio.h);
// WUMPLE_PRESENT_LOG and WUMPLE_REFRESH_HZ are the window's
// (host/sdl/sdl_window.h).
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/capture/screen_image.h"
#include "host/common/picture/overlay.h"
#include "host/common/clock/pause_clock.h"
#include "host/common/clock/quiet_polls.h"
#include "host/common/input/window_inputs.h"
#include "host/common/picture/screen_shots.h"
#include "host/common/clock/sleeper.h"
#include "host/common/sound/volume.h"
#include "host/common/picture/window_title.h"
#include "host/common/settings/assists.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_pad.h"
#include "host/sdl/sdl_window.h"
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
// With a gamepad open SDL reads it only when asked: waits are cut to this.
constexpr int kPadSleepMs = 16;
// A frugal window reads its events no more often than this: the turns of
// one wait, and the waits that follow one another at once, share a look.
constexpr double kEventLookInterval = 0.012;
// The longest a game's moment is put off to a refresh tick (a period at
// 60 Hz). It is put off only while the audio device is closed: a note the
// frame starts then begins the speaker's timeline SdlSpeaker::kAudioLead
// behind the clock, so, though told up to this long after its moment, it
// sounds whole. (With the device open the timeline runs on, up to a buffer
// less behind, and such a note would lose its start.)
constexpr double kLongestPutOff = 0.017;
static_assert(kLongestPutOff < SdlSpeaker::kAudioLead);
// How long the host's short messages stay.
constexpr double kMessageSeconds = 1.5;

}  // namespace

struct SdlHost::Impl {
  explicit Impl(SdlHostOptions o) : options(std::move(o)), title(options.title) {}
  SdlHostOptions options;
  Uint64 counter_start = 0;
  double counter_frequency = 1;
  SdlWindow window;
  std::optional<SdlSpeaker> speaker;
  std::optional<SdlPads> pads;

  // SIGINT and SIGTERM are ours from the start: they end the game as a
  // closed window does.
  QuitSignals signals;

  // Short sleeps on time, on the host's own clock.
  Sleeper sleeper{[this] { return host_clock(); }};

  // The keys and pad inputs: the game's keys, with the typematic repeat,
  // and the window's own actions.
  WindowInputs inputs{options.bindings,
                      options.gate_repeats,
                      {[this] { return clock.paused(); }, [this] { resume(); },
                       [this](Machine& m, HostAction a) { host_action(m, a); }},
                      options.repeat_timing};

  // The machine's clock, standing still while paused (read by the audio
  // thread too); the game's polls of an empty keyboard.
  PauseClock clock;
  QuietPolls polls;

  // The host's message over the picture, the window's title, the volume.
  HostMessage message;
  WindowTitle title;
  Volume volume;
  // Who hears of a speed the player stepped to.
  std::function<void(int)> speed_told;

  // The host's own clock, in seconds since it started.
  double host_clock() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - counter_start) / counter_frequency;
  }
  double machine_clock() const { return clock.machine_time(host_clock()); }

  void say(const std::string& text) {
    message.say(text, host_clock() + kMessageSeconds);
    window.redraw();
  }

  void pause(Machine& m) {
    if (clock.paused()) return;
    inputs.stop(m);
    clock.pause(host_clock());
    if (speaker) speaker->hold(true);
    window.redraw();
  }

  void resume() {
    if (!clock.resume(host_clock())) return;
    if (speaker) speaker->hold(false);
    window.redraw();
  }

  // The game's speed in per cent: the machine's clock, and the speaker's
  // timeline with it, run at that fraction of real time from now on.
  void set_speed(int speed) {
    options.speed = speed;
    clock.set_pace(host_clock(), speed / 100.0);
    if (speaker) speaker->set_pace(speed / 100.0);
    title.note(assists_in_title(options.speed, options.palette));
  }

  // The screen shown now, in the colours the player sees, named for them
  // when they are not the game's own.
  std::string screen_shot(const Machine& m) {
    const std::vector<Rgb> colours = shown_colours(m.shown == ScreenMode::text ? m.text_screen : m.play_screen,
                                                   options.palette);
    const std::string kind = options.palette == ColourPalette::classic ? "" : palette_name(options.palette);
    return take_screen_shot(
        options.screenshot_folder,
        [&](const std::string& path) {
          Screen shown = m.shown == ScreenMode::text ? m.text_screen : m.play_screen;
          shown.palette = colours.data();
          return write_screen_image(shown, path);
        },
        kind);
  }

  void set_volume(Volume v) {
    volume = v;
    if (speaker) speaker->set_gain(volume.gain());
  }

  // One of the window's own actions.
  void host_action(Machine& m, HostAction action) {
    switch (action) {
      case HostAction::pause:
        if (clock.paused()) {
          resume();
        } else {
          pause(m);
        }
        break;
      case HostAction::volume_down:
      case HostAction::volume_up:
      case HostAction::mute: {
        Volume v = volume;
        const std::string words = v.act(action);
        set_volume(v);
        say(words);
        break;
      }
      case HostAction::screenshot:
        say(screen_shot(m));
        break;
      case HostAction::speed:
        set_speed(next_speed(options.speed));
        if (speed_told) speed_told(options.speed);
        say(options.speed == kFullSpeed ? "Full speed" : "Speed " + std::to_string(options.speed) + "%");
        break;
      case HostAction::fullscreen:
        window.toggle_fullscreen();
        break;
      case HostAction::none:
        break;
    }
  }

  void handle(Machine& m, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw QuitRequest{0};
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw QuitRequest{0};
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          inputs.stop(m);
          if (options.pause_on_focus_loss) pause(m);
        }
        window.window_event(e.window);
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat) inputs.key_down(m, host_key(e.key.keysym.sym, e.key.keysym.mod), e.key.keysym.scancode, host_clock());
        break;
      case SDL_KEYUP:
        inputs.key_up(m, e.key.keysym.scancode);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A click on a paused window goes on too.
        resume();
        break;
      default:
        if (pads) {
          std::vector<PadEvent> events;
          if (pads->handle(e, events)) {
            if (e.type == SDL_CONTROLLERDEVICEREMOVED) inputs.pad_gone(m);
            for (const PadEvent& input : events) inputs.pad(m, input.input, input.pressed, host_clock());
          }
        }
        break;
    }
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
    inputs.repeat(m, host_clock(), key_modifiers(static_cast<Uint16>(SDL_GetModState())));
    const double n = host_clock();
    // A message that goes leaves the picture drawn again without it.
    if (message.expire(n)) window.redraw();
    window.keep_picture(m, n, clock.paused(), message.text());
    if (std::optional<std::string> shown = title.update(m, host_clock(), clock.paused())) window.set_title(*shown);
  }

  // The next moment on the host's clock at which something of the host's
  // own is due: a repeat, a present, a message going.
  double next_due() const {
    return std::min({inputs.next_due(), window.next_due(), message.next_due()});
  }
};

SdlHost::SdlHost() : SdlHost(SdlHostOptions{}) {}

SdlHost::SdlHost(SdlHostOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& impl = *impl_;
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

  if (!impl.window.open(impl.options, [impl = impl_.get()] { return impl->host_clock(); })) fail(SDL_GetError());
  // Keys come from key events alone, one press one key.
  SDL_StopTextInput();

  if (impl.options.gamepads && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) impl.pads.emplace();
  impl.speaker.emplace([impl = impl_.get()] { return impl->machine_clock(); }, impl.options.frugal);
  impl.set_volume(Volume(impl.options.volume, impl.options.mute));
  impl.set_speed(impl.options.speed);
}

SdlHost::~SdlHost() {
  impl_->speaker.reset();
  impl_->pads.reset();
  impl_->window.close();
  SDL_Quit();
  impl_->signals.restore();
}

double SdlHost::now() { return impl_->machine_clock(); }

bool SdlHost::has_audio() const { return impl_->speaker && impl_->speaker->playing(); }

bool SdlHost::paused() const { return impl_->clock.paused(); }

void SdlHost::keyboard_call(Machine& m) { impl_->polls.poll(m); }

void SdlHost::wait_until(Machine& m, double t, bool wake_on_key) {
  Impl& impl = *impl_;
  const std::uint64_t presses = m.presses;
  // A poll of a game that only waits for its keyboard sleeps until
  // something happens: an event, a key, or the host's own next moment.
  bool idle = impl.options.frugal && !wake_on_key && impl.polls.idle();
  for (;;) {
    impl.service(m);
    if (wake_on_key && m.presses != presses) return;
    if (idle && m.presses != presses) idle = false;
    const double n = impl.machine_clock();
    const bool pausing = impl.clock.paused();
    if (!pausing && !idle && n >= t) return;
    // The moment to wake, on the host's clock: the host's own next moment,
    // or the end of the game's wait.
    const double host_now = impl.host_clock();
    double until = impl.next_due();
    bool games_moment = false;
    double moment = host_now + impl.clock.host_seconds_until(t, host_now);
    if (impl.options.moments_on_ticks && (!impl.speaker || impl.speaker->closed())) {
      moment = impl.window.on_tick(moment, kLongestPutOff);
    }
    if (!pausing && !idle && moment <= until) {
      until = moment;
      games_moment = true;
    }
    const double wait = until - host_now;
    const bool sleepy = pausing || idle;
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

void SdlHost::take_keys(std::function<bool(const HostKey&)> take) { impl_->inputs.take_keys(std::move(take)); }

void SdlHost::on_speed(std::function<void(int)> told) { impl_->speed_told = std::move(told); }

void SdlHost::failure_wait(Machine& m) {
  impl_->window.present_all();
  impl_->resume();
  wait_until(m, HUGE_VAL, true);
}

void SdlHost::taken_over(const Machine& m) { impl_->window.taken_over(m); }

void SdlHost::tell(const std::string& message, double seconds, const std::string& title) {
  Impl& impl = *impl_;
  impl.message.say(message, seconds > 0 ? impl.host_clock() + seconds : HUGE_VAL);
  impl.window.redraw();
  impl.title.tell(title);
}

WindowState SdlHost::window_state() const {
  const Impl& impl = *impl_;
  return {impl.window.fullscreen(), impl.window.windowed_w(), impl.window.windowed_h(), impl.volume.level(),
          impl.volume.muted(), impl.options.speed};
}

}  // namespace wumple
