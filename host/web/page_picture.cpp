// The canvas: the shared scaler draws into RGBA pixels, and the rows it
// drew go to the page's canvas in runs.
#include "host/web/page_picture.h"

namespace wumple {

namespace {

// A canvas's pixels are bytes red, green, blue, alpha: little-endian 32-bit
// values with red lowest and an opaque alpha.
PixelPacking canvas_packing() {
  PixelPacking p;
  p.red_shift = 0;
  p.green_shift = 8;
  p.blue_shift = 16;
  p.fixed = 0xff000000u;
  return p;
}

}  // namespace

void PagePicture::update(const Machine& m) {
  const page::PictureSize size = page::picture_size();
  if (!(size == canvas_)) {
    canvas_ = size;
    page::resize_canvas(size);
    // Black and opaque where the picture does not reach.
    pixels_.assign(static_cast<std::size_t>(size.width) * size.height * 4, 0);
    for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
    window_.lay_out(size.width, size.height, canvas_packing());
    drawn_ = false;
  }
  if (drawn_ && m.screen_version == drawn_version_ && m.shown == drawn_mode_) return;
  drawn_ = true;
  drawn_version_ = m.screen_version;
  drawn_mode_ = m.shown;
  const Screen& screen = m.shown == ScreenMode::text ? m.text_screen : m.play_screen;
  const int pitch = canvas_.width * 4;
  window_.draw(screen, pixels_.data(), pitch, 4);
  for (const RowSpan& span : window_.take_drawn_rows()) {
    page::put_rows(&pixels_[static_cast<std::size_t>(span.first) * pitch], canvas_.width, span.first, span.count);
  }
}

}  // namespace wumple
