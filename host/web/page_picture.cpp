// The canvas: the changed rows of the shown screen, in its palette's
// colours, put into the page's canvas in runs of rows.
#include "host/web/page_picture.h"

#include <cstring>

namespace wumple {

void PagePicture::update(const Machine& m) {
  const Screen& s = m.shown == ScreenMode::text ? m.text_screen : m.play_screen;
  const page::PictureSize size{s.width, s.height};
  if (!(size == canvas_) || m.shown != shown_mode_) {
    canvas_ = size;
    shown_mode_ = m.shown;
    page::resize_canvas(size);
    whole_ = true;
  }
  if (!whole_ && m.screen_version == drawn_version_) return;
  drawn_version_ = m.screen_version;
  if (whole_ || shown_pixels_.size() != s.pixels.size()) shown_pixels_.assign(s.pixels.size(), 0);
  rgba_.resize(static_cast<std::size_t>(s.width) * s.height * 4);

  // Runs of changed rows, each converted and put at once.
  int run_start = -1;
  for (int y = 0; y <= s.height; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * s.width;
    const bool changed = y < s.height && (whole_ || std::memcmp(&shown_pixels_[at], &s.pixels[at], s.width) != 0);
    if (changed) {
      if (run_start < 0) run_start = y;
      std::memcpy(&shown_pixels_[at], &s.pixels[at], s.width);
      std::uint8_t* out = &rgba_[at * 4];
      for (int x = 0; x < s.width; ++x) {
        const Rgb& c = s.palette[s.pixels[at + x]];
        out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = 255;
        out += 4;
      }
    } else if (run_start >= 0) {
      page::put_rows(&rgba_[static_cast<std::size_t>(run_start) * s.width * 4], s.width, run_start, y - run_start);
      run_start = -1;
    }
  }
  whole_ = false;
}

}  // namespace wumple
