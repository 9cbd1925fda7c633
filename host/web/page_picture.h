// The canvas of the page kept up to date with the shown screen, through the
// scaler every host shares: the canvas has the device's own pixels, the
// picture is scaled into it by our code (so it shows 1:1, crisp at any
// size and pixel density), and only the rows that changed are put again;
// nothing is put while nothing changes. The browser shows a changed canvas
// at its next display frame, so the canvas is the refresh grid's picture as
// soon as it is put. A paused game's picture is dimmed, and the host's
// words go over it in the canvas (never in the game's screens).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/picture/scaler.h"
#include "host/web/page.h"
#include "platform/machine.h"

namespace wumple {

class PagePicture {
 public:
  // Brings the canvas up to date with the machine's shown screen, laid out
  // anew when the page's picture size has changed, dimmed when `paused`,
  // with `message` (when not empty) over it.
  void update(const Machine& m, bool paused = false, const std::string& message = {});
  // How the picture fills the canvas.
  void set_scaling(Scaling scaling);
  // The colours the screens are shown in (host/common/picture/colour_vision.h).
  void set_colours(ColourPalette colours);

 private:
  void draw_words(bool paused, const std::string& message);

  page::PictureSize canvas_;
  WindowPicture window_;
  Scaling scaling_ = Scaling::sharp;
  ColourPalette colours_ = ColourPalette::classic;
  // The canvas's pixels as RGBA, and what they show.
  std::vector<std::uint8_t> pixels_;
  std::uint64_t drawn_version_ = 0;
  ScreenMode drawn_mode_ = ScreenMode::text;
  bool drawn_ = false;
  bool laid_out_ = false;
  bool drawn_paused_ = false;
  std::string drawn_message_;
};

}  // namespace wumple
