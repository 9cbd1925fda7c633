// Play: one attempt at a level, frame by frame. The play loop, the worm's
// picture, the ground probe and terrain rules, the controls, the hazard
// band and the level clock.
#pragma once

#include "platform/machine.h"
#include "level/game_state.h"

namespace wumple {

enum class Outcome { none, pellet_reached, worm_died, quit };

// Runs one attempt; plays the outcome's tune, raises the level index on the
// pellet and clears the play screen before it returns.
Outcome run_play_loop(Machine& m, GameState& g);
// One frame, steps 1 to 8; `none` while the attempt goes on. The loop's
// ending steps (tune, level index, clear) are not done here.
Outcome play_frame(Machine& m, GameState& g);

void draw_worm(Machine& m, const GameState& g);
Outcome probe_ground(Machine& m, GameState& g);
Outcome read_play_key(Machine& m, GameState& g);
void erase_worm(Machine& m, const GameState& g);
void update_hazard_band(Machine& m, GameState& g);
void start_level_clock(Machine& m, GameState& g);
void show_level_clock(Machine& m, const GameState& g);

// The step of each facing, in pixels; a jump is twice the step.
struct Step {
  float dx, dy;
};
Step facing_step(float facing);

inline constexpr const char* kVictoryTune = "<<a64b64c64d64e64f64g64>a64b64c64d64e64f64g64>>";
inline constexpr const char* kDeathTune = "MBO0L32EFGEFDC";
inline constexpr const char* kJumpSound = "<<< mb c64d64e64f64g64g64f64e64d64c64>>>";

}  // namespace wumple
