// Tests of the forgiveness tools on small boards drawn as maps: the
// forgiving route waits after a slide where the shortest one does not, turns
// on water in the middle of the frames a watching player has, and crosses
// the band well inside its green; each key's window for a watching player;
// replays with keys moved in time, keys moved onto one frame included; the
// jitter measure's seed; and `wumple-level forgiveness` itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "levelkit/forgiveness.h"
#include "levelkit/forgiveness_report.h"
#include "levelkit/solver.h"
#include "level/level.h"
#include "platform/screen.h"
#include "shell/game.h"
#include "test_support.h"

namespace wumple {
namespace {

// A board drawn as the level makers draw it (tools/levels/*.map): 19 rows
// of 32 tiles; '.' gap, '=' path, ',' grass, '~' water, '^' lava, and '@'
// '*' for the worm's start and the pellet's tile (both path). Row r,
// column c is where the worm stands at x = 10 + 10c, y = 15 + 10r. Rows
// not given are lava.
std::string map_file(const std::vector<std::string>& rows) {
  std::string out;
  for (std::size_t r = 0; r < 19; ++r) {
    const std::string row = r < rows.size() ? rows[r] : std::string(32, '^');
    EXPECT_EQ(row.size(), 32u) << "row " << r;
    for (const char ch : row) {
      const char* code = ch == '.' ? "0" : ch == ',' ? "2" : ch == '~' ? "1" : ch == '^' ? "4" : "6";
      out += std::string(code) + "\r\n";
    }
  }
  return out + "*\r\n";
}

// A level set up on a fresh machine from the board in the current folder,
// as the campaign sets it up: the play screen, the catalogue's start, the
// ramps of level 0 and the band of levels 13 to 15.
struct SetUpLevel {
  TestMachine t;
  explicit SetUpLevel(int level, const std::vector<std::string>& rows) {
    write_file(level_file_name(static_cast<float>(level)), map_file(rows));
    t.g.game_mode = 1;
    t.g.level_index = static_cast<float>(level);
    set_up_level(t.m, t.g);
  }
};

// Level 0 (the worm at row 9, column 4; the pellet at row 1, column 3):
// a river east from the start, then a path north-east and west along the
// top. The key after the slide turns the worm north-east; pressed while it
// still slides, the worm turns on the river into the lava.
const std::vector<std::string> kRiver = {
    "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^",
    "^^,*,,,^^^^^^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,,^^^^^^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,,==============^^^^^^^^^^^",
    "^^^^^^^^^^^^^^^^^^^=^^^^^^^^^^^^",
    "^^^^^^^^^^^^^^^^^^=^^^^^^^^^^^^^",
    "^^^^^^^^^^^^^^^^^=^^^^^^^^^^^^^^",
    "^^^^^^^^^^^^^^^^=^^^^^^^^^^^^^^^",
    "^^^^^^^^^^^^^^^=^^^^^^^^^^^^^^^^",
    "^^^^@~~~~~~~~~=^^^^^^^^^^^^^^^^^",
};

// Level 0 again: from the lawn, a channel north-east into the lava, with
// a bank along its west side beside its fourth to eighth tiles only, and
// a road from the bank's top to the pellet's lawn. Turning west in any of
// five frames lands on the bank.
const std::vector<std::string> kChannel = {
    "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^",
    "^^,*,,,^^^^^^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,,^^^^^^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,,^^^^^^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,,^^^^^^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,,======,,~^^^^^^^^^^^^^^^^",
    "^^^^^^^^^^^^,,~^^^^^^^^^^^^^^^^^",
    "^^^^^^^^^^^,,~^^^^^^^^^^^^^^^^^^",
    "^^^^^^^^^^,,~^^^^^^^^^^^^^^^^^^^",
    "^^,,@,^^^,,~^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,^^^^~^^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,^^^~^^^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,^^~^^^^^^^^^^^^^^^^^^^^^^^",
    "^^,,,,,=^^^^^^^^^^^^^^^^^^^^^^^^",
};

// The frames of a route that read a key, from 1.
std::vector<int> key_frames(const Route& r) {
  std::vector<int> out;
  for (std::size_t f = 0; f < r.keys.size(); ++f)
    if (!r.keys[f].empty()) out.push_back(static_cast<int>(f) + 1);
  return out;
}

// The frames during which the worm is on water (its probe on colour 1 or
// 9 of the board as built), from 1, in a route's track.
bool on_water(const Machine& m, const WormPlace& p) {
  const long long x = to_pixel(p.x + 4), y = to_pixel(p.y - 4);
  if (x < 0 || y < 0 || x >= 320 || y >= 200) return false;
  const int c = m.play_screen.pixels[static_cast<std::size_t>(y * 320 + x)];
  return c == 1 || c == 9;
}

// The first frame from `from` on (counted from 1) whose slide brings the
// worm off the water: the key read in that frame already finds it on dry
// ground.
int first_dry_frame(const Machine& m, const Route& r, int from) {
  for (int f = from; f <= static_cast<int>(r.track.size()); ++f)
    if (!on_water(m, r.track[static_cast<std::size_t>(f - 1)])) return f;
  return -1;
}

TEST(ForgivingRoute, WaitsAfterASlideWhereTheShortestDoesNot) {
  ScratchDir folder(ScratchDir::entered);
  SetUpLevel level(0, kRiver);
  const Machine& m = level.t.m;
  const GameState& g = level.t.g;
  const Route shortest = find_route(m, g, Pace::person);
  const Route forgiving = find_forgiving_route(m, g);
  ASSERT_TRUE(shortest.found);
  ASSERT_TRUE(forgiving.found);
  EXPECT_GT(forgiving.frames, shortest.frames);

  // The first key steps onto the river; the second turns the worm once it
  // stands on the far bank.
  for (const Route* r : {&shortest, &forgiving}) {
    const std::vector<int> keys = key_frames(*r);
    ASSERT_GE(keys.size(), 2u);
    const int dry = first_dry_frame(m, *r, keys[0] + 1);
    ASSERT_GT(dry, 0);
    const int wait = keys[1] - dry;
    if (r == &shortest) {
      EXPECT_EQ(wait, 0) << "the shortest route presses the key as the slide ends";
    } else {
      EXPECT_GE(wait, kEnoughMargin) << route_summary(*r);
    }
  }

  // The watching window of that key opens where the slide ends.
  const std::vector<KeyWindow> w = watching_windows(m, g, forgiving);
  ASSERT_GE(w.size(), 2u);
  EXPECT_FALSE(w[1].from_previous);
  EXPECT_TRUE(w[1].open_ended);
  EXPECT_LE(w[1].earliest, -kEnoughMargin);
  EXPECT_GE(w[1].margin(), kEnoughMargin);

  // Moved by up to three frames, the forgiving route always holds; the
  // shortest one sometimes turns the worm on the river.
  EXPECT_EQ(jitter_success(m, g, forgiving, 3, 60, 1, 2).successes, 60);
  const JitterResult loose = jitter_success(m, g, shortest, 1, 60, 1, 2);
  EXPECT_LT(loose.successes, 60);
  EXPECT_GT(loose.successes, 0);
}

TEST(ForgivingRoute, TurnsOnWaterInTheMiddleOfTheWatchingWindow) {
  ScratchDir folder(ScratchDir::entered);
  SetUpLevel level(0, kChannel);
  const Machine& m = level.t.m;
  const GameState& g = level.t.g;
  const Route r = find_forgiving_route(m, g);
  ASSERT_TRUE(r.found);
  const std::vector<KeyWindow> windows = watching_windows(m, g, r);
  ASSERT_EQ(windows.size(), static_cast<std::size_t>(key_count(r)));

  // The one key pressed on the water is the turn west, and it has the
  // five frames in which the worm passes the bank.
  int turns = 0;
  for (const KeyWindow& w : windows) {
    if (w.where != "turn on water") continue;
    ++turns;
    EXPECT_EQ(w.key, "o");
    EXPECT_EQ(w.length(), 5);
    EXPECT_EQ(w.earliest, -2);
    EXPECT_EQ(w.latest, 2);
    EXPECT_FALSE(w.from_previous);
    EXPECT_FALSE(w.open_ended);
  }
  EXPECT_EQ(turns, 1) << route_summary(r);
  const int tightest = tightest_window(windows);
  ASSERT_GE(tightest, 0);
  EXPECT_EQ(windows[static_cast<std::size_t>(tightest)].where, "turn on water");
}

TEST(ReplayShifted, KeysKeepTheirOrderAndOnlyTheirTimingOnWaterCounts) {
  ScratchDir folder(ScratchDir::entered);
  SetUpLevel level(0, kChannel);
  const Machine& m = level.t.m;
  const GameState& g = level.t.g;
  const Route r = find_forgiving_route(m, g);
  ASSERT_TRUE(r.found);
  const std::vector<KeyWindow> windows = watching_windows(m, g, r);
  std::size_t turn = 0;
  while (turn < windows.size() && windows[turn].where != "turn on water") ++turn;
  ASSERT_LT(turn, windows.size());
  ASSERT_GE(turn, 1u);
  const std::size_t keys = windows.size();

  struct Case {
    const char* name;
    std::vector<int> shifts;
    bool reaches;
  };
  auto only = [&](std::size_t i, int by) {
    std::vector<int> s(keys, 0);
    s[i] = by;
    return s;
  };
  auto from = [&](std::size_t i, int by) {
    std::vector<int> s(keys, 0);
    for (std::size_t k = i; k < keys; ++k) s[k] = by;
    return s;
  };
  std::vector<Case> cases = {
      {"as the route has them", std::vector<int>(keys, 0), true},
      {"the turn a frame late", only(turn, 1), false},
      {"the turn a frame early", only(turn, -1), false},
      // The step onto the channel and every key after it, all a frame
      // late: the worm stood still before them, so nothing changes.
      {"the step onto the channel and all after it late", from(turn - 1, 1), true},
      {"all keys early", from(0, -2), true},
  };
  // A key moved onto the frame of the key before it (or before it) is
  // pressed after it and read a frame later: on the lawn that is harmless.
  std::vector<int> crowd(keys, 0);
  crowd[1] = -kPersonKeyEvery;
  cases.push_back({"the second key onto the first's frame", crowd, true});
  std::vector<int> early(keys, 0);
  early[0] = -5;
  cases.push_back({"the first key before the level begins", early, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replay_shifted(m, g, r, c.shifts), c.reaches);
  }
}

TEST(JitterSuccess, TheSameSeedGivesTheSameFiguresOnAnyNumberOfThreads) {
  ScratchDir folder(ScratchDir::entered);
  SetUpLevel level(0, kChannel);
  const Route r = find_forgiving_route(level.t.m, level.t.g);
  ASSERT_TRUE(r.found);
  const JitterResult one = jitter_success(level.t.m, level.t.g, r, 1, 90, 7, 1);
  const JitterResult four = jitter_success(level.t.m, level.t.g, r, 1, 90, 7, 4);
  EXPECT_EQ(one.successes, four.successes);
  EXPECT_EQ(one.trials, 90);
  // One key on the water must keep its frame against the key before it:
  // with each moved by -1..1, that holds for a third of the draws.
  EXPECT_GT(one.rate(), 0.15);
  EXPECT_LT(one.rate(), 0.55);
}

TEST(ForgivingRoute, CrossesTheBandWellInsideItsGreen) {
  // Level 13 (the worm at row 16, column 4), the band over rows 9 and 10:
  // a path up to a tile below the band, and a road from above it home.
  const std::vector<std::string> rows = {
      "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^",
      "^^,*,,,^^^^^^^^^^^^^^^^^^^^^^^^^",
      "^^,,,,,^^^^^^^^^^^^^^^^^^^^^^^^^",
      "^^,,,,,===========^^^^^^^^^^^^^^",
      "^^^^^^^^^^^^^^^^=^^^^^^^^^^^^^^^",
      "^^^^^^^^^^^^^^^=^^^^^^^^^^^^^^^^",
      "^^^^^^^^^^^^^^=^^^^^^^^^^^^^^^^^",
      "^^^^^^^^^^^^^=^^^^^^^^^^^^^^^^^^",
      "^^^^^^^^^^^^=^^^^^^^^^^^^^^^^^^^",
      "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^",
      "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^",
      "^^^^^^^^^=^^^^^^^^^^^^^^^^^^^^^^",
      "^^^^^^^^=^^^^^^^^^^^^^^^^^^^^^^^",
      "^^^^^^^=^^^^^^^^^^^^^^^^^^^^^^^^",
      "^^^^^^=^^^^^^^^^^^^^^^^^^^^^^^^^",
      "^^^^^=^^^^^^^^^^^^^^^^^^^^^^^^^^",
      "^^^^@^^^^^^^^^^^^^^^^^^^^^^^^^^^",
  };
  ScratchDir folder(ScratchDir::entered);
  SetUpLevel level(13, rows);
  const Machine& m = level.t.m;
  const GameState& g = level.t.g;
  const Route shortest = find_route(m, g, Pace::person);
  const Route forgiving = find_forgiving_route(m, g);
  ASSERT_TRUE(shortest.found);
  ASSERT_TRUE(forgiving.found);
  const std::size_t keys = static_cast<std::size_t>(key_count(forgiving));

  // The whole forgiving route may be played six frames early or late and
  // still find the band green; the shortest steps onto it in its first
  // green frame, and a frame early is too early.
  EXPECT_TRUE(replay_shifted(m, g, forgiving, std::vector<int>(keys, -kEnoughMargin)));
  EXPECT_TRUE(replay_shifted(m, g, forgiving, std::vector<int>(keys, kEnoughMargin)));
  EXPECT_TRUE(replay_shifted(m, g, shortest, {}));
  EXPECT_FALSE(replay_shifted(m, g, shortest, std::vector<int>(static_cast<std::size_t>(key_count(shortest)), -1)));

  const std::vector<KeyWindow> windows = watching_windows(m, g, forgiving);
  int onto = 0;
  for (const KeyWindow& w : windows) onto += w.where.find("onto the band") != std::string::npos;
  EXPECT_GE(onto, 1) << route_summary(forgiving);
  EXPECT_EQ(jitter_success(m, g, forgiving, 3, 40, 1, 2).successes, 40);
  EXPECT_LT(jitter_success(m, g, shortest, 1, 40, 1, 2).successes, 40);
}

// ---------------------------------------------------------------------------
// The command line

struct ToolRun {
  int status = -1;
  std::string output;
};

ToolRun run_tool(const std::string& args) {
  ToolRun run;
  const std::string command = "'" WUMPLE_LEVEL "' " + args + " 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, n);
  const int raw = pclose(p);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(WumpleLevelForgiveness, ReportsTheRouteItsWindowsAndTheFigures) {
  ScratchDir folder(ScratchDir::entered);
  write_file(level_file_name(0), map_file(kChannel));
  const ToolRun run = run_tool("forgiveness --level 0 --trials 30 --jobs 2");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* part : {"level 0 (l1.txt): forgiving route, pellet in frame", "turn on water: window -2..+2 (5 frames)",
                           "tightest window: 5 (turn on water, frame", "| 0 | l1.txt |", "(30 trials a spread, seed 1)"})
    EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;

  const ToolRun solved = run_tool("solve --level 0 --forgiving --out forgiving.txt");
  EXPECT_EQ(solved.status, 0) << solved.output;
  const std::string script = file_bytes("forgiving.txt");
  EXPECT_NE(script.find("each level by its\n# forgiving route"), std::string::npos) << script;
  EXPECT_NE(script.find("\n# level 0 (l1.txt)"), std::string::npos) << script;

  // At half speed the same frames, and what they last for a player: the
  // 5-frame window 333 ms instead of 167, a frame's move 67 ms.
  const ToolRun half = run_tool("forgiveness --level 0 --trials 30 --jobs 2 --speed 50");
  EXPECT_EQ(half.status, 0) << half.output;
  for (const char* part : {"at 50% speed: a frame lasts 67 ms", "turn on water: window -2..+2 (5 frames (333 ms))",
                           "keys moved at random: +-1 (67 ms) ", "| +-1 (67 ms) | +-2 (133 ms) | +-3 (200 ms) |"})
    EXPECT_NE(half.output.find(part), std::string::npos) << part << "\n" << half.output;
  EXPECT_EQ(real_milliseconds(3, 100), 100.0);
  EXPECT_NEAR(real_milliseconds(3, 50), 200.0, 1e-9);
  EXPECT_NEAR(real_milliseconds(3, 70), 1000.0 / 7.0, 1e-9);

  for (const char* bad : {"forgiveness --trials 0", "forgiveness --jobs x", "forgiveness --forgiving", "solve --level 0 --seed",
                          "forgiveness --speed 45", "forgiveness --speed"}) {
    SCOPED_TRACE(bad);
    const ToolRun r = run_tool(bad);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("usage"), std::string::npos) << r.output;
  }
}

}  // namespace
}  // namespace wumple
