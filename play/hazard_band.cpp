// The hazard band of the last three levels: a strip across the middle of
// the board that is painted red (deadly, like lava) and then green (safe,
// like grass), each for a fixed number of frames.
#include "platform/screen.h"
#include "play/play.h"

namespace wumple {

namespace {

// The band painted at the start of each phase: its corners and colour.
struct Band {
  float x1, y1, x2, y2;
  float colour;
};
constexpr Band kBands[] = {
    {15, 100, 315, 120, 4},  // phase 0: red, kills like lava
    {15, 100, 305, 120, 2},  // phase 1: green, safe as grass
};

// How far the band timer goes on each frame, by level: the band turns
// three times faster on the last two levels.
struct BandPace {
  float level_index;
  float step;
};
constexpr BandPace kBandPaces[] = {
    {13, 0.1f},
    {14, 0.3f},
    {15, 0.3f},
};

// The band is only on levels from this index on.
constexpr float kFirstBandLevel = 13;

float band_step(float level_index) {
  for (const BandPace& row : kBandPaces) {
    if (row.level_index == level_index) return row.step;
  }
  return 0.3f;  // no level past the last one is ever played
}

}  // namespace

void update_hazard_band(Machine& m, GameState& g) {
  if (g.level_index < kFirstBandLevel) return;

  // The band is painted only in the first frames of a phase and then stays
  // on the board, which nothing redraws during an attempt.
  for (int phase = 0; phase < 2; ++phase) {
    const Band& b = kBands[phase];
    if (g.band_timer < 1.0f && g.band_phase == phase) fill_box(m, b.x1, b.y1, b.x2, b.y2, b.colour);
  }

  // The timer counts frames; it is never reset by a new attempt or level.
  g.band_timer = g.band_timer + band_step(g.level_index);
  if (g.band_phase == 0 && g.band_timer > 10.0f) {
    g.band_timer = 0;
    g.band_phase = 1;
  } else if (g.band_phase == 1 && g.band_timer > 10.0f) {
    g.band_timer = 0;
    g.band_phase = 0;
  }
}

}  // namespace wumple
