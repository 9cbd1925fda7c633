// The play loop: one attempt at a level, frame after frame with no delay,
// until the worm reaches the pellet, dies, or the player leaves with Esc.
// Each frame draws the band, the clock, the pellet, the frame and the worm,
// then reads the ground under the worm and at most one key.
#include "level/level.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "play/play.h"

namespace wumple {

namespace {

constexpr float kPelletColour = 5;

// The worm is held inside the frame at three edges; only a position that
// lands exactly on the edge is put back, so a jump can carry it past.
void hold_worm_at_edges(GameState& g) {
  if (g.worm_x == 310.0f) g.worm_x = 300.0f;  // right
  if (g.worm_x == 10.0f) g.worm_x = 20.0f;    // left
  if (g.worm_y == 195.0f) g.worm_y = 185.0f;  // bottom
}

// A solid purple disc, drawn anew every frame so that nothing wipes it out.
void draw_pellet(Machine& m, const GameState& g) {
  draw_circle(m, g.pellet_x, g.pellet_y, 3, kPelletColour);
  flood_fill(m, g.pellet_x, g.pellet_y, kPelletColour);
}

}  // namespace

Outcome play_frame(Machine& m, GameState& g) {
  update_hazard_band(m, g);
  hold_worm_at_edges(g);
  show_level_clock(m, g);
  draw_pellet(m, g);
  draw_frame(m);
  draw_worm(m, g);
  // The ground comes first: a worm that has died or reached the pellet
  // reads no key in this frame, and the key waits for later.
  const Outcome ground = probe_ground(m, g);
  if (ground != Outcome::none) return ground;
  return read_play_key(m, g);
}

Outcome run_play_loop(Machine& m, GameState& g) {
  for (;;) {
    const Outcome outcome = play_frame(m, g);
    switch (outcome) {
      case Outcome::none:
        continue;
      case Outcome::pellet_reached:
        play_music(m, kVictoryTune);
        g.level_index = g.level_index + 1.0f;
        clear_screen(m);
        return outcome;
      case Outcome::worm_died:
        play_music(m, kDeathTune);
        clear_screen(m);
        return outcome;
      case Outcome::quit:
        // Esc has already cleared the screen; there is no tune.
        return outcome;
    }
  }
}

}  // namespace wumple
