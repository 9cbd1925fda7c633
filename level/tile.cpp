// The tile painter: one floor tile, a slanted parallelogram whose
// bottom-right corner is the anchor, outlined and flood-filled in its tile
// colour, outlined again in a lighter shade, and for water, lava and grass
// decorated with three small marks. The ground probe reads these pixels
// back, so the outline and decoration colours are rules of the game.
#include "level/level.h"
#include "platform/screen.h"

namespace wumple {
namespace {

// A tile colour that carries marks, the colour they are drawn in, and the
// move string of one mark: ripples on water and lava, tufts on grass.
struct DecorationRow {
  float tile_colour;
  float mark_colour;
  const char* mark;
};

constexpr const char* kRipple = "r3l5";
constexpr const char* kTuft = "urururdldldldldl";

// The decorated tile colours; the two shades of a terrain swap colours.
constexpr DecorationRow kDecorations[] = {
    {1, 9, kRipple},    // water, checker phase 1
    {9, 1, kRipple},    // water, checker phase 0
    {4, 12, kRipple},   // lava, checker phase 1
    {12, 4, kRipple},   // lava, checker phase 0
    {2, 10, kTuft},     // grass, checker phase 1
    {192, 2, kTuft},    // grass, checker phase 0
};

// Where the three marks of a tile start, as offsets from its anchor, in the
// order they are drawn.
constexpr float kMarkStarts[3][2] = {
    {4, -5},
    {0, -2},
    {0, -7},
};

// The fill starts at the rightmost inner pixel of the tile's middle row.
constexpr float kFillDx = 4, kFillDy = -5;

// A path tile of checker phase 0 is outlined in the colour of phase 1, not
// in 192.
constexpr float kPathPhase0 = 184, kPathPhase1 = 6;
constexpr float kGap = 0;
// The outline shade of every other colour.
constexpr float kShadeStep = 8;

// The four edges of the tile: left, bottom, top, right, each from its first
// to its second vertex.
void draw_edges(Machine& m, float x, float y, float step, float slant, float colour) {
  const float ax = x, ay = y - step;
  const float bx = x - slant, by = y;
  const float cx = x - slant + step, cy = y;
  const float dx = x + step, dy = y - step;
  draw_line(m, ax, ay, bx, by, colour);
  draw_line(m, bx, by, cx, cy, colour);
  draw_line(m, ax, ay, dx, dy, colour);
  draw_line(m, dx, dy, cx, cy, colour);
}

}  // namespace

void paint_tile(Machine& m, const GameState& g, float x, float y, float colour) {
  const float step = g.tile_step, slant = g.tile_slant;
  draw_edges(m, x, y, step, slant, colour);
  flood_fill(m, x + kFillDx, y + kFillDy, colour);
  if (colour != kPathPhase0 && colour != kGap) {
    draw_edges(m, x, y, step, slant, colour + kShadeStep);
  }
  if (colour == kPathPhase0) {
    draw_edges(m, x, y, step, slant, kPathPhase1);
  }
  for (const DecorationRow& deco : kDecorations) {
    if (colour != deco.tile_colour) continue;
    for (const auto& start : kMarkStarts) {
      plot(m, x + start[0], y + start[1], deco.mark_colour);
      draw_moves(m, deco.mark);
    }
  }
}

}  // namespace wumple
