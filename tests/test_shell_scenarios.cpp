// Scenarios of the title, menu and information screens, and of how the
// program ends, played by wumple-headless from scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/font.h"
#include "scenario_support.h"

namespace wumple {
namespace {

constexpr int kTextCell = 14;
constexpr std::string_view kMenu = "    1) Play   2) Instructions  3) Story  4) Random Generated Level  5) Exit";

// Lit cells of one text row, as a string of '#' and '.'.
std::string row_cells(const Shot& s, int row, int cols = 80, int cell = kTextCell) {
  std::string out;
  for (int c = 1; c <= cols; ++c) out += s.cell_lit(row, c, cell) ? '#' : '.';
  return out;
}

std::string blank_row(int cols = 80) { return std::string(cols, '.'); }

TEST(TitleScreen, RowByRow) {
  ScratchDir dir;
  // The first keyboard call is the title's pause, the second the menu poll.
  const ShellRun run = run_headless(dir, "polls 2\nshot title.pgm\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const Shot s = read_pgm(dir.file("title.pgm"));
  ASSERT_EQ(s.width, 640);
  ASSERT_EQ(s.height, 350);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) ASSERT_TRUE(s.at(x, y) == 0 || s.at(x, y) == 5) << x << "," << y;

  EXPECT_EQ(row_cells(s, 1), std::string(80, '#'));
  EXPECT_EQ(row_cells(s, 2), blank_row());
  for (int row = 3; row <= 9; ++row) {
    const std::string cells = row_cells(s, row);
    EXPECT_EQ(cells.substr(0, 8), "........") << "margin of row " << row;
    EXPECT_EQ(cells.substr(70), "..........") << "row " << row << " ends at column 70";
    EXPECT_NE(cells.find('#'), std::string::npos) << "row " << row;
  }
  // Row 8 holds only the descender, row 9 the bar from column 10 to 70.
  EXPECT_EQ(row_cells(s, 9), std::string(9, '.') + std::string(61, '#') + std::string(10, '.'));
  const std::string descenders = row_cells(s, 8);
  EXPECT_LT(std::count(descenders.begin(), descenders.end(), '#'), 8);
  EXPECT_EQ(row_cells(s, 10), blank_row());
  EXPECT_EQ(row_cells(s, 11), blank_row());
  for (int row = 12; row <= 16; ++row) {
    const std::string cells = row_cells(s, row);
    EXPECT_EQ(cells.substr(0, 8), "........");
    EXPECT_EQ(cells.substr(45, 18), std::string(18, '.')) << "emblem within columns 9 to 45, row " << row;
    EXPECT_EQ(cells[63], '#') << "title word from column 64, row " << row;
  }
  EXPECT_EQ(row_cells(s, 16).substr(63, 7), "######.");  // "======"
  EXPECT_EQ(row_cells(s, 17), blank_row());
  EXPECT_NE(row_cells(s, 18), blank_row());
  for (int row = 19; row <= 21; ++row) EXPECT_EQ(row_cells(s, row), blank_row());
  std::string menu;
  for (int c = 0; c < 80; ++c) menu += c < static_cast<int>(kMenu.size()) && kMenu[c] != ' ' ? '#' : '.';
  EXPECT_EQ(row_cells(s, 22), menu);
  EXPECT_EQ(row_cells(s, 23), blank_row());
}

// Which of the blocks a text cell shows: 0 for a blank cell, 176, 177 or
// 178 for the light, medium or dark shade, 219 for the full block, -1 for
// anything else (a letter).
int block_in_cell(const Shot& s, int row, int col) {
  for (int code : {0, 176, 177, 178, 219}) {
    bool same = true;
    for (int y = 0; y < kTextCell && same; ++y)
      for (int x = 0; x < 8 && same; ++x) {
        const bool lit = (kGlyphs8x14[code * kTextCell + y] >> (7 - x)) & 1;
        same = lit == (s.at((col - 1) * 8 + x, (row - 1) * kTextCell + y) > 0);
      }
    if (same) return code;
  }
  return -1;
}

// Every horizontal run of the lettering, its bar and the emblem is the
// three shades followed by full blocks: a stroke with no full block after
// its shades would show as a grey edge alone.
TEST(TitleScreen, EveryRunIsTheThreeShadesThenFullBlocks) {
  ScratchDir dir;
  const ShellRun run = run_headless(dir, "polls 2\nshot title.pgm\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const Shot s = read_pgm(dir.file("title.pgm"));
  struct Rows {
    int first, last, last_col;
  };
  int runs = 0;
  for (const Rows& rows : {Rows{3, 9, 70}, Rows{12, 16, 45}}) {  // the lettering and bar; the emblem
    for (int row = rows.first; row <= rows.last; ++row) {
      std::vector<int> cells;
      for (int col = 1; col <= rows.last_col + 1; ++col) cells.push_back(block_in_cell(s, row, col));
      for (std::size_t i = 0; i < cells.size(); ++i) {
        ASSERT_NE(cells[i], -1) << "row " << row << ", column " << i + 1 << " is not a block";
        if (cells[i] == 0 || (i > 0 && cells[i - 1] != 0)) continue;
        std::size_t end = i;
        while (end < cells.size() && cells[end] != 0) ++end;
        const std::vector<int> got(cells.begin() + static_cast<long>(i), cells.begin() + static_cast<long>(end));
        std::vector<int> want = {176, 177, 178};
        want.resize(std::max<std::size_t>(got.size(), 4), 219);
        EXPECT_EQ(got, want) << "the run from row " << row << ", column " << i + 1;
        ++runs;
      }
    }
  }
  EXPECT_GT(runs, 0);
}

TEST(TitleScreen, AKeyEndsThePauseAndStaysUnread) {
  ScratchDir dir;
  // Without a key the menu line is not there half a second in.
  ASSERT_EQ(run_headless(dir, "wait 0.5\nshot waiting.pgm\n").status, 0);
  EXPECT_EQ(row_cells(read_pgm(dir.file("waiting.pgm")), 22), blank_row());

  // A key during the pause ends it at once.
  ASSERT_EQ(run_headless(dir, "polls 1\nkey x\nwait 0.2\nshot menu.pgm\n").status, 0);
  EXPECT_NE(row_cells(read_pgm(dir.file("menu.pgm")), 22), blank_row());

  // The key stays unread: being "2", it opens the instructions at the menu.
  const ShellRun run = run_headless(dir, "polls 1\nkey 2\npolls 2\nshot instructions.pgm\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const Shot instructions = read_pgm(dir.file("instructions.pgm"));
  for (int row = 1; row <= 17; ++row) EXPECT_NE(row_cells(instructions, row), blank_row()) << row;
  EXPECT_EQ(row_cells(instructions, 18), blank_row());
}

TEST(TitleScreen, OtherKeysAreIgnoredAtTheMenu) {
  ScratchDir dir;
  const ShellRun run =
      run_headless(dir, "polls 2\nkey 6\nkey right\nkey enter\nkey esc\nkey p\npolls 10\nshot still.pgm\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const Shot s = read_pgm(dir.file("still.pgm"));
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(row_cells(s, 1), std::string(80, '#'));
}

TEST(InformationScreens, TheClosingKeyActsAtTheMenu) {
  ScratchDir dir;
  // "2" opens the instructions; "3" closes them and, after the redrawn
  // title's pause, opens the story.
  const ShellRun run = run_headless(
      dir, "polls 2\nkey 2\npolls 1\nshot instructions.pgm\nkey 3\npolls 1\nshot title.pgm\npolls 2\nshot story.pgm\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const Shot title = read_pgm(dir.file("title.pgm"));
  EXPECT_EQ(row_cells(title, 1), std::string(80, '#'));
  const Shot story = read_pgm(dir.file("story.pgm"));
  for (int row = 1; row <= 13; ++row) {
    const std::string cells = row_cells(story, row);
    EXPECT_EQ(cells[0], '.') << "leading blank, row " << row;
    EXPECT_NE(cells, blank_row()) << row;
    if (row < 13) {
      EXPECT_EQ(cells.substr(40), std::string(40, '.')) << "at most 40 characters, row " << row;
    }
  }
  EXPECT_EQ(row_cells(story, 14), blank_row());
  // " shell ", " 0 ", " this!"
  EXPECT_EQ(row_cells(story, 13).substr(0, 17), ".#####..#..#####.");
}

TEST(InformationScreens, AShiftPressClosesThem) {
  ScratchDir dir;
  const ShellRun run = run_headless(dir, "polls 2\nkey 3\npolls 1\nkey shift\npolls 1\nshot title.pgm\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(row_cells(read_pgm(dir.file("title.pgm")), 1), std::string(80, '#'));
}

TEST(OutsideCommand, RunsThroughTheInterpreterAndTheMenuGoesOn) {
  ScratchDir dir;
  dir.write("interpreter.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\necho interpreter here\n");
  ASSERT_EQ(chmod(dir.file("interpreter.sh").c_str(), 0755), 0);
  const ShellRun run = run_headless(dir, "polls 2\nkey 5\npolls 2\nshot after.pgm\nkey 5\npolls 2\n", "",
                                       {"COMSPEC=" + dir.file("interpreter.sh")});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.read("args.txt"), "/C|gof.exe|");
  const Shot s = read_pgm(dir.file("after.pgm"));
  EXPECT_EQ(row_cells(s, 1), std::string(80, '#'));  // the title is not drawn again
  EXPECT_NE(row_cells(s, 23), blank_row());          // the interpreter's line
}

TEST(OutsideCommand, WithoutComspecTheShellRunsIt) {
  ScratchDir dir;
  const ShellRun run = run_headless(dir, "polls 2\nkey 5\npolls 2\nshot after.pgm\n", "", {"COMSPEC="});
  ASSERT_EQ(run.status, 0) << run.output;
  // The shell says it has no gof.exe, on the screen.
  EXPECT_NE(row_cells(read_pgm(dir.file("after.pgm")), 23), blank_row());
}

TEST(OutsideCommand, AMissingInterpreterEndsTheProgram) {
  ScratchDir dir;
  const ShellRun run = run_headless(dir, "polls 2\nkey 5\npolls 2\n", "--final-shot end.pgm",
                                       {"COMSPEC=" + dir.file("no-such-interpreter")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("Illegal function call"), std::string::npos) << run.output;
  EXPECT_NE(row_cells(read_pgm(dir.file("end.pgm")), 23), blank_row());
}

TEST(Failures, AMissingLevelFileIsReportedOnScreenAndEndsWithStatusOne) {
  ScratchDir dir;
  const ShellRun run = run_headless(dir, "polls 2\nkey 1\npolls 5\n", "--final-shot end.pgm");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("File not found"), std::string::npos) << run.output;
  const Shot s = read_pgm(dir.file("end.pgm"));
  ASSERT_EQ(s.width, 320);
  // "File not found" on the first row of the freshly selected play screen.
  EXPECT_EQ(row_cells(s, 1, 40, 8).substr(0, 15), "####.###.#####.");
  // Nothing was written in the game's directory but what the test put there.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"end.pgm", "script.txt"}));
}

TEST(HeadlessScripts, BadOrStuckScriptsEndWithStatusTwo) {
  ScratchDir dir;
  const char* bad[] = {"jump 3\n", "key ctrl\n", "polls -1\n", "wait soon\n", "quit now\n"};
  for (const char* script : bad) {
    const ShellRun run = run_headless(dir, script);
    EXPECT_EQ(run.status, 2) << script;
    EXPECT_NE(run.output.find("line 1"), std::string::npos) << run.output;
  }
  // The instructions wait for a key without limit, and the script only counts polls.
  const ShellRun stuck = run_headless(dir, "polls 2\nkey 2\npolls 5\n");
  EXPECT_EQ(stuck.status, 2);
  EXPECT_NE(stuck.output.find("never"), std::string::npos) << stuck.output;
  // Comments and blank lines are fine; the end of the script quits.
  EXPECT_EQ(run_headless(dir, "# the title\n\npolls 2  # the menu\n").status, 0);
}

TEST(HeadlessScripts, ClockOptionAndShotsAsPng) {
  ScratchDir dir;
  EXPECT_EQ(run_headless(dir, "polls 2\nshot t.png\n", "--clock 23:59:59.50").status, 0);
  const std::string png = dir.read("t.png");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(run_headless(dir, "quit\n", "--clock 25:00:00").status, 2);
}

}  // namespace
}  // namespace wumple
