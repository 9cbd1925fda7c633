// The ground probe: once a frame the colour of the pixel four to the right
// of and four above the worm's centre decides what the ground does to it.
// Safe ground is remembered as the ground colour, the pellet ends the
// level, water slides the worm, the ramp pushes it down, gaps and lava
// kill it. The rules are tried in a fixed order, each reading the probe
// afresh, so a rule that moves the worm changes what the later ones read.
#include "level/level.h"
#include "platform/screen.h"
#include "play/play.h"

namespace wumple {

namespace {

// The probe pixel, where the worm is now; -1 off the screen.
int probe(Machine& m, const GameState& g) {
  return read_pixel(m, g.worm_x + 4.0f, g.worm_y - 4.0f);
}

// The pixel four to the right of and four below the worm's centre, which
// keeps the ramp's hold while it is white.
int below(Machine& m, const GameState& g) {
  return read_pixel(m, g.worm_x + 4.0f, g.worm_y + 4.0f);
}

// Water carries the worm one step on in the way it faces.
void slide(Machine& m, GameState& g, float water) {
  g.ground_colour = water;
  erase_worm(m, g);
  const Step s = facing_step(g.facing);
  g.worm_x = g.worm_x + s.dx;
  g.worm_y = g.worm_y + s.dy;
}

}  // namespace

Outcome probe_ground(Machine& m, GameState& g) {
  // Grass and the green band; gravel and the frame's grey bands.
  if (probe(m, g) == 2) g.ground_colour = 2;
  if (probe(m, g) == 8) g.ground_colour = 8;
  // The pellet.
  if (probe(m, g) == 5) return Outcome::pellet_reached;
  // Path, the marker tile, the ramp's lines.
  if (probe(m, g) == 6) g.ground_colour = 6;

  // The ramp pushes the worm down one tile a frame and holds it; a worm
  // still held below row 180 falls off. The fall lets go of the worm, so
  // that an attempt starting down there is not lost again at once.
  if (probe(m, g) == kRampColour) {
    g.worm_y = g.worm_y + 10.0f;
    g.ramp_flag = 1;
  }
  if (g.worm_y > 180.0f && g.ramp_flag == 1) {
    g.ramp_flag = 0;
    return Outcome::worm_died;
  }
  // The hold lasts on the ramp and on grey ground, or while white lies
  // just below the worm; anywhere else it is let go.
  {
    const int p = probe(m, g);
    if (p != kRampColour && p != 8 && p != 7 && below(m, g) != 15) g.ramp_flag = 0;
  }

  // Gravel and the frame's other grey; grass and path of the other checker.
  if (probe(m, g) == 7) g.ground_colour = 7;
  if (probe(m, g) == 192) g.ground_colour = 192;
  if (probe(m, g) == 184) g.ground_colour = 184;
  // A gap, or anything off the board.
  if (probe(m, g) == 0) return Outcome::worm_died;
  // Water of both shades.
  if (probe(m, g) == 9) slide(m, g, 9);
  if (probe(m, g) == 1) slide(m, g, 1);
  // Lava and the red band.
  if (probe(m, g) == 4) return Outcome::worm_died;
  // The tufts on the grass.
  if (probe(m, g) == 10) g.ground_colour = 10;
  // Lava of the other checker.
  if (probe(m, g) == 12) return Outcome::worm_died;
  return Outcome::none;
}

}  // namespace wumple
