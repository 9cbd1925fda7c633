// Running scripts on the headless host.
#include "host/headless/script.h"

#include <iostream>

#include "host/capture/screen_image.h"
#include "platform/machine.h"

namespace wumple {

// Runs a game under a script and turns the way it ended into an exit status. The constructor
// points the host's two hooks at the runner, so keyboard calls and due wakes hand control to the
// script. The hooks keep `this`, so this object must stay in place and alive while the host can
// call them.
HeadlessScript::HeadlessScript(HeadlessHost& host, std::vector<ScriptStep> steps)
    : host_(host), runner_(*this, std::move(steps)) {
  host_.on_keyboard_call = [this](Machine& m) { runner_.keyboard_call(m); };
  host_.on_wake = [this](Machine& m) { runner_.wake(m); };
}

void HeadlessScript::take_shot(Machine& m, const ScriptStep& step) {
  // Thrown inside a host hook, this unwinds through the game to run_scripted, which returns 2.
  if (!write_screen_shot(m, step.text))
    throw ScriptError("line " + std::to_string(step.line) + ": cannot write " + step.text);
}

int run_scripted(Machine& m, HeadlessScript& runner, const std::function<void()>& game, const std::string& program,
                 const std::string& script) {
  try {
    runner.start(m);
    game();
  } catch (const QuitRequest& q) {
    return q.status;
  } catch (const PlatformFailure& e) {
    // Handlers of the outer try do not catch what this one throws, so a quit during the message
    // would otherwise escape.
    try {
      report_failure(m, e.what());
    } catch (...) {
      // The script ended while the message was being printed.
    }
    return 1;
  } catch (const HeadlessHost::Stuck&) {
    std::cerr << program << ": the game waits for a key that the script never gives\n";
    return 2;
  } catch (const ScriptError& e) {
    std::cerr << program << ": " << script << ": " << e.what() << '\n';
    return 2;
  }
  return 0;
}

}  // namespace wumple
