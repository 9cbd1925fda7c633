// The host's own words over the picture ("Paused", "Volume 70%", where a
// screen shot went, what a failure means): laid out as a mask of pixels in
// the machine's 8x14 glyphs, for a host to draw over the picture it shows
// and take away again. Nothing of it touches the game's screens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wumple {

// Lines of text as pixels: 1 where a glyph is lit, `width` x `height`,
// rows from the top, each line 14 pixels high and 8 a character.
struct OverlayText {
  int width = 0, height = 0;
  std::vector<std::uint8_t> lit;
  bool at(int x, int y) const { return lit[static_cast<std::size_t>(y) * width + x] != 0; }
};

// `text` broken at its line feeds, and within lines at blanks so that no
// line is longer than `columns` characters.
OverlayText lay_out_overlay(std::string_view text, int columns);

}  // namespace wumple
