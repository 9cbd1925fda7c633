// The headless host: a virtual clock that only moves when the game waits,
// keys from a script, screen dumps and a record of everything the speaker
// sounded. Never sleeps; the same time model as the window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/common/sound/sound_log.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace wumple {

class HeadlessHost : public Host {
 public:
  double now() override { return clock_; }
  void wait_until(Machine& m, double t, bool wake_on_key) override;
  void keyboard_call(Machine& m) override;
  void speaker(const SpeakerEntry& entry) override;
  void speaker_silence(double at) override;

  // Called at every keyboard call and whenever a waiting point is reached;
  // the hook may push keys (push_key_press), take shots or throw
  // QuitRequest. `next_wake` is when the hook wants to be called again
  // regardless of keyboard calls (infinity: only at keyboard calls).
  std::function<void(Machine&)> on_keyboard_call;
  static constexpr double kNever = 1e300;
  double next_wake = kNever;
  std::function<void(Machine&)> on_wake;

  // What the speaker sounded, in order; silences cut notes short.
  const std::vector<SpeakerEntry>& sound() const { return sound_.entries(); }
  const SoundLog& sound_log() const { return sound_; }
  // Number of keyboard calls (poll_key and wait_key) so far.
  long long keyboard_calls() const { return keyboard_calls_; }

  // The clock moves on by `seconds` at once (a script's `clock` step).
  void advance_clock(double seconds) { clock_ = clock_ + seconds; }

  // Thrown from a wait that can never end: no time limit, and nothing will
  // ever come from the script.
  struct Stuck {};

 private:
  double clock_ = 0;
  long long keyboard_calls_ = 0;
  SoundLog sound_;
};

}  // namespace wumple
