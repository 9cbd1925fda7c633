// The canvas of the page kept up to date with the shown screen: only the
// rows that changed are drawn again, and nothing is drawn while nothing
// changes.
#pragma once

#include <cstdint>
#include <vector>

#include "host/web/page.h"
#include "platform/machine.h"

namespace wumple {

class PagePicture {
 public:
  // Brings the canvas up to date with the machine's shown screen.
  void update(const Machine& m);

 private:
  page::PictureSize canvas_;
  ScreenMode shown_mode_ = ScreenMode::text;
  bool whole_ = true;
  std::uint64_t drawn_version_ = ~std::uint64_t{0};
  // The screen's pixels as the canvas shows them, and RGBA rows to put.
  std::vector<std::uint8_t> shown_pixels_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace wumple
