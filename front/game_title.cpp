// The window's title: a new attempt at each opening of a level file, the
// same level again after a death, the next one after its pellet.
#include "front/game_title.h"

namespace wumple {

namespace {

// The campaign's levels, as the player counts them.
constexpr int kLevels = 16;

}  // namespace

std::string GameTitle::operator()(const Machine& m) {
  if (m.shown == ScreenMode::text) {
    // The title, the menu and the screens of text: no level.
    opens_ = m.reading_opens;
    level_ = mode_ = -1;
    attempt_ = 0;
    title_ = "Wumple";
    return title_;
  }
  if (g_.game_mode == 1 && g_.level_index >= kLevels) return "Wumple: all 16 levels done";
  if (m.reading_opens != opens_) {
    opens_ = m.reading_opens;
    if (g_.level_index == level_ && g_.game_mode == mode_) {
      ++attempt_;
    } else {
      level_ = g_.level_index;
      mode_ = g_.game_mode;
      attempt_ = 1;
    }
    title_ = g_.game_mode == 2 ? std::string("Wumple: random level")
                               : "Wumple: level " + std::to_string(static_cast<int>(g_.level_index) + 1) + " of " +
                                     std::to_string(kLevels);
    if (attempt_ > 1) title_ += ", attempt " + std::to_string(attempt_);
  }
  return title_;
}

}  // namespace wumple
