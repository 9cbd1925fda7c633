// Where the game is, as the game's side tells a host that keeps its runs:
// no game on (the title, the menu, the screens of text), a game being
// played, or the campaign finished (its completion screen: nothing is left
// to go on with).
#pragma once

namespace wumple {

enum class GamePhase { none, playing, finished };

}  // namespace wumple
