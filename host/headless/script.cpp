// Reading and running headless scripts.
#include "host/headless/script.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "host/capture/screen_image.h"
#include "platform/key_names.h"

namespace wumple {

namespace {

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

double number(const std::string& word, int line, bool whole) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0' || !(v >= 0) || v > 1e9 || (whole && v != static_cast<long long>(v)))
    throw ScriptError("line " + std::to_string(line) + ": not a " + (whole ? "count" : "number of seconds") + ": '" + word + "'");
  return v;
}

}  // namespace

std::vector<ScriptStep> parse_script(const std::string& text) {
  std::vector<ScriptStep> steps;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    const std::string body = trim(raw.substr(0, raw.find('#')));
    if (body.empty()) continue;
    const size_t space = body.find(' ');
    const std::string verb = body.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : trim(body.substr(space + 1));
    ScriptStep step{ScriptStep::quit, "", 0, line};
    if (verb == "key") {
      step.kind = ScriptStep::key;
      const std::optional<std::string> chars = key_named(arg);
      if (!chars) throw ScriptError("line " + std::to_string(line) + ": unknown key '" + arg + "'");
      step.text = *chars;
    } else if (verb == "polls") {
      step.kind = ScriptStep::polls;
      step.amount = number(arg, line, true);
    } else if (verb == "wait") {
      step.kind = ScriptStep::wait;
      step.amount = number(arg, line, false);
    } else if (verb == "shot") {
      step.kind = ScriptStep::shot;
      if (arg.empty()) throw ScriptError("line " + std::to_string(line) + ": shot needs a file name");
      step.text = arg;
    } else if (verb == "quit" && arg.empty()) {
      step.kind = ScriptStep::quit;
    } else {
      throw ScriptError("line " + std::to_string(line) + ": unknown step '" + body + "'");
    }
    steps.push_back(step);
  }
  return steps;
}

ScriptRunner::ScriptRunner(HeadlessHost& host, std::vector<ScriptStep> steps) : host_(host), steps_(std::move(steps)) {
  host_.on_keyboard_call = [this](Machine& m) {
    if (polls_left_ > 0 && --polls_left_ == 0) run(m);
  };
  host_.on_wake = [this](Machine& m) { run(m); };
}

void ScriptRunner::start(Machine& m) { run(m); }

void ScriptRunner::run(Machine& m) {
  while (next_ < steps_.size()) {
    const ScriptStep& step = steps_[next_++];
    switch (step.kind) {
      case ScriptStep::key:
        push_key_press(m, step.text);
        break;
      case ScriptStep::polls:
        if (step.amount == 0) break;
        polls_left_ = static_cast<long long>(step.amount);
        return;
      case ScriptStep::wait:
        host_.next_wake = host_.now() + step.amount;
        return;
      case ScriptStep::shot:
        if (!write_screen_shot(m, step.text))
          throw ScriptError("line " + std::to_string(step.line) + ": cannot write " + step.text);
        break;
      case ScriptStep::quit:
        throw QuitRequest{0};
    }
  }
  throw QuitRequest{0};
}

}  // namespace wumple
