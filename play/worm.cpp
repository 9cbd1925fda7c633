// The worm's picture: a round body in colour 11 with an eye that shows the
// way it faces, drawn at the worm's position in every frame of play.
#include "platform/screen.h"
#include "play/play.h"

namespace wumple {

namespace {

// One pixel of the eye, set after the eye's circle: its offset from the
// worm's centre and its colour.
struct EyePixel {
  float dx, dy;
  int colour;
};

// The eye of one facing: a radius-1 circle in colour 15, filled or not,
// then a few pixels set in order (a pupil of colour 0 among them).
struct Eye {
  float facing;
  float cx, cy;  // centre of the eye's circle, from the worm's centre
  bool filled;
  int pixel_count;
  EyePixel pixels[4];
};

// The eye of each facing, its pixels in drawing order.
constexpr Eye kEyes[] = {
    {1, +2, +0, true, 4, {{+3, +0, 0}, {+3, -1, 15}, {+3, +1, 15}, {+0, +2, 0}}},  // east
    {2, -2, +0, true, 4, {{-3, +0, 0}, {-3, -1, 15}, {-3, +1, 15}, {+0, +2, 0}}},  // west
    {3, +2, -1, false, 3, {{+3, +0, 15}, {+2, -1, 15}, {+3, -1, 0}}},              // north-east
    {4, -2, +1, false, 3, {{-3, +0, 15}, {-2, +1, 15}, {-3, +1, 0}}},              // south-west
};

constexpr float kBodyColour = 11;
constexpr float kEyeColour = 15;

}  // namespace

void draw_worm(Machine& m, const GameState& g) {
  const float x = g.worm_x, y = g.worm_y;

  // The body: a circle outline, filled from the centre. On a worm that is
  // already there the fill starts on its own colour and paints nothing.
  draw_circle(m, x, y, 3, kBodyColour);
  flood_fill(m, x, y, kBodyColour);

  for (const Eye& eye : kEyes) {
    if (eye.facing != g.facing) continue;
    const float ex = x + eye.cx, ey = y + eye.cy;
    draw_circle(m, ex, ey, 1, kEyeColour);
    if (eye.filled) flood_fill(m, ex, ey, kEyeColour);
    for (int i = 0; i < eye.pixel_count; ++i) {
      const EyePixel& p = eye.pixels[i];
      plot(m, x + p.dx, y + p.dy, p.colour);
    }
  }
}

}  // namespace wumple
