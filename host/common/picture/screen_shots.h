// Where a window's screen shots go: a new file in the pictures folder for
// each, named for the time it was taken, and the words that tell the
// player where it went or that it could not be written.
#pragma once

#include <functional>
#include <string>

namespace wumple {

// A file name for a screen shot in `folder` that is not taken yet:
// wumple-YYYYMMDD-HHMMSS.png, with -2, -3, ... when that is taken;
// wumple-YYYYMMDD-HHMMSS-KIND.png with a `kind` (the palette shown).
std::string new_shot_name(const std::string& folder, const std::string& kind = "");

// Makes `folder` when needed and has `write` write the shot to a new name
// in it; the words for the player. A shot not written is said on stderr
// too.
std::string take_screen_shot(const std::string& folder, const std::function<bool(const std::string& path)>& write,
                             const std::string& kind = "");

}  // namespace wumple
