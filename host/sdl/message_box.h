// A message for the player in a box of its own, for when there is no game
// window to show it in (the game's folder cannot be used, say).
#pragma once

#include <string>

namespace wumple {

// Shows `text` in a message box titled `title` and waits for the player to
// close it. False when no box could be shown (no display).
bool show_message_box(const std::string& title, const std::string& text);

}  // namespace wumple
