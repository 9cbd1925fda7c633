// The host's own words over the picture ("Paused", "Volume 70%", where a
// screen shot went, what a failure means): laid out as a mask of pixels in
// the machine's 8x14 glyphs, for a host to draw over the picture it shows
// and take away again; the host's message and how long it stays; and where
// the words go over the picture. Nothing of it touches the game's screens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/picture/scaler.h"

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

// The host's words in a black box over the picture: `text` enlarged
// `scale` times with its top left at (x, y), in the box (box_x, box_y,
// box_w, box_h) of window pixels around it.
struct WordsBox {
  OverlayText text;
  int scale = 1, x = 0, y = 0;
  int box_x = 0, box_y = 0, box_w = 0, box_h = 0;
};

// The words over picture `p`: the pause's in the middle of it when
// `paused`, and `message`, when not empty, at its lower left.
std::vector<WordsBox> lay_out_words(const PictureRect& p, bool paused, const std::string& message);

// The host's short message: what it says and until when (infinity: for
// good), on the host's clock.
class HostMessage {
 public:
  // `text` until `until`.
  void say(std::string text, double until);
  // The message goes when its time is over: whether it went at `now`.
  bool expire(double now);
  const std::string& text() const { return text_; }
  // When it is due to go; infinity when never or there is none.
  double next_due() const;

 private:
  std::string text_;
  double until_ = 0;
};

}  // namespace wumple
