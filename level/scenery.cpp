// The fixed scenery of the play screen: the frame of fifteen rings around
// the board, the starfield behind it, the marker tile, and the ramp
// structures of the two ramp levels, whose colour 185 the worm slides on.
#include "level/level.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace wumple {
namespace {

// The colour of each ring of the frame, from the outermost (corners (0, 0)
// and (320, 200)) inwards, one pixel apart.
constexpr float kFrameColours[] = {
    8, 8, 8,     // rings 0 to 2
    7, 7, 7,     // rings 3 to 5
    15, 15, 15,  // rings 6 to 8
    7, 7, 7,     // rings 9 to 11
    8, 8, 8,     // rings 12 to 14
};

constexpr float kFrameRight = 320, kFrameBottom = 200;

constexpr int kStarCount = 640;
constexpr float kStarfieldWidth = 320, kStarfieldHeight = 200;

constexpr float kMarkerColour = 6;

// The lines drawn over the ramp's colour.
constexpr float kRampLineColour = 6;

void draw_ramp_triangle(Machine& m) {
  // The long edge x + y = 380, with both ends just off screen.
  draw_line(m, 180, 200, 320, 60, kRampColour);
  flood_fill(m, 300, 180, kRampColour);
  for (int k = 0; k <= 15; ++k) {
    const float x = 320.0f - 10.0f * static_cast<float>(k);
    draw_line(m, x, 60.0f + 10.0f * static_cast<float>(k), x, 200, kRampLineColour);
  }
  for (int k = 0; k <= 11; ++k) {
    const float d = 10.0f * static_cast<float>(k);
    draw_line(m, 180.0f + d, 200, 320.0f + d, 60, kRampLineColour);
  }
}

void draw_ramp_box(Machine& m) {
  fill_box(m, 0, 160, 220, 200, kRampColour);
  for (float x = 10; x <= 220; x += 10) draw_line(m, x, 160, x, 200, kRampLineColour);
  for (float y = 160; y <= 220; y += 10) draw_line(m, 10, y, 220, y, kRampLineColour);
}

}  // namespace

void draw_frame(Machine& m) {
  float i = 0;
  for (float colour : kFrameColours) {
    draw_box(m, i, i, kFrameRight - i, kFrameBottom - i, colour);
    i += 1;
  }
}

void draw_starfield(Machine& m, int size, int colour) {
  for (int star = 0; star < kStarCount; ++star) {
    // Two random numbers per star, the x one first.
    const float rx = wumple::floor(random_fraction(m) * kStarfieldWidth);
    const float ry = wumple::floor(random_fraction(m) * kStarfieldHeight);
    for (int i = 0; i <= size; ++i) {
      for (int j = 0; j <= size; ++j) {
        plot(m, rx + static_cast<float>(i), ry + static_cast<float>(j), colour);
      }
    }
  }
}

void draw_marker_tile(Machine& m, const GameState& g, Point anchor) {
  paint_tile(m, g, anchor.x, anchor.y, kMarkerColour);
}

void draw_ramp_scenery(Machine& m, float level_index) {
  if (has_ramp_triangle(level_index)) draw_ramp_triangle(m);
  if (has_ramp_box(level_index)) draw_ramp_box(m);
}

}  // namespace wumple
