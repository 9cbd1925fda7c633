// The level clock: how long the current attempt has been running, shown
// as HH:MM:SS near the top of the play screen in every frame.
#include <cmath>
#include <cstdio>

#include "platform/screen.h"
#include "platform/services.h"
#include "play/play.h"

namespace wumple {

namespace {

// Where the clock stands: text row and column on the play screen.
constexpr int kClockRow = 3;
constexpr int kClockColumn = 30;

}  // namespace

void start_level_clock(Machine& m, GameState& g) { g.level_clock_start = seconds_since_midnight(m); }

void show_level_clock(Machine& m, const GameState& g) {
  // An attempt that runs over midnight goes on counting from its start.
  float elapsed = seconds_since_midnight(m) - g.level_clock_start;
  if (elapsed < 0) elapsed = elapsed + static_cast<float>(kSecondsPerDay);

  // To the nearest whole second, a half second going up.
  const long seconds = static_cast<long>(std::floor(static_cast<double>(elapsed) + 0.5));
  char text[64];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);

  move_cursor(m, kClockRow, kClockColumn);
  print_line(m, text);
}

}  // namespace wumple
