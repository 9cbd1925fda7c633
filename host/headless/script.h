// Scripts on the headless host: the steps of a script (host/common/runs/script.h)
// carried out against the game's keyboard calls and the virtual clock,
// shots written as files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/common/runs/script.h"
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

// Runs `game` (the whole game on `m`) under `runner`, started here, and
// returns the program's exit status as a scripted run ends: the status of a
// quit (the script's end is one); 1 after a failure of the platform, whose
// message goes on the current screen; 2 when the game waits for a key the
// script never gives, or a step of `script` cannot be carried out, said on
// stderr after the program's name.
int run_scripted(Machine& m, HeadlessScript& runner, const std::function<void()>& game, const std::string& program,
                 const std::string& script);

}  // namespace wumple
