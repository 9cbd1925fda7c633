// Fuzz target: arbitrary bytes as the steps of a recording (its header
// and sum put around them, so that the bytes reach the steps), replayed
// through the recorder as the window resumes a run and on the headless
// host as wumple-headless plays it. Whatever the reader accepts must bring
// both to the same screen at the moment the player would take over, and
// the recorder's own recording of that replay must bring the headless
// host there again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/common/runs/recorder.h"
#include "host/common/runs/script.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "level/game_state.h"
#include "platform/services.h"
#include "shell/game.h"

using namespace wumple;

namespace {

// The player's host behind the recorder: the player never gets a turn;
// the fuzzer ends the run where the player would take over.
class NoPlayer : public Host {
 public:
  double now() override { return 0; }
  void wait_until(Machine&, double, bool) override {}
  void speaker(const SpeakerEntry&) override {}
  void speaker_silence(double) override {}
};

// What a replay comes to.
struct End {
  ScreenMode shown = ScreenMode::text;
  std::vector<std::uint8_t> pixels;
  float level = 0;
  bool operator==(const End&) const = default;
};

End end_of(const Machine& m, const GameState& g) {
  return {m.shown, m.shown == ScreenMode::text ? m.text_screen.pixels : m.play_screen.pixels, g.level_index};
}

// Runs the game to its end, or to the throw that ends the replay.
template <typename Start>
End play(Machine& m, GameState& g, Start start) {
  try {
    start();
    run_game(m, g);
  } catch (const QuitRequest&) {
  } catch (const HeadlessHost::Stuck&) {
  } catch (const PlatformFailure&) {
  } catch (const ScriptError&) {
  }
  close_files(m);
  return end_of(m, g);
}

End on_headless(const Script& script) {
  HeadlessHost host;
  Machine m;
  GameState g;
  init_machine(m, host, script.start_clock);
  HeadlessScript runner(host, script.steps);
  return play(m, g, [&] { runner.start(m); });
}

// The steps' waits and polls, all told, small enough for a fuzzing run.
bool short_enough(const Script& script) {
  double seconds = 0;
  long long polls = 0;
  for (const ScriptStep& s : script.steps) {
    if (s.kind == ScriptStep::wait || s.kind == ScriptStep::clock) seconds += s.amount;
    if (s.kind == ScriptStep::polls) polls += static_cast<long long>(s.amount);
  }
  return seconds <= 600 && polls <= 5000;
}

// The game's files, in a folder of the fuzzer's own (a random game writes
// its level there). The fuzzer then runs in that folder: its corpus must be
// named by its full path.
void enter_a_copy_of_the_data() {
  static const bool done = [] {
    char pattern[] = "/tmp/wumple-fuzz-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) std::abort();
    for (const auto& e : std::filesystem::directory_iterator(WUMPLE_DATA_DIR))
      std::filesystem::copy_file(e.path(), std::filesystem::path(dir) / e.path().filename());
    std::filesystem::current_path(dir);
    ::setenv("COMSPEC", "/bin/true", 1);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enter_a_copy_of_the_data();
  std::string text = recording_header(kNoon) + "\n";
  text += sum_line(crc32(text)) + "\n";
  text.append(reinterpret_cast<const char*>(data), size);
  if (!text.empty() && text.back() != '\n') text += "\n";
  text += sum_line(crc32(text)) + "\n";
  Script script;
  try {
    script = read_script(text);
  } catch (const ScriptError&) {
    return 0;
  }
  if (!short_enough(script)) return 0;

  NoPlayer player;
  Recorder recorder(player, script.start_clock);
  recorder.replay_first(script, Recorder::Pace::virtual_clock);
  std::string snapshot;
  recorder.on_live = [&](Machine&) {
    snapshot = recorder.snapshot();
    throw QuitRequest{0};
  };
  Machine m;
  GameState g;
  init_machine(m, recorder, script.start_clock);
  const End resumed = play(m, g, [&] { recorder.begin(m); });
  const End headless = on_headless(script);
  if (!(resumed == headless)) {
    std::fprintf(stderr, "the recorder's replay and the headless host's end on different screens\n");
    std::abort();
  }
  if (!snapshot.empty() && !(on_headless(read_script(snapshot)) == resumed)) {
    std::fprintf(stderr, "the recording of the replay ends elsewhere:\n%s\n", snapshot.c_str());
    std::abort();
  }
  return 0;
}
