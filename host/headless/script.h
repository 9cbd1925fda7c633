// Scripts for the headless host: one step a line (key, polls, wait, shot,
// quit), run against the game's keyboard calls and virtual clock.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"

namespace wumple {

struct ScriptStep {
  enum Kind { key, polls, wait, shot, quit } kind;
  std::string text;   // the key's characters, or the shot's file name
  double amount = 0;  // polls count or seconds
  int line = 0;
};

// A script that cannot be read, or a step that cannot be carried out.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a script; throws ScriptError naming the line at fault.
std::vector<ScriptStep> parse_script(const std::string& text);

// Drives a HeadlessHost from a script. start() runs the steps before the
// first polls or wait; the rest run from the host's hooks. The end of the
// script is a quit.
class ScriptRunner {
 public:
  ScriptRunner(HeadlessHost& host, std::vector<ScriptStep> steps);
  void start(Machine& m);

 private:
  void run(Machine& m);
  HeadlessHost& host_;
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  long long polls_left_ = 0;
};

}  // namespace wumple
