// Reading and running headless scripts.
#include "host/headless/script.h"

#include <cstdlib>
#include <sstream>

#include "host/capture/screen_image.h"

namespace wumple {

namespace {

// The named keys of a script and the characters the game reads for them.
struct NamedKey {
  const char* name;
  const char* chars;
  size_t length;
};
constexpr NamedKey kNamedKeys[] = {
    {"esc", "\x1b", 1},
    {"space", " ", 1},
    {"enter", "\r", 1},
    {"up", "\0H", 2},     // scan code 72
    {"down", "\0P", 2},   // scan code 80
    {"left", "\0K", 2},   // scan code 75
    {"right", "\0M", 2},  // scan code 77
    {"shift", "", 0},     // a press that only ends a wait for a key
};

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
      bool found = false;
      for (const NamedKey& k : kNamedKeys)
        if (arg == k.name) step.text.assign(k.chars, k.length), found = true;
      if (!found && arg.size() == 1 && arg[0] > ' ' && arg[0] < 127) step.text = arg, found = true;
      if (!found) throw ScriptError("line " + std::to_string(line) + ": unknown key '" + arg + "'");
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
