// The forgiveness of whole levels as `wumple-level forgiveness` reports
// it: per level, the forgiving route, its keys' windows and how often it
// survives keys moved at random, with a report and a table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "levelkit/forgiveness.h"
#include "levelkit/solver.h"

namespace wumple {

// The figures that `wumple-level forgiveness` reports for one level.
struct LevelForgiveness {
  int level = 0;
  std::string file;
  Route route;
  std::vector<KeyWindow> windows;
  std::vector<JitterResult> jitter;  // spreads 1, 2, 3
  double seconds = 0;                // what finding and measuring took
};

// Plays levels 0 to `last` by their forgiving routes from the title in the
// current directory and measures the levels from `first` on: their routes'
// windows and `trials` jittered replays at each spread from 1 to 3. Each
// level's measure starts from the state the earlier levels, played exactly,
// leave. `failure` tells why it stopped early.
std::vector<LevelForgiveness> measure_forgiveness(int first, int last, int trials, std::uint64_t seed, int jobs,
                                                  std::string& failure);

// The report of one level: the route, every key's window and the figures.
// At a game speed below 100 (per cent) the windows and the keys' moves are
// given in the real milliseconds a player meets too: a frame lasts
// 1/30 s / (speed / 100).
std::string forgiveness_report(const LevelForgiveness& level, int speed = 100);
// The table of all measured levels, one row a level, as Markdown.
std::string forgiveness_table(const std::vector<LevelForgiveness>& levels, int speed = 100);

// How long `frames` frames last in real milliseconds at `speed` per cent.
double real_milliseconds(double frames, int speed);

}  // namespace wumple
