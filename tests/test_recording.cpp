// Recordings: a run played on a live host whose clock jitters and stalls
// like a real one, recorded, then replayed on the headless host, gives the
// same screen at every keyboard call, the same sound, the same files, the
// same end; damaged recordings are refused; a recording is on disk within a
// second of what it records.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/runs/sealed_part.h"
#include "recording_support.h"
#include "scenario_support.h"
#include "test_support.h"

namespace wumple {
namespace {

std::string demo_text() { return file_bytes(std::string(WUMPLE_SOURCE_DIR) + "/tests/campaign_demo.txt"); }

// The campaign demo up to the keys of level `level` (the whole of it for
// 16): the keys that finish every level before it.
std::string demo_before(int level) {
  const std::string demo = demo_text();
  if (level > 15) return demo;
  const std::size_t at = demo.find("# level " + std::to_string(level) + " ");
  return demo.substr(0, at);
}

// The notes of the death tune, "MBO0L32EFGEFDC", and a sound that holds it.
const std::vector<int> kDeathTune = {82, 87, 98, 82, 87, 73, 65};
bool holds_death_tune(const std::vector<SpeakerEntry>& sound) {
  std::vector<int> notes;
  for (const SpeakerEntry& e : sound)
    if (e.frequency > 0) notes.push_back(e.frequency);
  return std::search(notes.begin(), notes.end(), kDeathTune.begin(), kDeathTune.end()) != notes.end();
}

struct Case {
  const char* name;
  std::string player;         // the player's keys, as a script on the live host's clock
  JitteryHost::Feel feel;
  std::vector<std::string> remove;  // level files taken away first
  int status;                 // how the run ends
  bool death;                 // whether the worm dies on the way
  double last_level;          // the level index at the end
};

// Keys at moments rather than at keyboard calls, the way a person presses
// them: during the title's pause, before it, during an information screen,
// too many at once for the buffer, a shift alone, keys the game ignores.
const std::string kMenuAndScreens =
    "wait 0.005\nkey x\n"          // while the title is drawn: in the buffer before the pause
    "wait 0.3\nkey shift\n"        // ends the pause
    "wait 0.8\nkey 2\n"            // instructions
    "wait 0.003\nkey z\n"          // while they are drawn: does not close them
    "wait 0.5\nkey scan 59\n"      // F1 closes them (and stays in the buffer)
    "wait 1.7\nkey 3\n"            // story
    "wait 0.8\nkey code 16\n"      // Ctrl+P closes it
    "wait 0.4\n"
    "key a\nkey b\nkey c\nkey d\nkey e\nkey f\nkey g\nkey h\nkey i\nkey j\nkey k\nkey l\nkey m\n"
    "key n\nkey o\nkey p\nkey q\n"  // more than the buffer holds, during the title's pause
    "withdraw 3\nwait 0.01\nwithdraw 1\n"  // keys taken back out, as a window takes back repeats
    "wait 2.5\n";

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"WholeCampaignWithJumpsWaterAndTheBand", demo_before(16), {}, {}, 0, false, 16});
  all.push_back({"DeathsThenTheCampaignIntoTheBand",
                 // level 0: east twice off the grass into the gap, twice;
                 // then the demo's keys on from level 0 again, and the band
                 // of level 13 cycling before Esc.
                 "polls 2\nkey 1\npolls 3\nkey p\npolls 3\nkey p\nwait 4\nkey p\nwait 0.2\nkey p\nwait 4\n" +
                     demo_before(14).substr(demo_before(14).find("# level 0")) + "polls 400\nkey esc\nwait 2\nquit\n",
                 {0.004, 61, 0.45, 0.08, 7},
                 {},
                 0,
                 true,
                 14});
  all.push_back({"RandomGamesAndTheInformationScreens",
                 kMenuAndScreens + "key 4\nwait 3\nkey p\nwait 0.5\nkey a\nwait 0.4\nkey space\nwait 1\nkey q\n"
                                   "wait 0.3\nkey q\nwait 2\nkey o\nwait 1\nkey space\nwait 3\nkey esc\nwait 2\n"
                                   "key 4\nwait 2.2\nkey a\nwait 0.2\nkey a\nwait 0.2\nkey a\nwait 3\nkey esc\n"
                                   "wait 1.5\nkey 5\nwait 1\nkey 3\nwait 0.7\nquit\n",
                 {0.003, 41, 0.2, 0.12, 3},
                 {},
                 0,
                 false,
                 0});
  all.push_back({"AMissingLevelFileEndsInAFailure", demo_before(1) + "polls 200\nquit\n", {}, {"le1.iso"}, 1, false, 1});
  return all;
}

// The first line where two texts differ, or "" when they are the same.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream in_a(a), in_b(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(in_a, la));
    const bool more_b = static_cast<bool>(std::getline(in_b, lb));
    if (!more_a && !more_b) return "";
    if (!more_a || !more_b || la != lb)
      return "line " + std::to_string(line) + ": '" + (more_a ? la : "(end)") + "' against '" + (more_b ? lb : "(end)") + "'";
  }
}

std::string tail(const std::string& text, int lines) {
  std::size_t at = text.size();
  for (int i = 0; i <= lines && at != std::string::npos && at > 0; ++i) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at + 1);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RecordedRun : public ::testing::TestWithParam<Case> {};

TEST_P(RecordedRun, ReplaysExactlyOnTheHeadlessHost) {
  const Case& c = GetParam();
  ScratchDir folder(ScratchDir::entered);
  folder.copy_data();
  for (const std::string& f : c.remove) std::filesystem::remove(folder.path / f);
  const std::string recording = (folder.path / "run.txt").string();
  ::setenv("COMSPEC", "/bin/true", 1);

  const RunResult played = run_recorded(steps_of(c.player), recording, c.feel);
  const std::string random_level = file_bytes("ran.iso");
  const std::string text = file_bytes(recording);
  if (const char* keep = std::getenv("WUMPLE_KEEP_RECORDING")) std::ofstream(std::string(keep) + "/" + c.name + ".txt") << text;
  EXPECT_EQ(played.status, c.status) << played.failure;
  EXPECT_EQ(played.game.level_index, c.last_level);
  if (c.death) {
    EXPECT_TRUE(holds_death_tune(played.sound)) << "the worm never died";
  }
  std::printf("%s: a recording of %zu bytes for %.1f s of the game, %.0f bytes a minute\n", c.name, text.size(),
              played.clock, text.size() / (played.clock / 60));
  // The live host was held up now and then: the recording says so.
  EXPECT_NE(text.find("\nclock "), std::string::npos) << text.substr(0, 2000);

  // Each replay starts from the random level the run started from.
  const std::string first_random_level = (std::filesystem::path(WUMPLE_DATA_DIR) / "ran.iso").string();
  std::filesystem::copy_file(first_random_level, "ran.iso", std::filesystem::copy_options::overwrite_existing);
  const RunResult replayed = run_replayed(text);
  EXPECT_EQ(replayed.status, played.status) << "the recording ends:\n" << tail(text, 12);
  EXPECT_EQ(replayed.failure, played.failure);
  ASSERT_EQ(replayed.screens.size(), played.screens.size()) << "keyboard calls";
  for (std::size_t i = 0; i < played.screens.size(); ++i)
    ASSERT_EQ(replayed.screens[i], played.screens[i]) << "the screens differ at keyboard call " << i + 1;
  EXPECT_EQ(first_difference(sound_text(replayed.sound), sound_text(played.sound)), "") << "the sound differs";
  EXPECT_EQ(replayed.clock, played.clock);
  EXPECT_EQ(replayed.machine.text_screen.pixels, played.machine.text_screen.pixels);
  EXPECT_EQ(replayed.machine.play_screen.pixels, played.machine.play_screen.pixels);
  EXPECT_EQ(replayed.machine.shown, played.machine.shown);
  EXPECT_EQ(replayed.game.checker_phase, played.game.checker_phase);
  EXPECT_EQ(replayed.game.band_timer, played.game.band_timer);
  EXPECT_EQ(replayed.game.level_clock_start, played.game.level_clock_start);
  EXPECT_EQ(replayed.machine.random_state, played.machine.random_state);
  EXPECT_TRUE(file_bytes("ran.iso") == random_level) << "the random level differs";

  // And wumple-headless itself, on the file: the same sound log, the same
  // last screen, the same exit status, the same random level.
  std::filesystem::copy_file(first_random_level, "ran.iso", std::filesystem::copy_options::overwrite_existing);
  const std::string command = "cd '" + folder.path.string() + "' && '" WUMPLE_HEADLESS
                              "' --sound-log sound.log --final-shot last.pgm run.txt >headless.out 2>&1";
  const ShellRun headless = run_shell(command);
  EXPECT_EQ(headless.status, played.status) << file_bytes("headless.out");
  EXPECT_EQ(first_difference(file_bytes("sound.log"), sound_text(played.sound)), "");
  const Shot last = read_pgm((folder.path / "last.pgm").string());
  const Screen& shown = played.machine.shown == ScreenMode::text ? played.machine.text_screen : played.machine.play_screen;
  EXPECT_EQ(last.pixels, shown.pixels);
  EXPECT_TRUE(file_bytes("ran.iso") == random_level) << "the random level differs";
}

TEST(Recorder, WritesTheRecordingWithinASecondAndWholeAtEveryMoment) {
  ScratchDir folder(ScratchDir::entered);
  folder.copy_data();
  const std::string path = (folder.path / "run.txt").string();
  // How long the recording's text was at each moment of the live clock.
  std::vector<std::pair<double, std::size_t>> grown;
  int calls = 0, checked = 0;
  double longest_unwritten = 0;
  run_recorded(steps_of(demo_before(5)), path, {}, kNoon, [&](Machine&, const GameState&, Recorder& recorder, JitteryHost& live) {
    const double now = live.now();
    const std::size_t size = recorder.recording().text().size();
    if (grown.empty() || grown.back().second != size) grown.emplace_back(now, size);
    const std::string on_disk = file_bytes(path);
    // What was written a second ago or more is on disk.
    for (const auto& [when, length] : grown) {
      if (on_disk.size() < length) {
        longest_unwritten = std::max(longest_unwritten, now - when);
        break;
      }
    }
    // A killed program leaves a recording that reads whole.
    if (++calls % 10 == 0) {
      EXPECT_NO_THROW(read_script(on_disk)) << "at keyboard call " << calls;
      ++checked;
    }
  });
  EXPECT_GT(checked, 20);
  EXPECT_GT(grown.size(), 50u);
  EXPECT_LE(longest_unwritten, 1.0);
}

TEST(Recorder, KeepsTheTimeOfARunStandingStillWithinASecond) {
  // Into level 1, then nothing pressed for ten seconds: what is on disk at
  // any moment replays to within a second of that moment, through the
  // same screens, in a poll loop (the level) as in a wait for a key (the
  // title).
  for (const std::string player : {"polls 2\nkey 1\nwait 10\nquit\n", "wait 10\nquit\n"}) {
    ScratchDir folder(ScratchDir::entered);
    folder.copy_data();
    const std::string path = folder.file("run.txt");
    struct Kill {
      std::string on_disk;
      double clock;
    };
    std::vector<Kill> kills;
    double next = 2;
    const RunResult played = run_recorded(steps_of(player), path, {0.002, 0, 0, 0, 4}, kNoon,
                                          [&](Machine&, const GameState&, Recorder& recorder, JitteryHost& live) {
                                            if (live.now() < next) return;
                                            next += 2.3;
                                            kills.push_back({file_bytes(path), recorder.now()});
                                          });
    ASSERT_GE(kills.size(), 3u) << player;
    for (const Kill& k : kills) {
      const RunResult replayed = run_replayed(k.on_disk);
      EXPECT_GE(replayed.clock, k.clock - 1.0) << player << "killed at " << k.clock;
      EXPECT_LE(replayed.clock, k.clock) << player;
      ASSERT_LE(replayed.screens.size(), played.screens.size());
      EXPECT_TRUE(std::equal(replayed.screens.begin(), replayed.screens.end(), played.screens.begin()))
          << player << "killed at " << k.clock;
    }
  }
}

// A recording of a short run, as the recorder writes it.
std::string short_recording() {
  ScratchDir folder(ScratchDir::entered);
  folder.copy_data();
  const std::string path = (folder.path / "run.txt").string();
  run_recorded(steps_of(demo_before(1) + "polls 20\nwait 0.21\nquit\n"), path, {0.002, 13, 0.2, 0, 5});
  return file_bytes(path);
}

TEST(Recording, IsReadWholeOrRefusedWithItsReason) {
  const std::string whole = short_recording();
  ASSERT_NO_THROW(read_script(whole));
  const Script script = read_script(whole);
  EXPECT_TRUE(script.recording);
  EXPECT_EQ(script.start_clock, 9 * 3600 + 59 * 60 + 58.5);
  ASSERT_GE(script.steps.size(), 20u);
  EXPECT_EQ(script.steps.back().kind, ScriptStep::quit);

  // Every part ends with a sum: cut after any sum, it is whole (a killed
  // program loses only its last part); cut anywhere else, it is cut short.
  int whole_cuts = 0, short_cuts = 0;
  for (std::size_t at = whole.find('\n') + 1; at < whole.size(); at = whole.find('\n', at) + 1) {
    const std::string prefix = whole.substr(0, at);
    const std::size_t last_line = prefix.rfind('\n', prefix.size() - 2) + 1;
    if (prefix.compare(last_line, 4, "sum ") == 0) {
      EXPECT_NO_THROW(read_script(prefix));
      ++whole_cuts;
    } else {
      try {
        read_script(prefix);
        ADD_FAILURE() << "read although cut after: " << prefix.substr(last_line);
      } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
      }
      ++short_cuts;
    }
  }
  EXPECT_GT(whole_cuts, 3);
  EXPECT_GT(short_cuts, 10);

  struct Damage {
    const char* what;
    std::string text;
    const char* says;
  };
  std::string flipped = whole;
  flipped[flipped.find("key p") + 4] = 'o';
  std::string dropped = whole;
  dropped.erase(dropped.find("polls 3\n"), 8);
  const std::string other_format = "recording 2 clock 10:00:00.00\nwhatever comes in format 2\n";
  const Damage damages[] = {
      {"a key changed", flipped, "damaged: what comes before line"},
      {"a line taken out", dropped, "damaged: what comes before line"},
      {"half a line at the end", whole.substr(0, whole.size() - 5), "cut short"},
      {"no sum yet", "recording 1 clock 10:00:00.00\npolls 2\n", "cut short: it ends before its first sum"},
      {"another format", other_format, "format 2, made by another version of the game (this one reads format 1)"},
      {"a damaged first line", "recording 1 clock 10:0\n", "first line, cut short or damaged"},
      {"a speed out of range", "recording 1 clock 10:00:00.00 speed 45\n", "first line, cut short or damaged"},
      {"a speed without a number", "recording 1 clock 10:00:00.00 speed\n", "first line, cut short or damaged"},
      {"more after the speed", "recording 1 clock 10:00:00.00 speed 60 x\n", "first line, cut short or damaged"},
  };
  for (const Damage& d : damages) {
    try {
      read_script(d.text);
      ADD_FAILURE() << d.what << ": read";
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(d.says), std::string::npos) << d.what << ": " << e.what();
    }
  }

  // The first line says the speed it was played at; one from before the
  // speed was written reads as played at full speed.
  struct Speed {
    std::string header;
    int speed;
  };
  const std::string sealed_empty = "polls 1\n";
  for (const Speed& c : {Speed{recording_header(10 * 3600, 60), 60}, Speed{recording_header(10 * 3600), 100},
                         Speed{"recording 1 clock 10:00:00.00", 100}}) {
    const std::string head = c.header + "\n";
    const std::string text = head + sum_line(crc32(head)) + "\n" + sealed_empty +
                             sum_line(crc32(sealed_empty, crc32(head + sum_line(crc32(head)) + "\n"))) + "\n";
    const Script read = read_script(text);
    EXPECT_TRUE(read.recording) << c.header;
    EXPECT_EQ(read.played_speed, c.speed) << c.header;
    EXPECT_EQ(read.start_clock, 10 * 3600) << c.header;
  }
  EXPECT_EQ(recording_header(10 * 3600, 70), "recording 1 clock 10:00:00.00 speed 70");

  // wumple-headless refuses it as a bad script, and says why.
  ScratchDir dir;
  dir.copy_data();
  const ShellRun refused = run_headless(dir, flipped);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.output.find("script.txt: the recording is damaged"), std::string::npos) << refused.output;
  const ShellRun played = run_headless(dir, whole, "--final-shot last.pgm");
  EXPECT_EQ(played.status, 0) << played.output;
}

// A small game of keyboard calls, music and waits for a key, with what it
// saw: each poll's key and the moment each wait for a key ended.
std::string keyboard_game(Machine& m) {
  std::ostringstream seen;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 6; ++i) seen << "poll '" << key_step_name(poll_key(m)) << "' ";
    // Foreground music waits: a press during it comes before the wait for
    // a key and must not end it.
    play_music(m, "MFL16CDEC");
    wait_key(m, 1.5);
    seen << "wait for a key ended at " << machine_now(m) << "\n";
  }
  return seen.str();
}

TEST(Recorder, PlacesEveryPressWhereTheGameSeesIt) {
  // Moments on the live host's clock: presses in the polls' waits, during
  // the music before a wait for a key, during that wait (ending it), two at
  // once, a shift, and one in the last moment of a wait for a key.
  const std::string player =
      "wait 0.05\nkey a\n"
      "wait 0.18\nkey b\n"    // in the music
      "wait 0.3\nkey c\n"     // ends the wait for a key
      "wait 0.02\nkey d\nkey e\n"
      "wait 0.4\nkey shift\n"  // in the music again
      "wait 0.25\nkey f\n"
      "wait 2.2\nkey g\n"
      "wait 0.1\nkey h\n"
      // Keys taken back out of the buffer, as a window takes back a held
      // key's unread repeat: one still waiting for its call, one pressed
      // during the music, one with the buffer full.
      "wait 0.9\nkey i\nkey j\nwait 0.004\nwithdraw 1\n"
      "wait 0.6\nkey k\nkey l\nkey m\nwait 0.15\nwithdraw 2\n"
      "wait 0.7\nkey a\nkey b\nkey c\nkey d\nkey e\nkey f\nkey g\nkey h\nkey i\nkey j\nkey k\nkey l\n"
      "key m\nkey n\nkey o\nkey p\nwithdraw 15\nkey q\n"
      "wait 60\n";
  ScratchDir folder(ScratchDir::entered);
  for (unsigned seed = 1; seed <= 6; ++seed) {
    JitteryHost live(steps_of(player), {0.003, 5, 0.07, 0, seed});
    Recorder recorder(live, kNoon);
    Machine m;
    init_machine(m, recorder, kNoon);
    recorder.begin(m);
    live.start(m);
    std::string played;
    try {
      played = keyboard_game(m);
    } catch (const QuitRequest&) {
      FAIL() << "the player ran out";
    }
    recorder.finish();
    const std::string text = recorder.recording().text();
    EXPECT_NE(text.find("\nclock "), std::string::npos);

    HeadlessHost host;
    Machine r;
    init_machine(r, host, kNoon);
    HeadlessScript runner(host, read_script(text).steps);
    runner.start(r);
    std::string replayed;
    try {
      replayed = keyboard_game(r);
    } catch (const QuitRequest&) {
      replayed += "(quit)";
    }
    EXPECT_EQ(replayed, played) << "seed " << seed << ", the recording:\n" << text;
  }
}

// What a frame of the game is made of beyond its screens: the carried-over
// play variables, the music settings, the clock.
struct Frame {
  std::vector<std::uint8_t> text_screen, play_screen;
  ScreenMode shown;
  GameState g;
  int octave, length;
  bool background;
  std::vector<SpeakerEntry> queue;
  double clock;
  std::uint64_t random_state, presses;
  std::deque<std::string> keys;
  double last_poll;
};

// A frame's clock not compared.
constexpr double kAnyMoment = -1;

// (The clock as the machine's host had it: a finished run's host is gone.)
Frame frame_of(const Machine& m, const GameState& g, double clock) {
  return {m.text_screen.pixels, m.play_screen.pixels, m.shown, g, m.octave, m.default_length, m.background,
          {m.speaker_queue.begin(), m.speaker_queue.end()}, clock, m.random_state, m.presses, m.keys, m.last_poll};
}

void expect_same_frame(const Frame& a, const Frame& b) {
  EXPECT_EQ(a.shown, b.shown);
  EXPECT_TRUE(a.text_screen == b.text_screen) << "the text screens differ";
  EXPECT_TRUE(a.play_screen == b.play_screen) << "the play screens differ (stars, board, band, clock, worm)";
  EXPECT_EQ(a.g.level_index, b.g.level_index);
  EXPECT_EQ(a.g.worm_x, b.g.worm_x);
  EXPECT_EQ(a.g.worm_y, b.g.worm_y);
  EXPECT_EQ(a.g.facing, b.g.facing);
  EXPECT_EQ(a.g.checker_phase, b.g.checker_phase);
  EXPECT_EQ(a.g.tile_colour, b.g.tile_colour);
  EXPECT_EQ(a.g.ground_colour, b.g.ground_colour);
  EXPECT_EQ(a.g.ramp_flag, b.g.ramp_flag);
  EXPECT_EQ(a.g.band_timer, b.g.band_timer);
  EXPECT_EQ(a.g.band_phase, b.g.band_phase);
  EXPECT_EQ(a.g.level_clock_start, b.g.level_clock_start);
  EXPECT_EQ(a.octave, b.octave);
  EXPECT_EQ(a.length, b.length);
  EXPECT_EQ(a.background, b.background);
  ASSERT_EQ(a.queue.size(), b.queue.size());
  for (std::size_t i = 0; i < a.queue.size(); ++i) {
    EXPECT_EQ(a.queue[i].start, b.queue[i].start);
    EXPECT_EQ(a.queue[i].frequency, b.queue[i].frequency);
  }
  if (a.clock != kAnyMoment && b.clock != kAnyMoment) {
    EXPECT_EQ(a.clock, b.clock);
  }
  EXPECT_EQ(a.random_state, b.random_state);
  EXPECT_EQ(a.presses, b.presses);
  EXPECT_EQ(a.keys, b.keys);
  EXPECT_EQ(a.last_poll, b.last_poll);
}

TEST(Resume, ReplaysToTheSameFrameOfLevelFifteenInUnderHalfASecondThenPlaysOn) {
  ScratchDir folder(ScratchDir::entered);
  folder.copy_data();
  // Two deaths on level 0, the campaign to level 15 with its band, and the
  // window closed in the middle of a wait of level 15.
  const std::string demo = demo_before(16);
  const std::string player = "polls 2\nkey 1\npolls 3\nkey p\npolls 3\nkey p\nwait 4\nkey p\nwait 0.2\nkey p\nwait 4\n" +
                             demo_before(15).substr(demo.find("# level 0")) +
                             "polls 40\nkey q\npolls 25\nwait 0.0123\nquit\n";
  const RunResult closed = run_recorded(steps_of(player), folder.file("first.txt"), {0.003, 53, 0.25, 0, 11});
  ASSERT_EQ(closed.status, 0);
  ASSERT_EQ(closed.game.level_index, 15);
  ASSERT_TRUE(holds_death_tune(closed.sound));
  const Frame at_close = frame_of(closed.machine, closed.game, closed.clock);

  // Resumed: the recording replayed on the virtual clock, then the player
  // plays on from there on a clock of its own.
  const Script script = read_script(folder.read("first.txt"));
  JitteryHost live(steps_of("polls 12\nkey p\npolls 9\nkey space\npolls 30\nkey o\nwait 1.3\nquit\n"),
                   {0.002, 0, 0, 0, 3});
  Recorder recorder(live, script.start_clock);
  std::string why;
  ASSERT_TRUE(recorder.record_to(folder.file("resumed.txt"), why)) << why;
  recorder.replay_first(script, Recorder::Pace::virtual_clock);
  Machine m;
  GameState g;
  init_machine(m, recorder, script.start_clock);
  std::optional<Frame> at_resume;
  double took = -1;
  const auto began = std::chrono::steady_clock::now();
  bool live_started = false;
  recorder.on_live = [&](Machine& mm) {
    took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    at_resume = frame_of(mm, g, machine_now(mm));
    live_started = true;
  };
  std::vector<std::uint64_t> screens;
  live.on_keyboard_call = [&](Machine& mm) { screens.push_back(screen_print(mm)); };
  recorder.begin(m);
  live.start(m);
  RunResult resumed;
  run_to_end(m, g, recorder, resumed);
  recorder.finish();
  ASSERT_TRUE(live_started);
  ASSERT_TRUE(at_resume);
  expect_same_frame(*at_resume, at_close);
  std::printf("resumed at level %g, %lld keyboard calls in, in %.3f s\n", static_cast<double>(at_close.g.level_index),
              static_cast<long long>(closed.screens.size()), took);
  if (kTimed) {
    EXPECT_LT(took, 0.5);
  }
  EXPECT_EQ(resumed.status, 0);
  // The player played on: the worm moved on, and time went on.
  EXPECT_GT(machine_now(m), at_close.clock + 2);
  EXPECT_GT(screens.size(), 12u + 9 + 30) << "keyboard calls after the resume";

  // The resumed run's recording holds the whole run: replayed, it gives the
  // first run's screens, then the resumed run's.
  const RunResult replayed = run_replayed(folder.read("resumed.txt"));
  ASSERT_EQ(replayed.screens.size(), closed.screens.size() + screens.size());
  EXPECT_TRUE(std::equal(closed.screens.begin(), closed.screens.end(), replayed.screens.begin()));
  EXPECT_TRUE(std::equal(screens.begin(), screens.end(), replayed.screens.end() - static_cast<std::ptrdiff_t>(screens.size())));
  expect_same_frame(frame_of(replayed.machine, replayed.game, replayed.clock), frame_of(m, g, machine_now(m)));
}

TEST(Resume, FromAKilledRunsLastWholePartAndFromSavedMoments) {
  ScratchDir folder(ScratchDir::entered);
  folder.copy_data();
  // Saved moments: at keyboard calls in the title, the menu, play and on an
  // information screen, each with the frame it saves.
  std::vector<std::pair<std::string, Frame>> saved;
  const std::set<std::size_t> save_at = {1, 3, 40, 180, 420};
  std::size_t calls = 0, turns = 0;
  const std::string player = "polls 2\nkey 2\npolls 1\nwait 0.4\nkey x\npolls 3\nkey 1\n" +
                             demo_before(4).substr(demo_before(4).find("# level 0")) + "polls 30\nkey esc\npolls 9\nquit\n";
  run_recorded(steps_of(player), folder.file("run.txt"), {0.003, 29, 0.2, 0, 9}, kNoon,
               [&](Machine& m, const GameState& g, Recorder& recorder, JitteryHost&) {
                 if (save_at.count(++calls)) saved.emplace_back(recorder.snapshot(), frame_of(m, g, recorder.now()));
                 // And in the middle of waits: the moment is then one of
                 // the wait's, whichever the recording chose.
                 if (calls == 1) {
                   recorder.on_turn = [&saved, &turns, &recorder, &g](Machine& mm) {
                     if (++turns % 150 == 0) saved.emplace_back(recorder.snapshot(), frame_of(mm, g, kAnyMoment));
                   };
                 }
               });
  ASSERT_GT(saved.size(), save_at.size());
  for (const auto& [recording, frame] : saved) {
    std::optional<Frame> resumed;
    run_resumed(recording, steps_of("wait 0.5\nquit\n"), "",
                [&](Machine& m, const GameState& g) { resumed = frame_of(m, g, machine_now(m)); });
    ASSERT_TRUE(resumed);
    expect_same_frame(*resumed, frame);
  }

  // Killed: the file ends with its last whole part, and the run resumes
  // where that part ends, the same frame as its replay's end.
  const std::string whole = folder.read("run.txt");
  const std::size_t cut = whole.find("\nsum ", whole.size() / 2);
  const std::string killed = whole.substr(0, whole.find('\n', cut + 1) + 1);
  RunResult replayed = run_replayed(killed);
  std::optional<Frame> resumed;
  run_resumed(killed, steps_of("wait 0.5\nquit\n"), "",
              [&](Machine& m, const GameState& g) { resumed = frame_of(m, g, machine_now(m)); });
  ASSERT_TRUE(resumed);
  expect_same_frame(*resumed, frame_of(replayed.machine, replayed.game, replayed.clock));
}

TEST(Recorder, ReplaysAtThePacePlayedAndFastAsTheHeadlessHostDoes) {
  ScratchDir folder(ScratchDir::entered);
  folder.copy_data();
  const std::string script = demo_before(3) + "polls 50\n";
  const RunResult headless = run_replayed(script);
  for (const double speed : {1.0, 8.0}) {
    // A live host whose clock is real enough: every wait a little late.
    JitteryHost live(steps_of("wait 600\n"), {0.002, 0, 0, 0, 5});
    Recorder recorder(live, kNoon);
    recorder.replay_first(read_script(script), Recorder::Pace::as_played);
    recorder.set_speed(speed);
    RunResult r;
    init_machine(r.machine, recorder, kNoon);
    live.on_keyboard_call = [&r](Machine& mm) { r.screens.push_back(screen_print(mm)); };
    bool handed_over = false;
    recorder.on_live = [&](Machine&) {
      handed_over = true;
      throw QuitRequest{0};
    };
    recorder.begin(r.machine);
    live.start(r.machine);
    run_to_end(r.machine, r.game, recorder, r);
    EXPECT_TRUE(handed_over);
    EXPECT_EQ(r.game.level_index, headless.game.level_index) << "speed " << speed;
    EXPECT_EQ(r.machine.play_screen.pixels, headless.machine.play_screen.pixels) << "speed " << speed;
    // Played at its pace, on the live clock.
    EXPECT_NEAR(live.now(), headless.clock / speed, 0.5 + headless.clock * 0.01) << "speed " << speed;
  }
}

TEST(Resume, AResumedRunsRecordingReplaysThroughTheSameScreensFromAnyMomentOfADeath) {
  // Into level 0, off the grass into the gap, and on through the death
  // tune, saved at moments all through it. Each is resumed on a host whose
  // clock goes on while the replay runs (as a window's does): what its run
  // file holds when the player takes over replays to that same frame, and
  // its whole recording (the first run re-recorded, then its own play)
  // replays through the first run's screens, then its own.
  ScratchDir folder(ScratchDir::entered);
  folder.copy_data();
  std::vector<std::string> saved;
  std::size_t turns = 0;
  bool hooked = false;
  const RunResult played = run_recorded(
      steps_of("polls 2\nkey 1\npolls 3\nkey p\npolls 3\nkey p\nwait 4\nquit\n"), folder.file("run.txt"),
      {0.003, 29, 0.2, 0, 9}, kNoon, [&](Machine&, const GameState&, Recorder& recorder, JitteryHost&) {
        if (hooked) return;
        hooked = true;
        recorder.on_turn = [&saved, &turns, &recorder](Machine&) {
          if (++turns % 7 == 0) saved.push_back(recorder.snapshot());
        };
      });
  ASSERT_TRUE(holds_death_tune(played.sound));
  ASSERT_GT(saved.size(), 20u);
  const std::string path = folder.file("resumed.txt");
  int i = 0;
  for (const std::string& recording : saved) {
    ++i;
    const RunResult before = run_replayed(recording);
    const Frame at_save = frame_of(before.machine, before.game, before.clock);
    std::optional<Frame> at_live;
    std::string on_disk;
    const RunResult resumed = run_resumed(
        recording, steps_of("wait 0.7\nquit\n"), path,
        [&](Machine& m, const GameState& g) {
          at_live = frame_of(m, g, machine_now(m));
          on_disk = file_bytes(path);
        },
        {0.002, 0, 0, 0.05, 3});
    ASSERT_TRUE(at_live);
    expect_same_frame(*at_live, at_save);
    // Killed as the player takes over: the run file goes back no further
    // than the moment it was resumed at.
    const SealedPart part = sealed_part(on_disk);
    ASSERT_GT(part.lines_kept, 2) << "saved " << i;
    const RunResult killed = run_replayed(part.text);
    expect_same_frame(frame_of(killed.machine, killed.game, killed.clock), at_save);
    // And that part resumed in turn, killed as the player takes over again.
    std::string on_disk_again;
    run_resumed(
        part.text, steps_of("wait 0.3\nquit\n"), folder.file("again.txt"),
        [&](Machine&, const GameState&) { on_disk_again = file_bytes(folder.file("again.txt")); }, {0.002, 0, 0, 0.05, 5});
    const RunResult killed_again = run_replayed(sealed_part(on_disk_again).text);
    expect_same_frame(frame_of(killed_again.machine, killed_again.game, killed_again.clock), at_save);
    const std::string again = file_bytes(path);
    const RunResult replayed = run_replayed(again);
    // A save at a keyboard call: the resumed run's first screen is that call's.
    const bool at_call = read_script(recording).steps.back().kind == ScriptStep::polls;
    ASSERT_EQ(replayed.screens.size(), before.screens.size() + resumed.screens.size() - (at_call ? 1 : 0)) << "saved " << i;
    EXPECT_TRUE(std::equal(before.screens.begin(), before.screens.end(), replayed.screens.begin())) << "saved " << i;
    EXPECT_TRUE(std::equal(resumed.screens.begin(), resumed.screens.end(),
                           replayed.screens.end() - static_cast<std::ptrdiff_t>(resumed.screens.size())))
        << "saved " << i;
    expect_same_frame(frame_of(replayed.machine, replayed.game, replayed.clock),
                      frame_of(resumed.machine, resumed.game, resumed.clock));
  }
}

INSTANTIATE_TEST_SUITE_P(Recording, RecordedRun, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace wumple
