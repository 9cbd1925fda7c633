// Tests of the level makers' tools: `check` on small level files (against
// what the game's board walk reads), `render` against the real first frame
// of play, and the solver on small boards whose shortest routes are known,
// including boards without a way.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------------------
// The board file

// The board walk of the game over a level file's text: where it leaves the
// cursor, or nothing when it fails.
std::optional<Point> walk_text(const std::string& text) {
  TestMachine t;
  start_board_walk(t.g);
  open_bytes_for_reading(t.m, text);
  try {
    build_board(t.m, t.g);
  } catch (const PlatformFailure&) {
    close_files(t.m);
    return std::nullopt;
  }
  return Point{t.g.cursor_x, t.g.cursor_y};
}

TEST(BoardFile, WritesCrLfLinesAndTheEndMarkerAndReadsThemBackAsTheGameDoes) {
  // Every tile code, and items that are not one, over more than a row.
  BoardFile board;
  for (int i = 0; i < 5; ++i)
    for (const char* item : {"6", "2", "0", "4", "1", "7", "22", ""}) board.items.push_back(item);
  const std::string text = board.level_text();
  EXPECT_EQ(text.substr(0, 9), "6\r\n2\r\n0\r\n");
  EXPECT_EQ(text.substr(text.size() - 5), "\r\n*\r\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 41);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 41);

  const LevelRead read = read_level_text(text);
  EXPECT_TRUE(read.end_marker);
  EXPECT_EQ(read.board(), board);
  ASSERT_EQ(read.items.size(), 41u);
  // Each item begins on its own line and the reader stops past its CR.
  std::size_t line_start = 0;
  for (const ItemRead& item : read.items) {
    EXPECT_EQ(item.begin, line_start) << item.text;
    EXPECT_EQ(item.end, line_start + item.text.size() + 1) << item.text;
    line_start = item.end + 1;
  }
  // The game's walk draws the same number of tiles.
  const std::optional<Point> cursor = walk_text(text);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(tile_index(*cursor), std::optional<std::size_t>(40));
}

// What the kit reads is what the game's reader reads, the awkward bytes too.
TEST(BoardFile, ReadsAwkwardBytesAsTheGamesReader) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> board;
    bool end_marker;
    std::vector<std::size_t> begins;
  };
  const Case cases[] = {
      {"blanks and line feeds before items", " 2 \r\n\n \n6\r\n*", {"2", "6"}, true, {1, 8, 11}},
      {"a comma line and a quoted item", "6,2\r\n\"7\"\r\n*\r\n", {"6", "2", "7"}, true, {0, 2, 5, 10}},
      {"no end marker", "6\r\n2\r\n", {"6", "2"}, false, {0, 3}},
      {"line feeds alone", "6\n2\n*\n", {"62*"}, false, {0}},
      {"nothing at all", "", {}, false, {}},
      {"after the end marker", "*\r\n6\r\n", {}, true, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LevelRead read = read_level_text(c.bytes);
    EXPECT_EQ(read.board().items, c.board);
    EXPECT_EQ(read.end_marker, c.end_marker);
    std::vector<std::size_t> begins;
    for (const ItemRead& item : read.items) begins.push_back(item.begin);
    EXPECT_EQ(begins, c.begins);
    const std::optional<Point> cursor = walk_text(c.bytes);
    EXPECT_EQ(cursor.has_value(), c.end_marker);
    if (cursor) {
      EXPECT_EQ(tile_index(*cursor), std::optional<std::size_t>(read.items.size() - 1));
    }
  }
}

TEST(BoardFile, TileAnchorsAreWhereTheGamesWalkDrawsThem) {
  for (const std::size_t items : {1, 2, 32, 33, 64, 65, 640}) {
    SCOPED_TRACE(testing::Message() << items << " items");
    const std::optional<Point> cursor = walk_text(BoardFile::filled(items - 1, "6").level_text());
    ASSERT_TRUE(cursor);
    const Point anchor = tile_anchor(items - 1);
    EXPECT_EQ(anchor.x, cursor->x);
    EXPECT_EQ(anchor.y, cursor->y);
    EXPECT_EQ(tile_index(anchor), std::optional<std::size_t>(items - 1));
  }
  const BoardFile board = BoardFile::filled(33, "2");
  EXPECT_EQ(board.rows(), 2);
  EXPECT_EQ(&board.at(1, 0), &board.items[32]);
  EXPECT_THROW(board.at(1, 1), std::out_of_range);
  EXPECT_THROW(board.at(0, 32), std::out_of_range);
  for (const Point off : {Point{0, 20}, Point{330, 20}, Point{15, 20}, Point{10, 10}, Point{10, 25}})
    EXPECT_FALSE(tile_index(off)) << off.x << ", " << off.y;
}

TEST(Maps, GlyphsStandForTheGamesTileCodesAndEachCodeHasOne) {
  for (const MapGlyph& g : kMapGlyphs) EXPECT_TRUE(terrain_colour(g.tile_code, 1)) << g.glyph;
  int codes = 0;
  for (int c = 0; c < 256; ++c) {
    const std::string item(1, static_cast<char>(c));
    if (!terrain_colour(item, 1)) continue;
    ++codes;
    const std::optional<std::string> map = map_text(BoardFile{{item}});
    ASSERT_TRUE(map) << "no glyph for " << item;
    EXPECT_EQ(read_map(*map).board.items, std::vector<std::string>{item});
  }
  EXPECT_EQ(codes, 6);
  EXPECT_FALSE(map_text(BoardFile{{"6", "3"}}));
}

TEST(Maps, ReadAndWrittenBothWays) {
  const std::string map =
      "# a comment, and a blank line\r\n"
      "\r\n" +
      std::string(32, '=') + "\r\n" + ".,:~^@*M" + std::string(24, '^') + "\n" + "~~,";
  const MapRead read = read_map(map);
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.board.items.size(), 67u);
  EXPECT_EQ(read.board.at(0, 31), "6");
  const std::vector<std::string> second(read.board.items.begin() + 32, read.board.items.begin() + 40);
  EXPECT_EQ(second, (std::vector<std::string>{"0", "2", "7", "1", "4", "6", "6", "6"}));
  EXPECT_EQ(read.board.at(2, 2), "2");
  // Written: the terrain glyphs, 32 a line; read again, the same board.
  const std::optional<std::string> written = map_text(read.board);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, std::string(32, '=') + "\n" + ".,:~^===" + std::string(24, '^') + "\n~~,\n");
  EXPECT_EQ(read_map(*written).board, read.board);

  struct Bad {
    std::string text;
    const char* error;
  };
  const Bad bad[] = {
      {std::string(33, '='), "line 1: 33 tiles, at most 32"},
      {"# map\n==x=", "line 2 column 3: unknown tile 'x'"},
      {"===\n" + std::string(32, '='), "line 2: a row after a short one"},
  };
  for (const Bad& b : bad) EXPECT_EQ(read_map(b.text).error, b.error);
}

// ---------------------------------------------------------------------------
// check

struct CheckCase {
  const char* name;
  std::string bytes;
  bool ok;
  long long items;
  // The problems expected, in order: line (0: the whole file) and a piece
  // of the text.
  std::vector<std::pair<int, std::string>> problems;
};

const std::vector<CheckCase> kCheckCases = {
    {"good", "6\r\n2\r\n7\r\n*\r\n", true, 4, {}},
    {"spaces and quotes around a tile code", " 2 \r\n\"6\"\r\n*\r\n", true, 3, {}},
    {"end marker without a line end", "6\r\n*", true, 2, {}},
    {"line feeds only", "6\n2\n*\n", false, 1,
     {{0, "no end marker"}, {1, "'62*' is not a tile code"}, {1, "3 line feeds without a carriage return, at the end of lines 1, 2 and 3"}}},
    {"one bare line feed among CR LF lines", "6\r\n\n2\r\n*\r\n", false, 3, {{2, "1 line feed without a carriage return"}}},
    {"no end marker", "6\r\n2\r\n", false, 2, {{0, "no end marker"}}},
    {"junk items", "6\r\n3\r\n\r\n22\r\n*\r\n", false, 5,
     {{2, "'3' is not a tile code"}, {3, "an empty item"}, {4, "'22' is not a tile code"}}},
    {"text after the end marker", "6\r\n*\r\n2\r\n", false, 2, {{3, "3 bytes after the end marker"}}},
    {"two items on a line", "6,2\r\n*\r\n", false, 3, {{1, "a second item on the line"}}},
};

// How many items the game's own board walk reads from the file (the end
// marker's included), from where it leaves the board cursor; -1 when the
// walk stops with a failure.
long long items_the_game_reads(const std::string& path) {
  TestMachine t;
  try {
    walk_board(t.m, t.g, path);
  } catch (const PlatformFailure&) {
    close_files(t.m);
    return -1;
  }
  return static_cast<long long>(tile_index({t.g.cursor_x, t.g.cursor_y}).value()) + 1;
}

TEST(CheckLevelFile, FindsEachProblemOnItsLineAndAgreesWithTheGame) {
  ScratchDir dir;
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(c.name);
    dir.write("board.iso", c.bytes);
    const CheckReport r = check_level_file(dir.file("board.iso"));
    ASSERT_TRUE(r.readable);
    EXPECT_EQ(r.ok(), c.ok);
    EXPECT_EQ(r.items, c.items);
    ASSERT_EQ(r.problems.size(), c.problems.size()) << format_check_report(r, "board.iso");
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(r.problems[i].line, c.problems[i].first) << r.problems[i].text;
      EXPECT_NE(r.problems[i].text.find(c.problems[i].second), std::string::npos) << r.problems[i].text;
    }
    // The tool reads the items the game reads.
    const long long game = items_the_game_reads(dir.file("board.iso"));
    EXPECT_EQ(game, r.end_marker ? r.items : -1);
  }
}

TEST(CheckLevelFile, ReportsTheBoardSize) {
  EXPECT_EQ(board_size_text(640), "20 rows x 32, 640 items");
  EXPECT_EQ(board_size_text(33), "2 rows x 32, 33 items (the last row holds 1)");
  ScratchDir dir;
  dir.write("board.iso", "6\r\n*\r\n");
  const std::string text = format_check_report(check_level_file(dir.file("board.iso")), "board.iso");
  EXPECT_NE(text.find("board.iso: board: 1 row x 32, 2 items (the last row holds 2)"), std::string::npos) << text;
  EXPECT_NE(text.find("board.iso: read as meant"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// Fixture boards for level index 0: the worm starts at (50, 105) and the
// pellet (43, 20) is read from the place (40, 25).

// A board of 20 rows of 32 tiles, lava unless set, the last one the end
// marker's. A tile is named by the worm's place that stands on it: the
// probe pixel (x + 4, y - 4) lies inside the tile with anchor (x, y + 5).
class Board {
 public:
  Board() : tiles_(BoardFile::filled(639, "4")) {}
  Board& set(int x, int y, const char* code) {
    tiles_.items.at(tile_index({static_cast<float>(x), static_cast<float>(y + 5)}).value()) = code;
    return *this;
  }
  // Tiles from place (x, y) on, `count` of them, each a step (dx, dy) on.
  Board& line(int x, int y, int dx, int dy, int count, const char* code) {
    for (int i = 0; i < count; ++i) set(x + i * dx, y + i * dy, code);
    return *this;
  }
  std::string file() const { return tiles_.level_text(); }

 private:
  BoardFile tiles_;
};

// A diagonal of path from the start up to (130, 25), then the row of path
// west to the pellet's place.
Board corridor() { return Board().line(50, 105, 10, -10, 9, "6").line(40, 25, 10, 0, 10, "6"); }

// The start tile, a gap east of it, path beyond; from there a diagonal up to
// (150, 25) and the row west to the pellet. The only way on is a jump.
Board gap_board() {
  return Board().set(50, 105, "6").set(60, 105, "0").set(70, 105, "6").line(80, 95, 10, -10, 8, "6").line(40, 25, 10, 0, 12, "6");
}

CampaignRun solve_board(const ScratchDir& dir, const Board& board, Pace pace) {
  dir.write(level_file_name(0), board.file());
  InDirectory in(dir.path.string());
  EXPECT_TRUE(in.ok);
  return solve_campaign(0, pace);
}

// The fewest keys: a turn to north-east and one to west, 80 pixels up by
// four jumps, 90 pixels west by four jumps and a step: 11 keys, the pellet
// read in the frame after the last. On the gap board: the jump over the
// gap, a turn, four jumps up, a turn, 110 pixels west in six keys: 13.
struct KnownRoute {
  const char* name;
  Board (*board)();
  Pace pace;
  int frames;
};
const KnownRoute kKnownRoutes[] = {
    {"corridor, free", corridor, Pace::free, 12},
    {"corridor, person", corridor, Pace::person, 1 + 3 * 10 + 1},
    {"gap, free", gap_board, Pace::free, 14},
    {"gap, person", gap_board, Pace::person, 1 + 3 * 12 + 1},
};

TEST(Solver, ShortestRoutesOnKnownBoards) {
  for (const KnownRoute& k : kKnownRoutes) {
    SCOPED_TRACE(k.name);
    ScratchDir dir;
    const CampaignRun run = solve_board(dir, k.board(), k.pace);
    ASSERT_TRUE(run.complete) << run.failure;
    const Route& r = run.levels.at(0).route;
    EXPECT_EQ(r.frames, k.frames) << route_summary(r);
    EXPECT_EQ(r.keys.size(), static_cast<std::size_t>(r.frames - 1));
    if (k.pace == Pace::person) {
      EXPECT_TRUE(person_paced(r)) << route_summary(r);
    }
    EXPECT_TRUE(r.off_screen_frames.empty());
  }
}

TEST(Solver, TheGapBoardIsCrossedByTheJump) {
  ScratchDir dir;
  const CampaignRun run = solve_board(dir, gap_board(), Pace::free);
  ASSERT_TRUE(run.complete) << run.failure;
  const Route& r = run.levels.at(0).route;
  // Facing east from the start, the first key jumps the gap.
  ASSERT_FALSE(r.keys.empty());
  EXPECT_EQ(r.keys[0], "space");
  EXPECT_EQ(r.track[0].x, 70);
  EXPECT_EQ(r.track[0].y, 105);
}

TEST(Solver, NoWayWhenEveryMoveLandsInLava) {
  // Two tiles of lava all round the start: steps and jumps alike die.
  for (Pace pace : {Pace::free, Pace::person}) {
    ScratchDir dir;
    const CampaignRun run = solve_board(dir, Board().set(50, 105, "6"), pace);
    EXPECT_FALSE(run.complete);
    EXPECT_NE(run.failure.find("no way"), std::string::npos) << run.failure;
    ASSERT_EQ(run.levels.size(), 1u);
    EXPECT_FALSE(run.levels[0].route.found);
  }
}

TEST(Solver, WaterCarriesTheWormWithoutKeys) {
  // The corridor with its western row turned to water, light and dark in
  // turn. Free: a turn and four jumps up (frames 1-5), a turn west (6), a
  // jump onto light water (9) at 110 (7); frame 8 slides it over dark water to
  // 90 and a jump takes it to 70; frame 9 slides it to 50 and a step to 40;
  // frame 10 reads the pellet. A person, who needs 32 frames on the dry
  // corridor, gets there sooner too.
  const Board wet = corridor().line(50, 25, 10, 0, 8, "1");
  ScratchDir free_dir, person_dir;
  const CampaignRun free_run = solve_board(free_dir, wet, Pace::free);
  const CampaignRun person_run = solve_board(person_dir, wet, Pace::person);
  ASSERT_TRUE(free_run.complete) << free_run.failure;
  ASSERT_TRUE(person_run.complete) << person_run.failure;
  EXPECT_EQ(free_run.levels.at(0).route.frames, 10) << route_summary(free_run.levels.at(0).route);
  const Route& r = person_run.levels.at(0).route;
  EXPECT_LT(r.frames, 1 + 3 * 10 + 1) << route_summary(r);
  // Light water onto dark (9 onto 1): two tiles west in one frame, no key.
  bool double_slide = false;
  for (std::size_t f = 1; f < r.track.size(); ++f)
    if (r.keys[f].empty() && r.track[f].y == 25 && r.track[f].x == r.track[f - 1].x - 20) double_slide = true;
  EXPECT_TRUE(double_slide) << route_summary(r);
}

TEST(Solver, SaysWhenTheRouteLeavesTheScreen) {
  // West off the left edge, then four jumps north-east back onto the board:
  // the only way, since everything else is lava.
  ScratchDir dir;
  const Board board = Board().line(20, 105, 10, 0, 4, "6").set(20, 45, "6").set(40, 25, "6");
  const CampaignRun run = solve_board(dir, board, Pace::free);
  ASSERT_TRUE(run.complete) << run.failure;
  const Route& r = run.levels.at(0).route;
  ASSERT_FALSE(r.off_screen_frames.empty());
  for (int f : r.off_screen_frames) EXPECT_LT(r.track.at(static_cast<std::size_t>(f - 1)).x, 0);
  const std::string script = campaign_script(run, "");
  EXPECT_NE(script.find("leaves the screen in frame"), std::string::npos) << script;

  ScratchDir dry;
  const std::string on_screen = campaign_script(solve_board(dry, corridor(), Pace::free), "");
  EXPECT_NE(on_screen.find("stays on the screen"), std::string::npos) << on_screen;
}

// The colour of one pixel of the level clock when it shows `elapsed`
// seconds.
int clock_pixel(float elapsed, int x, int y) {
  TestMachine t;
  t.g.level_clock_start = seconds_since_midnight(t.m) - elapsed;
  show_level_clock(t.m, t.g);
  return t.at(x, y);
}

TEST(Solver, TheLevelClockIsDeadly) {
  // The row of the pellet is path all the way from x = 20 to 300; the
  // clock's cells (rows 16 to 23, columns 232 to 295) hold the probe pixels
  // of the places x = 230 to 290 on it.
  ScratchDir dir;
  dir.write(level_file_name(0), Board().line(20, 25, 10, 0, 29, "6").file());
  InDirectory in(dir.path.string());
  CampaignPlayer player(Pace::free);
  player.set_up();
  const Machine& m = player.machine();
  GameState g = player.state();
  g.facing = 2;

  // A worm whose probe pixel is white on the clock now would live this
  // frame, and a step or jump west takes it off the clock; but the digit
  // changes within the second, so it counts as dead.
  bool tried = false;
  for (int x : {230, 240}) {
    for (int hours = 0; hours < 24 && !tried; ++hours) {
      const float elapsed = static_cast<float>(hours * 3600) + 0.25f;
      if (clock_pixel(elapsed, x + 4, 21) != 15) continue;
      tried = true;
      SCOPED_TRACE(testing::Message() << "x " << x << ", clock at " << hours << " hours");
      g.level_clock_start = seconds_since_midnight(player.machine()) - elapsed;
      g.worm_x = static_cast<float>(x), g.worm_y = 25;
      EXPECT_FALSE(find_route(m, g, Pace::free).found);
      g.worm_x = 220;
      EXPECT_TRUE(find_route(m, g, Pace::free).found);
    }
  }
  EXPECT_TRUE(tried) << "no white clock pixel under a probe";

  // From (300, 25) the straight way west crosses the clock: the route goes
  // round it over the frame's top band, never standing on it.
  g = player.state();
  g.worm_x = 300, g.worm_y = 25, g.facing = 2;
  const Route r = find_route(m, g, Pace::free);
  ASSERT_TRUE(r.found);
  for (const WormPlace& p : r.track) EXPECT_FALSE(p.y == 25 && p.x >= 230 && p.x <= 290) << p.x << ", " << p.y;
}

TEST(Solver, AFirstFrameDeathIsLivedThroughAsTheGameDoes) {
  // Level index 6 starts the worm on row 185. With a ramp's hold carried in
  // (here set by hand) and gravel under it, which keeps the hold, the first
  // attempt falls at once; the fall lets go, and the next attempt has a way.
  ScratchDir dir;
  const std::string grass = BoardFile::filled(640, "2").level_text(), gravel = BoardFile::filled(640, "7").level_text();
  for (int level = 0; level <= 5; ++level) dir.write(level_file_name(static_cast<float>(level)), grass);
  dir.write(level_file_name(6), gravel);
  InDirectory in(dir.path.string());
  CampaignPlayer player(Pace::person);
  ASSERT_TRUE(solve_campaign(player, 5).complete);
  player.state().ramp_flag = 1;
  const CampaignRun run = solve_campaign(player, 6);
  ASSERT_TRUE(run.complete) << run.failure;
  ASSERT_EQ(run.levels.size(), 1u);
  EXPECT_EQ(run.levels[0].deaths, 1);
  EXPECT_EQ(player.state().level_index, 7);
  EXPECT_NE(campaign_script(run, "").find("the first attempt dies in the first frame"), std::string::npos);
}

// ---------------------------------------------------------------------------
// render

TEST(Render, TheBoardWithoutStarsIsTheRealSetUpLessItsStars) {
  // A board of gaps shows the stars behind it: where the real set-up leaves
  // a star, the board without stars is black, and nowhere else do they
  // differ.
  ScratchDir dir;
  dir.write(level_file_name(0), BoardFile{{"0", "6", "0"}}.level_text());
  InDirectory in(dir.path.string());
  TestMachine real, starless;
  real.g.game_mode = starless.g.game_mode = 1;
  set_up_level(real.m, real.g);
  set_up_level_without_stars(starless.m, starless.g);
  int stars = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (real.at(x, y) == starless.at(x, y)) continue;
      ++stars;
      ASSERT_EQ(real.at(x, y), 15) << x << ", " << y;
      ASSERT_EQ(starless.at(x, y), 0) << x << ", " << y;
    }
  }
  EXPECT_GT(stars, 100);
  EXPECT_EQ(real.g.checker_phase, starless.g.checker_phase);
  EXPECT_EQ(real.g.tile_colour, starless.g.tile_colour);
}

// The real first frame of play of `level`, the campaign played up to it by
// its routes.
Screen real_first_frame(int level) {
  CampaignPlayer player(Pace::person);
  if (level > 0) {
    EXPECT_TRUE(solve_campaign(player, level - 1).complete);
  }
  player.set_up();
  play_frame(player.machine(), player.state());
  return player.machine().play_screen;
}

TEST(Render, FirstFrameIsThePlayedOneWithoutStars) {
  ScratchDir dir;
  // Gaps show the stars behind them: a block of them beside the corridor
  // on level 0, a diagonal of them from the start on level 1.
  Board level0 = corridor();
  for (int row = 0; row < 5; ++row) level0.line(180, 95 + 10 * row, 10, 0, 10, "0");
  dir.write(level_file_name(0), level0.file());
  dir.write(level_file_name(1), Board().line(50, 175, 10, -10, 10, "0").file());
  InDirectory in(dir.path.string());
  for (int level : {0, 1}) {
    for (bool as_played : {false, true}) {
      SCOPED_TRACE(testing::Message() << "level " << level << (as_played ? ", as played" : ""));
      const Screen real = real_first_frame(level);
      HeadlessHost host;
      Machine m;
      GameState g;
      ASSERT_EQ(draw_first_frame(m, g, host, level, as_played), "");
      int differ = 0;
      for (std::size_t i = 0; i < real.pixels.size(); ++i) {
        if (real.pixels[i] == m.play_screen.pixels[i]) continue;
        ++differ;
        ASSERT_TRUE(real.pixels[i] == 15 && m.play_screen.pixels[i] == 0) << "pixel " << i % 320 << ", " << i / 320;
      }
      EXPECT_GT(differ, 0);  // the gaps' stars
      // The worm at its start and the pellet are there.
      const Point start = worm_start(static_cast<float>(level), 1), pellet = pellet_position(static_cast<float>(level));
      EXPECT_EQ(read_pixel(m, start.x, start.y), 11);
      EXPECT_EQ(read_pixel(m, pellet.x, pellet.y), 5);
    }
  }
}

TEST(Render, CarriesTheCheckerPhaseOfTheBoardsBefore) {
  // Item 40 of level 1's board (anchor (80, 30)) is path; its shade depends
  // on how many items level 0's board had: 3 items flip the phase, 4 keep it.
  struct Case {
    std::vector<std::string> level0;
    int colour;
  };
  for (const Case& c : {Case{{"6", "6"}, 184}, Case{{"6", "6", "6"}, 6}}) {
    ScratchDir dir;
    dir.write(level_file_name(0), BoardFile{c.level0}.level_text());
    dir.write(level_file_name(1), BoardFile::filled(40, "6").level_text());
    InDirectory in(dir.path.string());
    HeadlessHost host;
    Machine m;
    GameState g;
    ASSERT_EQ(draw_first_frame(m, g, host, 1, false), "");
    EXPECT_EQ(read_pixel(m, 84, 25), c.colour) << c.level0.size() + 1 << " items before";
  }
}

TEST(Render, TheBandLevelsShowTheRedBandOfAFreshPhase) {
  ScratchDir dir;
  dir.copy_data();
  InDirectory in(dir.path.string());
  HeadlessHost host;
  Machine m;
  GameState g;
  ASSERT_EQ(draw_first_frame(m, g, host, 13, false), "");
  // The band, painted over the board in the first frame, rows 100 to 120
  // up to the frame; the worm and the pellet lie elsewhere.
  for (int y = 100; y <= 120; ++y)
    for (int x = 15; x <= 305; ++x) ASSERT_EQ(read_pixel(m, x, y), 4) << x << ", " << y;
}

// ---------------------------------------------------------------------------
// The command line

ShellRun run_tool(const ScratchDir& dir, const std::string& args) {
  return run_shell("cd '" + dir.path.string() + "' && '" WUMPLE_LEVEL "' " + args + " 2>&1");
}

TEST(WumpleLevelTool, ExitStatusAndOutputs) {
  ScratchDir dir;
  dir.write("good.iso", "6\r\n*\r\n");
  dir.write("bad.iso", "6\n*\n");
  std::filesystem::create_directory(dir.path / "data");
  dir.write("data/" + std::string(level_file_name(0)), corridor().file());
  std::filesystem::create_directory(dir.path / "walled");
  dir.write("walled/" + std::string(level_file_name(0)), Board().set(50, 105, "6").file());

  struct Case {
    const char* args;
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"check good.iso", 0, "good.iso: read as meant"},
      {"check bad.iso", 1, "not read as meant"},
      {"check missing.iso", 2, "missing.iso"},
      {"check", 2, "usage"},
      {"render --level 16 out.png", 2, "usage"},
      {"solve --level 0 --dir walled", 1, "no way"},
      {"solve --level 0 --dir data --free --out route.txt", 0, "pellet in frame 12"},
      {"render --level 0 --dir data board.png", 0, ""},
      {"render --level 0 --dir data --palette deutan board-deutan.png", 0, ""},
      {"render --level 0 --dir data --palette red board-red.png", 2, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ShellRun run = run_tool(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
  }
  // The script was written where the tool was started; the picture is a
  // PNG of the play screen.
  EXPECT_NE(dir.read("route.txt").find("key space"), std::string::npos);
  const std::string png = dir.read("board.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 320);
  EXPECT_EQ(be32(20), 200);
  // In a palette the same board in other colours.
  EXPECT_EQ(dir.read("board-deutan.png").size() > 24, true);
  EXPECT_NE(dir.read("board-deutan.png"), png);
}

}  // namespace
}  // namespace wumple
