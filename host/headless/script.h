// Scripts on the headless host: the steps of a script (host/common/script.h)
// carried out against the game's keyboard calls and the virtual clock,
// shots written as files.
#pragma once

#include <vector>

#include "host/common/script.h"
#include "host/headless/headless_host.h"

namespace wumple {

// Drives a HeadlessHost from a script. start() runs the steps before the
// first polls or wait; the rest run from the host's hooks. The end of the
// script is a quit.
class HeadlessScript : public ScriptHost {
 public:
  HeadlessScript(HeadlessHost& host, std::vector<ScriptStep> steps);
  void start(Machine& m) { runner_.start(m); }

  double script_now() override { return host_.now(); }
  void wake_at(double t) override { host_.next_wake = t; }
  void advance_clock(double seconds) override { host_.advance_clock(seconds); }
  void take_shot(Machine& m, const ScriptStep& step) override;

 private:
  HeadlessHost& host_;
  ScriptRunner runner_;
};

}  // namespace wumple
