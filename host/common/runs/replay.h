// The replay a recorder drives: it hands a recording's keys and clock steps
// to the game at the game's keyboard calls and waits, writes each step into
// the recording of the run as it is done (so that the run's recording
// always stands where the game is), and says when it has run out, for the
// player to take over.
#pragma once

#include <functional>
#include <optional>

#include "host/common/runs/recording_writer.h"
#include "host/common/runs/script.h"
#include "platform/machine.h"

namespace wumple {

class Replay : private ScriptHost {
 public:
  // No moment to go on at: the replay goes on at a keyboard call, or not
  // at all.
  static constexpr double kNever = 1e300;

  // Replays `script` (its steps that write files left out) on the
  // machine's clock `clock`, writing what it does into `writer`. Both
  // outlive the replay.
  Replay(const Script& script, double& clock, RecordingWriter& writer);
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  // The program starts: the steps before the first keyboard call run.
  void start(Machine& m);
  // The game makes its keyboard call number `calls` (counted from 1),
  // before it looks at the keyboard.
  void keyboard_call(Machine& m, long long calls);
  // The moment the replay wants to go on at, or kNever.
  double wake_moment() const { return wake_; }
  // Machine time has reached wake_moment(): the clock stands there and the
  // steps after it run.
  void wake(Machine& m);
  // The recording has run out (or reached its `quit`): the player has the
  // game from here.
  bool over() const { return over_; }

  // Told after a clock step has moved the machine's clock on.
  std::function<void()> on_clock_step;

 private:
  double script_now() override { return clock_; }
  void wake_at(double t) override { wake_ = t; }
  void advance_clock(double seconds) override;
  void take_shot(Machine&, const ScriptStep&) override {}
  void script_ended(Machine& m, const ScriptStep* quit) override;
  void step_started(const ScriptStep& step) override;
  void finish_step_under_way();

  double& clock_;
  RecordingWriter& writer_;
  ScriptRunner runner_;
  long long calls_ = 0;
  double wake_ = kNever;
  bool over_ = false;
  // A polls or wait step is written once it is done.
  std::optional<ScriptStep> step_under_way_;
};

}  // namespace wumple
