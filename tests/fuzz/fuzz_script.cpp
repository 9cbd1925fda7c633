// Fuzz target: arbitrary bytes as a script or a recording, through the
// reader; and the same bytes sealed as a recording with good sums. Whatever it accepts reads back the same from its own steps
// written out again; and a short one, played twice on the real game of a
// fresh headless machine, ends the same way on the same screen both times.
// A recording that the reader accepts never holds a step that writes files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/runs/script.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "level/game_state.h"
#include "platform/machine.h"
#include "platform/services.h"
#include "shell/game.h"

using namespace wumple;

namespace {

// Plays of longer scripts would only slow the search down.
constexpr double kMostSecondsPlayed = 60;
constexpr long long kMostPollsPlayed = 20000;
constexpr std::size_t kMostStepsPlayed = 400;

bool same_steps(const std::vector<ScriptStep>& a, const std::vector<ScriptStep>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].amount != b[i].amount) return false;
  return true;
}

// How a play ended, and the screen it ended on.
struct Ending {
  int how = -1;
  int status = 0;
  ScreenMode shown{};
  std::vector<std::uint8_t> pixels;
  bool operator==(const Ending&) const = default;
};

// The folder's random level as it was, put back before every play: the
// game writes and deletes it.
std::string random_level;

Ending play(const Script& script) {
  if (!random_level.empty()) {
    std::ofstream("ran.iso", std::ios::binary) << random_level;
  }
  HeadlessHost host;
  Machine m;
  init_machine(m, host, script.recording ? script.start_clock : kNoon);
  GameState g;
  HeadlessScript runner(host, script.steps);
  Ending e;
  try {
    runner.start(m);
    run_game(m, g);
    e.how = 0;
  } catch (const QuitRequest& q) {
    e.how = 1;
    e.status = q.status;
  } catch (const PlatformFailure& f) {
    e.how = 2;
    try {
      report_failure(m, f.what());
    } catch (...) {
    }
  } catch (const HeadlessHost::Stuck&) {
    e.how = 3;
  } catch (const ScriptError&) {
    e.how = 4;
  }
  close_files(m);
  e.shown = m.shown;
  e.pixels = m.shown == ScreenMode::text ? m.text_screen.pixels : m.play_screen.pixels;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The menu's outside program is never started: a command interpreter
  // that does not exist makes running it the machine's own failure.
  setenv("COMSPEC", "/nonexistent/fuzz-no-interpreter", 1);
  std::ifstream in("ran.iso", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  random_level = bytes.str();
  return 0;
}

namespace {

void check(const std::string& text) {
  Script script;
  try {
    script = read_script(text);
  } catch (const ScriptError&) {
    return;
  }
  double seconds = 0;
  long long polls = 0;
  bool shoots = false;
  std::string again;
  for (const ScriptStep& s : script.steps) {
    if (s.kind == ScriptStep::shot) {
      if (script.recording) std::abort();  // a recording that writes files
      shoots = true;
    }
    if (s.kind == ScriptStep::wait || s.kind == ScriptStep::clock) seconds += s.amount;
    if (s.kind == ScriptStep::polls) polls += static_cast<long long>(s.amount);
    again += step_line(s) + "\n";
  }
  // Its steps written out read back as the very same steps.
  Script reread;
  try {
    reread = read_script(again);
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "steps written out are refused: %s\n%s", e.what(), again.c_str());
    std::abort();
  }
  if (!same_steps(script.steps, reread.steps)) {
    std::fprintf(stderr, "steps written out read back otherwise:\n%s", again.c_str());
    std::abort();
  }
  // A short one that writes nothing plays the same twice.
  if (!shoots && seconds <= kMostSecondsPlayed && polls <= kMostPollsPlayed && script.steps.size() <= kMostStepsPlayed) {
    if (!(play(script) == play(script))) {
      std::fprintf(stderr, "two plays of one script ended apart:\n%s", again.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check(text);
  // The same bytes as the lines of a recording with good sums, so that the
  // search reaches what a recording may hold, not only its sums.
  const std::string recording = recording_header(kNoon) + "\n" + text + (text.empty() || text.back() == '\n' ? "" : "\n");
  check(recording + sum_line(crc32(recording)) + "\n");
  return 0;
}
