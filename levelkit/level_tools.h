// The level makers' tools on the real game code: `check`, which says
// whether a level file is read by the game as its maker meant, and
// `render`, which draws a level's board as the first frame of play shows
// it, without the stars.
#pragma once

#include <string>
#include <vector>

#include "levelkit/solver.h"
#include "host/headless/headless_host.h"
#include "platform/machine.h"
#include "level/game_state.h"

namespace wumple {

// --- check ---

// One thing in a level file that the game does not read as meant.
struct CheckProblem {
  int line;  // counted from 1; 0 for the file as a whole
  std::string text;
  // The item it is about, counted from 0 in the board walk (the end
  // marker's included); for a missing end marker, the place where its tile
  // would go.
  long long item = -1;
};

struct CheckReport {
  bool readable = false;        // the file could be opened
  std::string open_failure;     // why not
  std::vector<CheckProblem> problems;
  long long items = 0;          // items the game reads, the end marker's included
  bool end_marker = false;
  bool ok() const { return readable && problems.empty(); }
};

// Reads the file with the game's own item reader and looks at its bytes.
CheckReport check_level_file(const std::string& path);
// The report as the tool prints it: the problems, then the board's size.
std::string format_check_report(const CheckReport& report, const std::string& path);
// "20 rows x 32, 640 items" (the last row's count when it is short).
std::string board_size_text(long long items);

// --- render ---

// The level set-up of the game, step for step, but without the starfield:
// the board exactly as a level's set-up draws it, minus the stars.
void set_up_level_without_stars(Machine& m, GameState& g);

// Draws the first frame of play of level index `level` on a fresh machine
// on `host`: the level's state as the campaign brings it there (the boards
// before it built, for their checker phase and tile colour; with
// `as_played`, the earlier levels played by their solved person-paced
// routes, which also carries the ground colour, the ramp flag and the
// band), then the board without stars and one frame of play without a key.
// Works in the current directory; returns an error message, or "".
std::string draw_first_frame(Machine& m, GameState& g, HeadlessHost& host, int level, bool as_played);

// --- the working directory ---

// Moves into a directory for as long as it lives (the game's file services
// read the current directory); `ok` tells whether the move worked.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  bool ok = false;

 private:
  std::string previous_;
};

}  // namespace wumple
