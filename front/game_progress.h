// The game's progress as the programs keep track of it beside its
// screens: the whole program run as the game runs it, title loop then
// level loop, with a word at each turn between them (a game begun at the
// menu, back at the title), and the campaign's end read from the
// GameState. The window's runs learn from this when there is a game to go
// on with.
#pragma once

#include "host/common/runs/game_phase.h"
#include "level/game_state.h"
#include "platform/machine.h"

namespace wumple {

class GameProgress {
 public:
  explicit GameProgress(const GameState& g) : g_(g) {}
  // Where the game is now.
  GamePhase phase() const;
  // The whole program on `m` (the GameState this piece reads), as
  // run_game runs it.
  void run_game(Machine& m, GameState& g);

 private:
  const GameState& g_;
  bool in_game_ = false;
};

}  // namespace wumple
