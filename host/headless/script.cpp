// Running scripts on the headless host.
#include "host/headless/script.h"

#include "host/capture/screen_image.h"

namespace wumple {

HeadlessScript::HeadlessScript(HeadlessHost& host, std::vector<ScriptStep> steps)
    : host_(host), runner_(*this, std::move(steps)) {
  host_.on_keyboard_call = [this](Machine& m) { runner_.keyboard_call(m); };
  host_.on_wake = [this](Machine& m) { runner_.wake(m); };
}

void HeadlessScript::take_shot(Machine& m, const ScriptStep& step) {
  if (!write_screen_shot(m, step.text))
    throw ScriptError("line " + std::to_string(step.line) + ": cannot write " + step.text);
}

}  // namespace wumple
