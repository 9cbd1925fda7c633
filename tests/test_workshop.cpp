// Tests of the level workshop's session against the level makers' commands
// run on the campaign it saves: the same check report (with each finding at
// its tile), the same first frame, the same solve script, the earlier
// slots' boards taken into account; and the mending of files into the
// game's format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/level.h"
#include "levelkit/board_file.h"
#include "levelkit/level_tools.h"
#include "levelkit/workshop.h"
#include "platform/services.h"
#include "play/play.h"
#include "scenario_support.h"
#include "shell/game.h"
#include "test_support.h"

namespace wumple {
namespace {

// A session with the campaign's own files, in a scratch folder beside the
// campaign it saves.
struct Session {
  ScratchDir dir;
  Workshop workshop{dir.file("session")};
  Session() { EXPECT_TRUE(workshop.open_campaign(WUMPLE_DATA_DIR)); }
  // `wumple-level ARGS` run where the saved campaign's folder lies, or in
  // it.
  ShellRun tool(const std::string& args, bool inside = false) {
    EXPECT_TRUE(workshop.save_campaign(dir.file(kWorkshopFolderName)));
    const std::string where = inside ? dir.file(kWorkshopFolderName) : dir.path.string();
    return run_shell("cd '" + where + "' && '" WUMPLE_LEVEL "' " + args + " 2>/dev/null");
  }
};

// Level 0's board: a corridor from the worm's start up to the pellet's row
// and along it, in lava.
std::string corridor() {
  BoardFile b = BoardFile::filled(639, "4");
  for (int i = 0; i < 9; ++i) b.items[*tile_index({50.0f + 10 * i, 110.0f - 10 * i})] = "6";
  for (int i = 0; i < 10; ++i) b.items[*tile_index({40.0f + 10 * i, 30})] = "6";
  return b.level_text();
}

TEST(Workshop, MendsFilesIntoTheGamesFormat) {
  struct Case {
    const char* text;
    const char* mended;
  };
  const Case cases[] = {
      {"6\r\n2\r\n*\r\n", "6\r\n2\r\n*\r\n"},                // already in the format
      {"6\n2\n*\n", "6\r\n2\r\n*\r\n"},                       // line feeds alone
      {"6\r2\r*\r", "6\r\n2\r\n*\r\n"},                       // carriage returns alone
      {"6\r\n2", "6\r\n2\r\n*\r\n"},                          // no end marker, no last line end
      {"6,2\r\n 7 \r\n*\r\nafter\r\n", "6\r\n2\r\n7\r\n*\r\n"},  // two on a line, blanks, text after the end
      {"\r\n5\r\n*\r\n", "\r\n5\r\n*\r\n"},                   // items that are not tile codes stay
      {"", "*\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mend_level_text(c.text), c.mended);
  }
}

TEST(Workshop, KnowsTheItemsALineKeeps) {
  struct Case {
    const char* item;
    bool keeps;
  };
  const Case cases[] = {
      {"6", true}, {"", true}, {"22", true}, {"x y", true},
      {" 5", false}, {"5 ", false},             // the reader drops the blanks
      {"a,b", false},                           // a comma ends an item
      {"\"5\"", false},                         // a quoted item loses its quotes
      {"a\nb", false}, {"a\rb", false},         // line ends
      {"*", false},                             // the end marker
  };
  for (const Case& c : cases) EXPECT_EQ(item_keeps_its_line(c.item), c.keeps) << "'" << c.item << "'";
}

TEST(Workshop, CheckReportsAsTheToolAndPointsEachFindingAtItsTile) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<long long> tiles;  // of the findings, in the report's order
  };
  const Case cases[] = {
      {"clean", "6\r\n2\r\n*\r\n", {}},
      {"items that are not tile codes", "6\r\n5\r\n2\r\n\r\n*\r\n", {1, 3}},
      {"two on a line", "6\r\nx,2\r\n7\r\n*\r\n", {1, 2}},
      {"the second on a line not a tile code", "6\r\n2,x\r\n*\r\n", {2, 2}},
      {"no end marker", "6\r\n2\r\n", {2}},
      {"text after the end marker", "6\r\n*\r\nmore\r\n", {1}},
      {"line feeds alone", "6\n2\n*\n", {1, 0, 0}},  // one long item, and no end marker after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.workshop.open(3, c.text);
    const SlotCheck check = s.workshop.check(3);
    const ShellRun run = s.tool("check " + std::string(level_file_name(3)), true);
    EXPECT_EQ(check.report, run.output);
    EXPECT_EQ(check.ok, run.status == 0);
    std::vector<long long> tiles;
    for (const Finding& f : check.findings) tiles.push_back(f.tile);
    EXPECT_EQ(tiles, c.tiles) << check.report;
  }
}

TEST(Workshop, PictureIsTheToolsRenderWithTheEarlierBoardsTakenIntoAccount) {
  // Level 0's board one tile long: every later board starts on the other
  // shade, and level 2's first tile, not a tile code, takes the colour of
  // level 1's last.
  Session s;
  s.workshop.open(0, "6\r\n*\r\n");
  s.workshop.open(2, "x\r\n" + s.workshop.text(2));
  for (int level : {0, 2, 15}) {
    SCOPED_TRACE(level);
    HeadlessHost host;
    Machine m;
    ASSERT_EQ(s.workshop.picture(level, m, host), "");
    const std::string shot = "level" + std::to_string(level) + ".pgm";
    ASSERT_EQ(s.tool("render --level " + std::to_string(level) + " --dir " + kWorkshopFolderName + " " + shot).status, 0);
    const Shot rendered = read_pgm(s.dir.file(shot));
    ASSERT_EQ(rendered.pixels.size(), m.play_screen.pixels.size());
    EXPECT_TRUE(rendered.pixels == m.play_screen.pixels);

    // The state the game's own set-up starts from for a play of the slot
    // draws the same board.
    GameState g = s.workshop.state_before(level);
    InDirectory in(s.workshop.folder());
    HeadlessHost play_host;
    Machine play;
    init_machine(play, play_host, kNoon);
    select_screen(play, ScreenMode::play);
    set_up_level_without_stars(play, g);
    play_frame(play, g);
    EXPECT_TRUE(play.play_screen.pixels == m.play_screen.pixels);
  }
  // A board without its end marker stops the picture, as it stops the game.
  s.workshop.open(1, "6\r\n");
  HeadlessHost host;
  Machine m;
  EXPECT_NE(s.workshop.picture(1, m, host).find("level 1"), std::string::npos);
}

TEST(Workshop, TheCampaignPlayedUpToALevelDrawsItAsTheToolRendersItAsPlayed) {
  Session s;
  ASSERT_EQ(s.tool("render --level 14 --dir " + std::string(kWorkshopFolderName) + " --as-played played.pgm").status, 0);
  InDirectory in(s.workshop.folder());
  HeadlessHost host;
  Machine m;
  init_machine(m, host, kNoon);
  GameState g;
  ASSERT_EQ(play_up_to_level(14, m, host, g), "");
  EXPECT_EQ(g.level_index, 14.0f);
  set_up_level_without_stars(m, g);
  play_frame(m, g);
  EXPECT_TRUE(read_pgm(s.dir.file("played.pgm")).pixels == m.play_screen.pixels);

  // Walled in, level 0 stops the run: the answer says so, and the state
  // given is left as it was.
  s.workshop.open(0, BoardFile::filled(639, "4").level_text());
  GameState untouched;
  untouched.level_index = 7;
  EXPECT_EQ(play_up_to_level(3, m, host, untouched), "l1.txt (level 0), which comes before, has no way");
  EXPECT_EQ(untouched.level_index, 7.0f);
}

// The solve command's arguments, after "wumple-level ".
std::string solve_arguments(int level, Pace pace) { return workshop_solve_command(level, pace).substr(13); }

TEST(Workshop, SolveIsTheToolsScriptLevelByLevel) {
  Session s;
  s.workshop.open(0, corridor());
  {
    CampaignSolve solve(s.workshop, 1, Pace::person);
    std::vector<int> levels;
    do levels.push_back(solve.next_level());
    while (solve.step());
    EXPECT_EQ(levels, (std::vector<int>{0, 1}));
    ASSERT_TRUE(solve.run().complete) << solve.run().failure;
    const ShellRun run = s.tool(solve_arguments(1, Pace::person));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(solve.output(), run.output);
  }
  {
    // Free pace; and no way once level 0 is walled in.
    CampaignSolve solve(s.workshop, 0, Pace::free);
    while (solve.step()) {
    }
    EXPECT_EQ(solve.output(), s.tool(solve_arguments(0, Pace::free)).output);
    s.workshop.open(0, BoardFile::filled(639, "4").level_text());
    CampaignSolve none(s.workshop, 3, Pace::person);
    EXPECT_FALSE(none.step());
    EXPECT_EQ(none.output(), "no way");
    const ShellRun run = s.tool(solve_arguments(3, Pace::person));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "no way\n");
  }
}

TEST(Workshop, SharedFilesAndTheSavedCampaign) {
  Session s;
  // Levels 13 and 14 read one file, as do 8 and 15.
  s.workshop.open(13, "2\r\n*\r\n");
  EXPECT_EQ(s.workshop.text(14), "2\r\n*\r\n");
  s.workshop.open(15, "7\r\n*\r\n");
  EXPECT_EQ(s.workshop.text(8), "7\r\n*\r\n");
  ASSERT_TRUE(s.workshop.save_campaign(s.dir.file("saved")));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(s.dir.file("saved"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> files = campaign_files();
  EXPECT_EQ(files.size(), 14u);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(names, files);
  EXPECT_EQ(s.dir.read("saved/ll12.iso"), "2\r\n*\r\n");
  EXPECT_EQ(s.dir.read("saved/le1.iso"), file_bytes(std::string(WUMPLE_DATA_DIR) + "/le1.iso"));
}

}  // namespace
}  // namespace wumple
