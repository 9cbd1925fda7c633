// The window's title, from what the game is doing, so that a player can
// tell where they are without anything drawn on the game's screens:
// "Wumple" at the title and the screens of text, "Wumple: level 5 of 16"
// in a level of the campaign and ", attempt 2" added after a death,
// "Wumple: random level" in a random game, "Wumple: all 16 levels done"
// on the completion screen. Read from the GameState and the machine's count
// of files opened for reading (each attempt opens its level file once).
#pragma once

#include <cstdint>
#include <string>

#include "level/game_state.h"
#include "platform/machine.h"

namespace wumple {

class GameTitle {
 public:
  explicit GameTitle(const GameState& g) : g_(g) {}
  // The title for the machine as it is now.
  std::string operator()(const Machine& m);

 private:
  const GameState& g_;
  std::uint64_t opens_ = 0;
  float level_ = -1, mode_ = -1;
  int attempt_ = 0;
  std::string title_ = "Wumple";
};

}  // namespace wumple
