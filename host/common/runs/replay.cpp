// The replay of a recording before the player takes over: its steps go to
// the game and, as each is done, into the run's own recording.
#include "host/common/runs/replay.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace wumple {

namespace {

std::vector<ScriptStep> steps_to_replay(const Script& script) {
  std::vector<ScriptStep> steps;
  for (const ScriptStep& s : script.steps)
    if (s.kind != ScriptStep::shot) steps.push_back(s);
  return steps;
}

}  // namespace

Replay::Replay(const Script& script, double& clock, RecordingWriter& writer)
    : clock_(clock), writer_(writer), runner_(static_cast<ScriptHost&>(*this), steps_to_replay(script)) {}

void Replay::start(Machine& m) {
  if (!over_) runner_.start(m);
}

void Replay::keyboard_call(Machine& m, long long calls) {
  calls_ = calls;
  if (!over_) runner_.keyboard_call(m);
}

void Replay::wake(Machine& m) {
  clock_ = std::max(clock_, wake_);
  wake_ = kNever;
  if (!over_) runner_.wake(m);
}

void Replay::step_started(const ScriptStep& step) {
  finish_step_under_way();
  switch (step.kind) {
    case ScriptStep::key:
    case ScriptStep::clock:
    case ScriptStep::withdraw:
      writer_.step(step);
      break;
    case ScriptStep::polls:
      if (step.amount > 0) step_under_way_ = step;
      break;
    case ScriptStep::wait:
      step_under_way_ = step;
      break;
    case ScriptStep::shot:
    case ScriptStep::quit:
      break;
  }
}

void Replay::finish_step_under_way() {
  // Written once it is done, so that the recording always stands where the
  // game is.
  if (!step_under_way_) return;
  writer_.step(*step_under_way_);
  const bool at_call = step_under_way_->kind == ScriptStep::polls;
  writer_.stand_at({calls_, clock_, at_call});
  step_under_way_.reset();
}

void Replay::advance_clock(double seconds) {
  clock_ = clock_ + seconds;
  RecordingWriter::Place p = writer_.place();
  p.moment = clock_;
  writer_.stand_at(p);
  if (on_clock_step) on_clock_step();
}

void Replay::script_ended(Machine&, const ScriptStep*) {
  finish_step_under_way();
  wake_ = kNever;
  over_ = true;
}

}  // namespace wumple
