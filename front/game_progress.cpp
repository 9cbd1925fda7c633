// The game's progress: begun at the menu, over back at the title, the
// campaign finished past its last level.
#include "front/game_progress.h"

#include "shell/game.h"

namespace wumple {

namespace {

// Past the campaign's last level (index 15): its completion.
constexpr float kPastLastLevel = 15;

}  // namespace

GamePhase GameProgress::phase() const {
  if (!in_game_) return GamePhase::none;
  if (g_.game_mode == 1 && g_.level_index > kPastLastLevel) return GamePhase::finished;
  return GamePhase::playing;
}

void GameProgress::run_game(Machine& m, GameState& g) {
  // As the game's own run_game, told apart at each turn.
  for (;;) {
    in_game_ = false;
    run_title_loop(m, g);
    in_game_ = true;
    if (run_level_loop(m, g)) return;
  }
}

}  // namespace wumple
