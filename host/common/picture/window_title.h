// A window's title: the game's for the machine as it is now (asked for
// again when a file has been opened or the screen switched, and a few
// times a second besides), or one the program told; " (paused)" after it
// while the game is paused; "Wumple" when there is neither.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace wumple {

class WindowTitle {
 public:
  explicit WindowTitle(std::function<std::string(const Machine&)> game_title = {});
  // `title`, when not empty, from now on instead of the game's.
  void tell(const std::string& title);
  // Words after the title while an assist is on (", speed 70%"); empty
  // when none is.
  void note(const std::string& words);
  // The title for `m` at `now` (seconds), when it is not the one last
  // given: the window is to show it.
  std::optional<std::string> update(const Machine& m, double now, bool paused);

 private:
  std::function<std::string(const Machine&)> game_title_;
  std::string told_;
  std::string note_;
  std::string shown_ = "Wumple";
  // The game's title as last asked for, and what the machine showed then.
  std::string game_ = "Wumple";
  std::uint64_t titled_opens_ = ~std::uint64_t{0};
  ScreenMode titled_mode_ = ScreenMode::text;
  double due_ = 0;
};

}  // namespace wumple
