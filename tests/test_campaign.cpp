// Tests of the campaign as it ships in data/: every level file is what its
// map in tools/levels gives, and reads as meant; every level has a route a
// person can play (a key at most every third frame), and the script of the
// run from the title through that level, replayed by the real
// wumple-headless, reaches the next level; the scripts
// tests/campaign_demo.txt (the shortest routes) and
// tests/campaign_forgiving.txt (the forgiving ones) play the whole campaign
// to the completion screen and the outside command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "levelkit/board_file.h"
#include "levelkit/campaign.h"
#include "levelkit/level_tools.h"
#include "levelkit/solver.h"
#include "level/level.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "play/play.h"
#include "scenario_support.h"
#include "shell/game.h"
#include "test_support.h"

namespace wumple {
namespace {

constexpr int kLastLevel = 15;

// The frequencies of the notes (not the silences) of a sound log, in order.
std::vector<int> sounded(const std::string& log) {
  std::vector<int> out;
  std::istringstream in(log);
  double start, length;
  int frequency;
  while (in >> start >> frequency >> length)
    if (frequency > 0) out.push_back(frequency);
  return out;
}

// What the game's own music service sounds for a tune, from each octave it
// may find set (the victory tune moves the octave, so each one differs).
std::vector<std::vector<int>> tune_from_every_octave(const char* tune) {
  std::vector<std::vector<int>> out;
  for (int octave = 0; octave <= 6; ++octave) {
    TestMachine t;
    t.m.octave = octave;
    play_music(t.m, tune);
    std::vector<int> notes;
    for (const SpeakerEntry& r : t.host.sound())
      if (r.frequency > 0) notes.push_back(r.frequency);
    out.push_back(notes);
  }
  return out;
}

// How many times any of the tunes' note sequences sounds in the log.
int times_played(const std::vector<int>& log, const std::vector<std::vector<int>>& tunes) {
  int count = 0;
  for (std::size_t i = 0; i < log.size();) {
    bool found = false;
    for (const std::vector<int>& t : tunes) {
      if (t.empty() || i + t.size() > log.size() || !std::equal(t.begin(), t.end(), log.begin() + static_cast<long>(i))) continue;
      ++count;
      i += t.size();
      found = true;
      break;
    }
    if (!found) ++i;
  }
  return count;
}

// A command interpreter for COMSPEC that only records how it was called.
void write_recording_interpreter(const ScratchDir& dir) {
  dir.write("comspec.sh", "#!/bin/sh\necho \"$@\" >> command.txt\n");
  ::chmod(dir.file("comspec.sh").c_str(), 0755);
}

// The completion screen as the game draws it on a cleared play screen.
std::vector<unsigned char> completion_screen() {
  TestMachine t;
  show_completion(t.m);
  return t.m.play_screen.pixels;
}

struct Replay {
  ShellRun run;
  std::vector<int> notes;
  Shot final_shot;
};

Replay replay(const ScratchDir& dir, const std::string& script) {
  write_recording_interpreter(dir);
  Replay r;
  r.run = run_headless(dir, script, "--final-shot final.pgm --sound-log sound.txt", {"COMSPEC=" + dir.file("comspec.sh")});
  r.notes = sounded(dir.read("sound.txt"));
  r.final_shot = read_pgm(dir.file("final.pgm"));
  return r;
}

// After the last pellet: the completion screen, the outside command run
// through the interpreter, and the program's own end.
void expect_completed(const ScratchDir& dir, const Replay& r) {
  EXPECT_EQ(r.run.status, 0) << r.run.output;
  EXPECT_EQ(dir.read("command.txt"), "/C gof.exe\n");
  ASSERT_EQ(r.final_shot.width, 320);
  EXPECT_TRUE(r.final_shot.pixels == completion_screen()) << "the final shot is not the completion screen";
}

// The level files of the catalogue, each once, and the folder of the maps
// they are written from (tools/make_levels.py).
std::vector<std::string> campaign_files() {
  std::vector<std::string> names;
  for (int level = 0; level <= kLastLevel; ++level) {
    const std::string name = level_file_name(static_cast<float>(level));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}
const std::filesystem::path kMaps = WUMPLE_SOURCE_DIR "/tools/levels";

std::string map_of(const std::string& level_file) { return level_file.substr(0, level_file.rfind('.')) + ".map"; }

TEST(ShippedLevelFiles, AreExactlyWhatTheirMapsGive) {
  std::vector<std::string> maps;
  for (const std::string& name : campaign_files()) {
    SCOPED_TRACE(name);
    maps.push_back(map_of(name));
    const MapRead map = read_map(file_bytes(kMaps / map_of(name)));
    ASSERT_TRUE(map.ok()) << map.error;
    EXPECT_EQ(map.board.rows(), 19);
    const std::string shipped = file_bytes(std::filesystem::path(WUMPLE_DATA_DIR) / name);
    EXPECT_TRUE(map.board.level_text() == shipped) << "make the level files anew: tools/make_levels.py";
    // And back: the shipped board as a map reads as the same board.
    const std::optional<std::string> drawn = map_text(read_level_text(shipped).board());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(read_map(*drawn).board, map.board);
  }
  // No map is left over.
  for (const auto& e : std::filesystem::directory_iterator(kMaps)) {
    const std::string map = e.path().filename().string();
    EXPECT_NE(std::find(maps.begin(), maps.end(), map), maps.end()) << map << " makes no level file of the catalogue";
  }
}

// The script that writes the level files writes the same bytes as the
// board file does.
TEST(ShippedLevelFiles, TheMapScriptWritesThemAlike) {
  if (run_shell("command -v python3 >/dev/null").status != 0) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  const ShellRun run = run_shell("python3 '" WUMPLE_SOURCE_DIR "/tools/make_levels.py' --data '" + dir.path.string() + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const std::string& name : campaign_files()) {
    SCOPED_TRACE(name);
    const MapRead map = read_map(file_bytes(kMaps / map_of(name)));
    EXPECT_TRUE(dir.read(name) == map.board.level_text());
  }
}

class CampaignLevel : public testing::TestWithParam<int> {};

TEST_P(CampaignLevel, ReadsAsMeantHasAPersonPacedRouteAndReplaysToTheNextLevel) {
  const int level = GetParam();
  const std::string file = std::string(WUMPLE_DATA_DIR) + "/" + level_file_name(static_cast<float>(level));
  const CheckReport report = check_level_file(file);
  EXPECT_TRUE(report.ok()) << format_check_report(report, file);

  ScratchDir dir;
  dir.copy_data();
  CampaignRun run;
  std::vector<unsigned char> next_first_frame;
  {
    InDirectory in(dir.path.string());
    ASSERT_TRUE(in.ok);
    CampaignPlayer player(Pace::person);
    run = solve_campaign(player, level);
    ASSERT_TRUE(run.complete) << run.failure;
    if (level < kLastLevel) {
      // What the real program shows at the first poll of the next level.
      player.set_up();
      play_frame(player.machine(), player.state());
      next_first_frame = player.machine().play_screen.pixels;
    }
  }
  const Route& route = run.levels.back().route;
  EXPECT_TRUE(person_paced(route)) << route_summary(route);

  const Replay r = replay(dir, campaign_script(run, ""));
  EXPECT_EQ(r.run.status, 0) << r.run.output;
  EXPECT_EQ(times_played(r.notes, tune_from_every_octave(kVictoryTune)), level + 1);
  EXPECT_EQ(times_played(r.notes, tune_from_every_octave(kDeathTune)), 0);
  if (level < kLastLevel) {
    EXPECT_TRUE(r.final_shot.pixels == next_first_frame) << "the final shot is not level " << level + 1 << "'s first frame";
  } else {
    expect_completed(dir, r);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, CampaignLevel, testing::Range(0, kLastLevel + 1));

// The two scripts of the whole campaign that ship with the tests, and the
// commands that make them anew.
struct CampaignScript {
  const char* file;
  const char* made_by;
};
const CampaignScript kCampaignScripts[] = {
    {"campaign_demo.txt", "wumple-level solve --level 15 --dir data --out tests/campaign_demo.txt"},
    {"campaign_forgiving.txt", "wumple-level solve --level 15 --dir data --forgiving --out tests/campaign_forgiving.txt"},
};

void PrintTo(const CampaignScript& c, std::ostream* os) { *os << c.file; }

class CampaignScriptReplay : public testing::TestWithParam<CampaignScript> {};

// Each level's keys, as the script gives them: a "# level N" line where they
// begin, and the polls between its keys.
struct ScriptLevels {
  std::vector<int> levels;                 // N of each "# level N" line, in order
  std::vector<std::vector<long>> gaps;     // per level: polls from each key to the next
};

ScriptLevels script_levels(const std::string& script) {
  ScriptLevels out;
  std::istringstream in(script);
  std::string line;
  long polls = 0;
  bool key_seen = false;
  while (std::getline(in, line)) {
    if (line.rfind("# level ", 0) == 0) {
      out.levels.push_back(std::stoi(line.substr(8)));
      out.gaps.emplace_back();
      key_seen = false;
    } else if (line.rfind("polls ", 0) == 0) {
      polls = std::stol(line.substr(6));
    } else if (line.rfind("key ", 0) == 0 && !out.gaps.empty()) {
      if (key_seen) out.gaps.back().push_back(polls);
      key_seen = true;
    }
  }
  return out;
}

TEST_P(CampaignScriptReplay, PlaysTheWholeCampaignToTheCompletionScreenAtAPersonsPace) {
  const CampaignScript& c = GetParam();
  SCOPED_TRACE(std::string("when the level files change, make it anew: ") + c.made_by);
  std::ifstream in(std::string(WUMPLE_SOURCE_DIR "/tests/") + c.file, std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream script;
  script << in.rdbuf();

  // Every level's keys begin at its own comment line, a key at most every
  // third frame.
  const ScriptLevels levels = script_levels(script.str());
  ASSERT_EQ(levels.levels.size(), static_cast<std::size_t>(kLastLevel + 1));
  for (int level = 0; level <= kLastLevel; ++level) {
    EXPECT_EQ(levels.levels[static_cast<std::size_t>(level)], level);
    for (const long gap : levels.gaps[static_cast<std::size_t>(level)]) EXPECT_GE(gap, kPersonKeyEvery) << "level " << level;
  }

  ScratchDir dir;
  dir.copy_data();
  const Replay r = replay(dir, script.str());
  EXPECT_EQ(times_played(r.notes, tune_from_every_octave(kVictoryTune)), kLastLevel + 1);
  EXPECT_EQ(times_played(r.notes, tune_from_every_octave(kDeathTune)), 0);
  expect_completed(dir, r);
}

INSTANTIATE_TEST_SUITE_P(ShortestAndForgiving, CampaignScriptReplay, testing::ValuesIn(kCampaignScripts),
                         [](const testing::TestParamInfo<CampaignScript>& info) {
                           return std::string(info.param.file).find("forgiving") != std::string::npos ? "Forgiving" : "Demo";
                         });

}  // namespace
}  // namespace wumple
