// The play keys: the four letters that turn or step the worm, Space that
// makes it jump, Esc that leaves the level; and erasing the worm, which
// the keys and the water slide share.
#include <string>

#include "platform/key_names.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "play/play.h"

namespace wumple {

namespace {

// How far one step of each facing moves the worm, in pixels.
struct FacingStep {
  float facing;
  Step step;
};
constexpr FacingStep kFacingSteps[] = {
    {1, {+10, +0}},   // east
    {2, {-10, +0}},   // west
    {3, {+10, -10}},  // north-east
    {4, {-10, +10}},  // south-west
};

// The turn keys, in the order they are compared, and the facing each one
// turns the worm to or steps it in. Upper case acts as lower case.
struct TurnKey {
  const char* key;
  float facing;
};
constexpr TurnKey kTurnKeys[] = {
    {"p", 1},  // east
    {"o", 2},  // west
    {"q", 3},  // north-east
    {"a", 4},  // south-west
    {"P", 1},
    {"O", 2},
    {"Q", 3},
    {"A", 4},
};

// The first press of a direction only turns the worm; a press in the way
// it already faces moves it one step. Either way it is erased first and
// drawn again by the next frame.
void turn_or_step(Machine& m, GameState& g, float facing) {
  erase_worm(m, g);
  if (g.facing != facing) {
    g.facing = facing;
    return;
  }
  const Step s = facing_step(facing);
  g.worm_x = g.worm_x + s.dx;
  g.worm_y = g.worm_y + s.dy;
}

// A jump goes twice as far as a step, in the way the worm faces. What it
// jumps over is never read.
void jump(Machine& m, GameState& g) {
  play_music(m, kJumpSound);
  erase_worm(m, g);
  const Step s = facing_step(g.facing);
  g.worm_x = g.worm_x + 2.0f * s.dx;
  g.worm_y = g.worm_y + 2.0f * s.dy;
}

}  // namespace

Step facing_step(float facing) {
  for (const FacingStep& row : kFacingSteps) {
    if (row.facing == facing) return row.step;
  }
  return {0, 0};
}

void erase_worm(Machine& m, const GameState& g) {
  draw_circle(m, g.worm_x, g.worm_y, 3, g.ground_colour);
  flood_fill(m, g.worm_x, g.worm_y, g.ground_colour);
}

Outcome read_play_key(Machine& m, GameState& g) {
  const std::string key = poll_key(m);
  if (key == kKeyEsc) {
    clear_screen(m);
    return Outcome::quit;
  }
  for (const TurnKey& row : kTurnKeys) {
    if (key == row.key) {
      turn_or_step(m, g, row.facing);
      return Outcome::none;
    }
  }
  if (key == kKeySpace) jump(m, g);
  return Outcome::none;
}

}  // namespace wumple
