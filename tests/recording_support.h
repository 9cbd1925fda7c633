// Helpers for the tests of recordings: a live host with a clock like a real
// one (every wait ends a little late, now and then the program is held up
// for a while, an outside command takes time) and a player who presses keys
// as a script says, on that clock; the game run on it through the recorder;
// and the same game replayed from the recording on the headless host. Both
// keep a fingerprint of the shown screen at every keyboard call.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/runs/recorder.h"
#include "host/common/runs/script.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "level/game_state.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/services.h"
#include "shell/game.h"

namespace wumple {

// Whether timings are checked: not in the sanitizer's build, which runs the
// game several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kTimed = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kTimed = false;
#else
constexpr bool kTimed = true;
#endif
#else
constexpr bool kTimed = true;
#endif

// A fingerprint of what the machine shows: which screen, and its pixels.
inline std::uint64_t screen_print(const Machine& m) {
  const Screen& s = m.shown == ScreenMode::text ? m.text_screen : m.play_screen;
  std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(m.shown);
  for (std::uint8_t p : s.pixels) h = (h ^ p) * 1099511628211ull;
  return h;
}

// A live host whose clock behaves like a real one: each wait ends late by
// up to `jitter` seconds; every `stall_every`th wait the program is held up
// for `stall` seconds more; an outside command takes `command_time`. A
// player presses keys as `steps` say, counted on this host's own keyboard
// calls and clock.
class JitteryHost : public Host, private ScriptHost {
 public:
  struct Feel {
    double jitter = 0.002;
    int stall_every = 97;
    double stall = 0.3;
    double command_time = 0.08;
    unsigned seed = 1;
  };
  JitteryHost(std::vector<ScriptStep> steps, Feel feel)
      : feel_(feel), random_(feel.seed), runner_(static_cast<ScriptHost&>(*this), std::move(steps)) {}

  void start(Machine& m) { runner_.start(m); }

  // Called at every keyboard call before the player acts.
  std::function<void(Machine&)> on_keyboard_call;

  double now() override { return clock_; }
  void wait_until(Machine& m, double t, bool wake_on_key) override {
    const std::uint64_t presses = m.presses;
    for (;;) {
      if (wake_on_key && m.presses != presses) return;
      if (wake_ < kNever && wake_ <= t) {
        clock_ = std::max(clock_, wake_) + late();
        wake_ = kNever;
        runner_.wake(m);
        continue;
      }
      if (t >= kNever) throw HeadlessHost::Stuck{};
      clock_ = std::max(clock_, t) + late();
      if (feel_.stall_every > 0 && ++waits_ % feel_.stall_every == 0) clock_ += feel_.stall;
      return;
    }
  }
  void keyboard_call(Machine& m) override {
    if (on_keyboard_call) on_keyboard_call(m);
    runner_.keyboard_call(m);
  }
  void speaker(const SpeakerEntry&) override {}
  void speaker_silence(double) override {}
  void idle(Machine&) override { clock_ += feel_.command_time; }

 private:
  static constexpr double kNever = 1e300;
  double late() { return std::uniform_real_distribution<double>(0, feel_.jitter)(random_); }
  double script_now() override { return clock_; }
  void wake_at(double t) override { wake_ = t; }
  void advance_clock(double seconds) override { clock_ += seconds; }
  void take_shot(Machine&, const ScriptStep&) override {}

  Feel feel_;
  std::mt19937 random_;
  ScriptRunner runner_;
  double clock_ = 0;
  double wake_ = kNever;
  long long waits_ = 0;
};

// What a run did: the shown screen at every keyboard call, the sound, how
// it ended, and the screens and files at its end.
struct RunResult {
  std::vector<std::uint64_t> screens;
  std::vector<SpeakerEntry> sound;
  int status = -1;
  std::string failure;
  Machine machine;
  GameState game;
  double clock = 0;
};

inline std::string sound_text(const std::vector<SpeakerEntry>& sound) {
  std::ostringstream out;
  char line[96];
  for (const SpeakerEntry& e : sound) {
    std::snprintf(line, sizeof line, "%.6f %d %.6f\n", e.start, e.frequency, e.length);
    out << line;
  }
  return out.str();
}

// Runs the game in the current directory to its end and says how it ended.
template <typename Host>
void run_to_end(Machine& m, GameState& g, Host& host, RunResult& r) {
  try {
    run_game(m, g);
    r.status = 0;
  } catch (const QuitRequest& q) {
    r.status = q.status;
  } catch (const PlatformFailure& e) {
    r.status = 1;
    r.failure = e.what();
    try {
      report_failure(m, e.what());
    } catch (const QuitRequest&) {
    }
  }
  close_files(m);
  host.speaker_silence(host.now());
}

// The game played by `player` on a jittery live host through the recorder,
// recording into `recording_path`.
inline RunResult run_recorded(const std::vector<ScriptStep>& player, const std::string& recording_path,
                              JitteryHost::Feel feel = {}, double start_clock = 9 * 3600 + 59 * 60 + 58.5,
                              const std::function<void(Machine&, const GameState&, Recorder&, JitteryHost&)>& at_call = {}) {
  RunResult r;
  JitteryHost live(player, feel);
  Recorder recorder(live, start_clock);
  std::string why;
  if (!recording_path.empty() && !recorder.record_to(recording_path, why)) throw std::runtime_error(why);
  init_machine(r.machine, recorder, start_clock);
  live.on_keyboard_call = [&](Machine& mm) {
    r.screens.push_back(screen_print(mm));
    if (at_call) at_call(mm, r.game, recorder, live);
  };
  recorder.begin(r.machine);
  live.start(r.machine);
  run_to_end(r.machine, r.game, recorder, r);
  recorder.finish();
  r.sound = recorder.sound().entries();
  r.clock = recorder.now();
  return r;
}

// The game on a live host that plays `player`, resumed from `recording`
// (replayed on the virtual clock first); `at_live` is told the moment the
// player takes over.
inline RunResult run_resumed(const std::string& recording, const std::vector<ScriptStep>& player,
                             const std::string& recording_path, const std::function<void(Machine&, const GameState&)>& at_live,
                             JitteryHost::Feel feel = {0.002, 0, 0, 0, 3}) {
  RunResult r;
  const Script script = read_script(recording);
  JitteryHost live(player, feel);
  Recorder recorder(live, script.start_clock);
  std::string why;
  if (!recording_path.empty() && !recorder.record_to(recording_path, why)) throw std::runtime_error(why);
  recorder.replay_first(script, Recorder::Pace::virtual_clock);
  init_machine(r.machine, recorder, script.start_clock);
  // As the window does: the run file holds the whole game once the player takes over.
  recorder.on_live = [&](Machine& mm) {
    recorder.keep_now();
    at_live(mm, r.game);
  };
  live.on_keyboard_call = [&r](Machine& mm) { r.screens.push_back(screen_print(mm)); };
  recorder.begin(r.machine);
  live.start(r.machine);
  run_to_end(r.machine, r.game, recorder, r);
  recorder.finish();
  r.sound = recorder.sound().entries();
  r.clock = recorder.now();
  return r;
}

// The recording played on the headless host, as wumple-headless plays it.
inline RunResult run_replayed(const std::string& recording_text) {
  RunResult r;
  const Script script = read_script(recording_text);
  HeadlessHost host;
  init_machine(r.machine, host, script.start_clock);
  HeadlessScript runner(host, script.steps);
  auto player = host.on_keyboard_call;
  host.on_keyboard_call = [&r, player](Machine& mm) {
    r.screens.push_back(screen_print(mm));
    player(mm);
  };
  try {
    runner.start(r.machine);
  } catch (const QuitRequest& q) {
    r.status = q.status;
    return r;
  }
  run_to_end(r.machine, r.game, host, r);
  r.sound = host.sound();
  r.clock = host.now();
  return r;
}

// The steps of a script file of the tests' folder, or of `text`.
inline std::vector<ScriptStep> steps_of(const std::string& text) { return parse_script(text); }

}  // namespace wumple
