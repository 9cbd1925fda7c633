// The window's title kept up with the game.
#include "host/common/picture/window_title.h"

#include <utility>

namespace wumple {

namespace {
// How often the game's title is asked for when nothing says it changed.
constexpr double kTitleInterval = 0.25;
}  // namespace

WindowTitle::WindowTitle(std::function<std::string(const Machine&)> game_title) : game_title_(std::move(game_title)) {}

void WindowTitle::tell(const std::string& title) {
  if (!title.empty()) told_ = title;
}

void WindowTitle::note(const std::string& words) { note_ = words; }

std::optional<std::string> WindowTitle::update(const Machine& m, double now, bool paused) {
  if (game_title_ && (m.reading_opens != titled_opens_ || m.shown != titled_mode_ || now >= due_)) {
    game_ = game_title_(m);
    titled_opens_ = m.reading_opens;
    titled_mode_ = m.shown;
    due_ = now + kTitleInterval;
  }
  std::string title = !told_.empty() ? told_ : game_title_ ? game_ : "Wumple";
  title += note_;
  if (paused) title += " (paused)";
  if (title == shown_) return std::nullopt;
  shown_ = title;
  return title;
}

}  // namespace wumple
