// Whole-program play on the headless host: a run through all sixteen
// levels of easy boards to the completion screen, and what a death and a
// random game do to the level loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "scenario_support.h"
#include "shell/game.h"
#include "test_support.h"

namespace wumple {
namespace {

// The level files the sixteen levels read.
const char* const kLevelFiles[] = {"l1.txt", "le1.iso", "le2.iso", "le4.iso", "le5.iso", "le6.iso", "ll7.iso",
                                   "zub.iso", "s.iso",  "ll9.iso", "ll10.iso", "ll11.iso", "l12.iso", "ll12.iso"};

struct Start {
  int x, y, pellet_x;
  bool band;
};
// Where each level starts the worm, and which tile reaches its pellet.
const Start kStarts[16] = {
    {50, 105, 40, false}, {50, 175, 70, false}, {100, 175, 40, false}, {50, 175, 40, false},
    {200, 175, 40, false}, {200, 175, 40, false}, {60, 185, 40, false}, {50, 175, 40, false},
    {200, 105, 40, false}, {50, 175, 40, false}, {50, 175, 40, false}, {50, 175, 40, false},
    {290, 135, 40, false}, {50, 175, 40, true},  {50, 175, 40, true},  {50, 175, 40, true},
};

// One key a frame: the first press of a direction turns, each further one steps.
void press(std::string& script, char key, int times) {
  for (int i = 0; i < times; ++i) script += std::string("polls 1\nkey ") + (key == ' ' ? "space" : std::string(1, key)) + "\n";
}

// A route on an all-path board: west until climbing north-east cannot reach
// the level clock's cells, up to the top row, then along it to the pellet.
// Where the band lies across the board, the route goes round it off the
// left edge of the screen instead, where no rule applies.
std::string route(const Start& s) {
  std::string script;
  if (s.band) {
    press(script, 'o', 4);    // turn west, three steps to x = 20
    press(script, ' ', 2);    // two jumps: x = 0, then off the screen
    press(script, 'o', 13);   // on to x = -150
    press(script, 'q', 16);   // turn, fifteen steps up to (0, 25)
    press(script, 'p', 4);    // turn, and east to (40, 25): x = 10 is held at 20
    return script;
  }
  const int climb = (s.y - 25) / 10;
  int x = s.x, west = 0;
  while (x + 10 * climb > 220) x -= 10, ++west;
  if (west > 0) press(script, 'o', west + 1);
  press(script, 'q', climb + 1);
  x += 10 * climb;
  const int along = (x - s.pellet_x) / 10;
  press(script, 'o', along + 1);
  return script;
}

TEST(Campaign, AllSixteenLevelsOfEasyBoardsReachTheCompletionScreen) {
  ScratchDir dir;
  const std::string path = BoardFile::filled(639, "6").level_text();
  for (const char* name : kLevelFiles) dir.write(name, path);
  dir.write("recorder.sh", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$(dirname \"$0\")/commands.txt\"\n");
  ASSERT_EQ(chmod(dir.file("recorder.sh").c_str(), 0755), 0);

  std::string script = "polls 2\nkey 1\n";
  for (const Start& s : kStarts) script += route(s);
  script += "polls 1\n";  // the completion screen polls no more: the program ends by itself
  const ShellRun run =
      run_headless(dir, script, "--final-shot end.pgm --sound-log sound.txt", {"COMSPEC=" + dir.file("recorder.sh")});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.read("commands.txt"), "/C|gof.exe|");
  const Shot end = read_pgm(dir.file("end.pgm"));
  ASSERT_EQ(end.width, 320);
  // "CONGRATS! You Completed The Entire Game!" fills the first row, in white.
  const std::string congrats = "CONGRATS! You Completed The Entire Game!";
  for (int col = 1; col <= 40; ++col) EXPECT_EQ(end.cell_lit(1, col, 8), congrats[col - 1] != ' ') << col;
  bool white = false;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) white = white || end.at(x, y) == 15;
  EXPECT_TRUE(white);
  // Sixteen victory tunes of fourteen notes and six jump sounds of ten, all
  // of length 64: 7/8 of 2/64 s sounding.
  std::istringstream lines(dir.read("sound.txt"));
  std::string line;
  int short_notes = 0;
  while (std::getline(lines, line)) {
    double start = 0, length = 0;
    int frequency = 0;
    if (std::sscanf(line.c_str(), "%lf %d %lf", &start, &frequency, &length) == 3 && frequency > 0 &&
        std::abs(length - 7.0 / 8 * 2 / 64) < 1e-6)
      ++short_notes;
  }
  EXPECT_EQ(short_notes, 16 * 14 + 6 * 10);
}

TEST(LevelLoop, ADeathSetsTheSameLevelUpAgainAfterTheDeathTune) {
  ScratchDir dir;
  dir.copy_data();
  BoardFile path = BoardFile::filled(639, "6");
  path.at(9, 5) = "4";  // lava on the tile east of level 0's start: the worm faces it
  dir.write("l1.txt", path.level_text());
  const ShellRun run = run_headless(dir, "polls 2\nkey 1\npolls 1\nkey p\npolls 1\nshot again.pgm\n",
                                       "--sound-log sound.txt --wav sound.wav");
  ASSERT_EQ(run.status, 0) << run.output;
  const Shot again = read_pgm(dir.file("again.pgm"));
  EXPECT_EQ(again.at(50, 105), 11);  // the worm is back at its start
  // The board was drawn anew: where the worm died is plain lava again.
  EXPECT_TRUE(again.at(60, 105) == 4 || again.at(60, 105) == 12) << again.at(60, 105);
  std::istringstream lines(dir.read("sound.txt"));
  std::string line;
  std::vector<int> notes;
  while (std::getline(lines, line)) {
    double start = 0, length = 0;
    int frequency = 0;
    if (std::sscanf(line.c_str(), "%lf %d %lf", &start, &frequency, &length) == 3 && frequency > 0) notes.push_back(frequency);
  }
  EXPECT_EQ(notes, (std::vector<int>{82, 87, 98, 82, 87, 73, 65}));
  // The same speaker as a 16-bit mono WAV at 48 kHz, holding the tune: the
  // seven notes last 7/16 s.
  const std::string wav = dir.read("sound.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
  int loud = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    const int sample = static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) | (static_cast<unsigned char>(wav[i + 1]) << 8));
    if (std::abs(sample) > 3000) ++loud;
  }
  EXPECT_GT(loud, 48000 * 7 / 16 / 2);
}

TEST(LevelLoop, EveryRandomAttemptGetsANewBoardAndItsPelletEndsTheGame) {
  ScratchDir dir{ScratchDir::entered};
  TestMachine t;
  t.g.game_mode = 2;
  set_up_level(t.m, t.g);
  const std::string first = dir.read("ran.iso");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 640);
  EXPECT_EQ(t.g.worm_x, 200);
  EXPECT_EQ(t.g.worm_y, 105);
  wait_until(t.m, machine_now(t.m) + 1.5);
  set_up_level(t.m, t.g);
  EXPECT_NE(dir.read("ran.iso"), first);
  // Past its one level, a random game goes back to the title.
  t.g.level_index = 1;
  EXPECT_FALSE(run_level_loop(t.m, t.g));
}

}  // namespace
}  // namespace wumple
