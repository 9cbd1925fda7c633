// Tests of boards built from level files: where each item's tile goes and
// in which shade, how the shades carry over to the next board, items that
// are not tile codes, broken and junk files, the boards shipped in data/,
// and the random level file with the board it gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "level/level.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "tests/test_support.h"

namespace wumple {
namespace {

using namespace std::string_literals;

// One tile the walk should have drawn: its anchor and colour.
struct Tile {
  float x, y, colour;
};

// Each test runs in a fresh empty folder, since the file services open
// names in the current directory.
class Boards : public ::testing::Test {
 protected:
  // n - 1 path tiles and the end marker.
  static std::string path_board(int n) { return BoardFile::filled(static_cast<std::size_t>(n - 1), "6").level_text(); }

  // The screen the walk should leave: the frame, then a tile, for each item.
  static void draw_expected(TestMachine& r, const std::vector<Tile>& tiles) {
    start_board_walk(r.g);
    for (const Tile& tile : tiles) {
      draw_frame(r.m);
      paint_tile(r.m, r.g, tile.x, tile.y, tile.colour);
    }
  }

  ScratchDir scratch_{ScratchDir::entered};
};

::testing::AssertionResult same_screen(const Machine& actual, const Machine& expected) {
  const std::vector<std::uint8_t>& a = actual.play_screen.pixels;
  const std::vector<std::uint8_t>& e = expected.play_screen.pixels;
  if (a.size() != e.size()) return ::testing::AssertionFailure() << "screen sizes differ";
  int differing = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != e[i] && differing++ == 0) first = i;
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  const int w = actual.play_screen.width;
  return ::testing::AssertionFailure()
         << differing << " pixels differ; first (" << first % w << ", " << first / w << ") is "
         << int(a[first]) << ", expected " << int(e[first]);
}

// Where item k (from 1, the end marker counted) lies on the board, and its
// checker phase when the walk before left phase p0.
Tile anchor_of(int k) {
  return {10.0f + 10.0f * static_cast<float>((k - 1) % 32), 20.0f + 10.0f * static_cast<float>((k - 1) / 32), 0};
}
int phase_of(int k, int p0) { return p0 ^ ((k - (k - 1) / 32) % 2); }

// The two shades of each tile code, phase 1 first.
struct Shades {
  const char* code;
  int phase_1, phase_0;
};
const Shades kShades[] = {
    {"6", 6, 184}, {"2", 2, 192}, {"0", 0, 0}, {"4", 4, 12}, {"1", 1, 9}, {"7", 7, 8},
};

// The tiles a board of tile codes and the end marker should draw.
std::vector<Tile> expected_tiles(const std::vector<std::string>& codes, int p0) {
  std::vector<Tile> tiles;
  float colour = 0;
  for (int k = 1; k <= static_cast<int>(codes.size()) + 1; ++k) {
    if (k <= static_cast<int>(codes.size())) {
      for (const Shades& s : kShades) {
        if (codes[k - 1] == s.code) colour = static_cast<float>(phase_of(k, p0) == 1 ? s.phase_1 : s.phase_0);
      }
    }
    Tile tile = anchor_of(k);
    tile.colour = colour;
    tiles.push_back(tile);
  }
  return tiles;
}

TEST_F(Boards, TilesGoInRowsOf32InACheckerOfTwoShades) {
  std::vector<std::string> codes;
  for (int k = 0; k < 70; ++k) codes.push_back(kShades[k % 6].code);
  write_file("board.iso", BoardFile{codes}.level_text());
  TestMachine t, expected;
  walk_board(t.m, t.g, "board.iso");
  draw_expected(expected, expected_tiles(codes, 0));
  EXPECT_TRUE(same_screen(t.m, expected.m));
  EXPECT_EQ(t.g.tile_code, "*");
  EXPECT_EQ(t.m.file_mode, FileMode::closed);
}

// Where the walk stands after the item k, and with which phase. The first
// tile of a row keeps the phase of the last one of the row above.
struct Stop {
  int k;
  float x, y, phase;
};
const Stop kStops[] = {
    {1, 10, 20, 1},   {2, 20, 20, 0},  {32, 320, 20, 0}, {33, 10, 30, 0},
    {34, 20, 30, 1},  {64, 320, 30, 1}, {65, 10, 40, 1},  {640, 320, 210, 1},
};

TEST_F(Boards, RowChangeKeepsThePhase) {
  for (const Stop& s : kStops) {
    SCOPED_TRACE("item " + std::to_string(s.k));
    write_file("board.iso", path_board(s.k));
    TestMachine t;
    walk_board(t.m, t.g, "board.iso");
    EXPECT_EQ(t.g.cursor_x, s.x);
    EXPECT_EQ(t.g.cursor_y, s.y);
    EXPECT_EQ(t.g.checker_phase, s.phase);
    EXPECT_EQ(phase_of(s.k, 0), s.phase);
  }
}

// The phase is never reset: a second walk of the same n items is shaded like
// the first exactly when n - (n - 1) div 32 is even, else with every tile's
// shades swapped.
TEST_F(Boards, NextBoardStartsFromThePhaseLeftBehind) {
  for (const int n : {2, 3, 32, 33, 34, 64, 65, 66, 640}) {
    SCOPED_TRACE("items " + std::to_string(n));
    write_file("board.iso", path_board(n));
    TestMachine t;
    walk_board(t.m, t.g, "board.iso");
    const std::vector<std::uint8_t> first = t.m.play_screen.pixels;
    clear_screen(t.m);
    walk_board(t.m, t.g, "board.iso");
    const bool alike = (n - (n - 1) / 32) % 2 == 0;
    EXPECT_EQ(t.m.play_screen.pixels == first, alike);
    TestMachine expected;
    draw_expected(expected, expected_tiles(std::vector<std::string>(n - 1, "6"), alike ? 0 : 1));
    EXPECT_TRUE(same_screen(t.m, expected.m));
  }
}

// Boards drawn right after program start (or after a previous board) and
// the tiles they should show. The screen is filled with a plain colour
// first, so that gaps show.
struct WalkCase {
  const char* what;
  std::string previous;  // a board walked before, or ""
  std::string file;
  std::vector<Tile> tiles;
};

const WalkCase kWalkCases[] = {
    {"the first item after program start is not a tile code: colour 0", "",
     "5\r\n*\r\n", {{10, 20, 0}, {20, 20, 0}}},
    {"items that are not tile codes keep the colour before them", "",
     "7\r\n3\r\n5\r\n8\r\n9\r\n22\r\n\r\n66\r\n*\r\n",
     {{10, 20, 7}, {20, 20, 7}, {30, 20, 7}, {40, 20, 7}, {50, 20, 7}, {60, 20, 7}, {70, 20, 7},
      {80, 20, 7}, {90, 20, 7}}},
    {"spaces around a code", "", "6\r\n 2 \r\n   2\r\n*\r\n",
     {{10, 20, 6}, {20, 20, 192}, {30, 20, 2}, {40, 20, 2}}},
    {"a comma line gives two tiles", "", "6,2\r\n*\r\n", {{10, 20, 6}, {20, 20, 192}, {30, 20, 192}}},
    {"only the end marker: one tile in the previous board's last colour",
     "7\r\n1\r\n*\r\n", "*\r\n", {{10, 20, 9}}},
};

TEST_F(Boards, ItemsAndTheirTiles) {
  for (const WalkCase& c : kWalkCases) {
    SCOPED_TRACE(c.what);
    TestMachine t, expected;
    if (!c.previous.empty()) {
      write_file("previous.iso", c.previous);
      walk_board(t.m, t.g, "previous.iso");
    }
    fill_screen(t.m, kPlainColour);
    fill_screen(expected.m, kPlainColour);
    write_file("board.iso", c.file);
    walk_board(t.m, t.g, "board.iso");
    draw_expected(expected, c.tiles);
    EXPECT_TRUE(same_screen(t.m, expected.m));
    EXPECT_EQ(t.g.tile_code, "*");
  }
}

// A level file that never reaches its end marker ends the program.
struct BrokenFile {
  const char* what;
  std::string bytes;
};
const BrokenFile kBrokenFiles[] = {
    {"lines ended by line feeds alone are one long item", "6\n2\n*\n"},
    {"no end marker", "6\r\n2\r\n7\r\n"},
    {"empty file", ""},
    {"end marker inside quotes", "6\r\n\"*\r\n"},
};

TEST_F(Boards, FilesWithoutAnEndMarkerFail) {
  for (const BrokenFile& c : kBrokenFiles) {
    SCOPED_TRACE(c.what);
    write_file("board.iso", c.bytes);
    TestMachine t;
    try {
      walk_board(t.m, t.g, "board.iso");
      ADD_FAILURE() << "the walk ended";
    } catch (const PlatformFailure& e) {
      EXPECT_STREQ(e.what(), kInputPastEnd);
    }
    close_files(t.m);
  }
}

// Whatever bytes a file holds, the walk draws one tile per item and stops at
// the end marker.
TEST_F(Boards, JunkAndNulBytesAreJustItems) {
  std::mt19937 random(7);
  std::string junk;
  for (int i = 0; i < 20000; ++i) {
    char c = static_cast<char>(random() % 256);
    if (c == '"') c = '\0';  // no quote to run past the end marker
    junk += c;
  }
  write_file("junk.iso", junk + "\r\n*\r\n");
  TestMachine t;
  walk_board(t.m, t.g, "junk.iso");
  EXPECT_EQ(t.g.tile_code, "*");

  write_file("nul.iso", "6\0\r\n\0\0\r\n\0\r\n*\r\n"s);
  TestMachine u;
  walk_board(u.m, u.g, "nul.iso");
  EXPECT_EQ(u.g.tile_code, "*");
  EXPECT_EQ(u.g.cursor_x, 40);
  EXPECT_EQ(u.g.cursor_y, 20);
}

// Every board the catalogue names, and the random level file the first
// random game deletes, is in data/ with CR LF lines and builds to its end
// marker.
TEST_F(Boards, ShippedBoardsBuild) {
  std::vector<std::string> names = {kRandomLevelFile};
  for (int level = 0; level <= 15; ++level) names.push_back(level_file_name(static_cast<float>(level)));
  std::filesystem::current_path(WUMPLE_DATA_DIR);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string bytes = file_bytes(name);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "*\r\n");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare line feed at byte " << i;
      }
      if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
      }
    }
    TestMachine t;
    EXPECT_NO_THROW(walk_board(t.m, t.g, name));
    EXPECT_EQ(t.g.tile_code, "*");
  }
}

// The lines of a file written with CR LF endings; fails on any other ending.
std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "last line has no CR LF";
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray CR or LF in line " << lines.size() + 1;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

TEST_F(Boards, RandomLevelIs639TileCodesAndTheEndMarker) {
  TestMachine t;
  generate_random_level(t.m);
  const std::vector<std::string> lines = crlf_lines(file_bytes(kRandomLevelFile));
  ASSERT_EQ(lines.size(), 640u);
  EXPECT_EQ(lines.back(), "*");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i] == "4" || lines[i] == "2" || lines[i] == "1" || lines[i] == "7")
        << "line " << i + 1 << " is \"" << lines[i] << "\"";
  }
  // Its board fills 20 rows; the end marker's tile lies at (320, 210).
  walk_board(t.m, t.g, kRandomLevelFile);
  EXPECT_EQ(t.g.cursor_x, 320);
  EXPECT_EQ(t.g.cursor_y, 210);
}

// The generator seeds from the time of day, draws one number per item (the
// end marker's too, so the starfield drawn next sees the same sequence) and
// picks the code of floor(13 x).
TEST_F(Boards, RandomLevelFollowsTheSequenceSeededByTheTime) {
  const char* codes[13] = {"4", "2", "1", "2", "7", "2", "2", "2", "2", "4", "1", "7", "7"};
  TestMachine t, sequence;
  draw_starfield(t.m, 0, 15);  // whatever came before does not matter
  const float now = seconds_since_midnight(t.m);
  generate_random_level(t.m);
  const std::vector<std::string> lines = crlf_lines(file_bytes(kRandomLevelFile));
  ASSERT_EQ(lines.size(), 640u);
  reseed(sequence.m, now);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const int r = static_cast<int>(wumple::floor(13 * random_fraction(sequence.m)));
    ASSERT_EQ(lines[i], codes[r]) << "line " << i + 1;
  }
  random_fraction(sequence.m);  // the end marker's number
  EXPECT_EQ(random_fraction(t.m), random_fraction(sequence.m));
}

TEST_F(Boards, RandomLevelDiffersAtAnotherTimeOfDay) {
  TestMachine t;
  generate_random_level(t.m);
  const std::string first = file_bytes(kRandomLevelFile);
  const float then = seconds_since_midnight(t.m);
  wait_until(t.m, machine_now(t.m) + 1.0);
  ASSERT_NE(seconds_since_midnight(t.m), then);
  generate_random_level(t.m);
  EXPECT_NE(file_bytes(kRandomLevelFile), first);
}

}  // namespace
}  // namespace wumple
