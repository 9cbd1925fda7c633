// The canvas: the shared scaler draws into RGBA pixels, the host's words go
// over them, and the rows drawn go to the page's canvas in runs.
#include "host/web/page_picture.h"

#include <algorithm>

#include "host/common/picture/overlay.h"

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

// The words' lit pixels, as the window draws them.
constexpr std::uint8_t kWordsGrey = 255;

}  // namespace

void PagePicture::set_scaling(Scaling scaling) {
  if (scaling == scaling_) return;
  scaling_ = scaling;
  laid_out_ = false;
}

void PagePicture::set_colours(ColourPalette colours) {
  if (colours == colours_) return;
  colours_ = colours;
  laid_out_ = false;
}

void PagePicture::update(const Machine& m, bool paused, const std::string& message) {
  const page::PictureSize size = page::picture_size();
  if (!(size == canvas_) || !laid_out_ || paused != drawn_paused_ || message != drawn_message_) {
    if (!(size == canvas_)) page::resize_canvas(size);
    canvas_ = size;
    // Black and opaque where the picture does not reach.
    pixels_.assign(static_cast<std::size_t>(size.width) * size.height * 4, 0);
    for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
    window_.lay_out(size.width, size.height, paused ? dimmed(canvas_packing()) : canvas_packing());
    window_.set_scaling(scaling_);
    window_.set_colours(colours_);
    laid_out_ = true;
    drawn_paused_ = paused;
    drawn_message_ = message;
    drawn_ = false;
  }
  if (drawn_ && m.screen_version == drawn_version_ && m.shown == drawn_mode_) return;
  const bool whole = !drawn_;
  drawn_ = true;
  drawn_version_ = m.screen_version;
  drawn_mode_ = m.shown;
  const Screen& screen = m.shown == ScreenMode::text ? m.text_screen : m.play_screen;
  const int pitch = canvas_.width * 4;
  window_.draw(screen, pixels_.data(), pitch, 4);
  const bool words = paused || !message.empty();
  if (words) draw_words(paused, message);
  if (whole) {
    // Laid out anew: all of it, black borders and words too.
    window_.take_drawn_rows();
    if (canvas_.height > 0) page::put_rows(pixels_.data(), canvas_.width, 0, canvas_.height);
    return;
  }
  for (const RowSpan& span : window_.take_drawn_rows()) {
    page::put_rows(&pixels_[static_cast<std::size_t>(span.first) * pitch], canvas_.width, span.first, span.count);
  }
}

// The host's words, in the machine's glyphs enlarged, in black boxes over
// the picture.
void PagePicture::draw_words(bool paused, const std::string& message) {
  const int w = canvas_.width, h = canvas_.height;
  auto fill = [&](int x0, int y0, int bw, int bh, std::uint8_t grey) {
    const int x1 = std::min(w, x0 + bw), y1 = std::min(h, y0 + bh);
    for (int y = std::max(0, y0); y < y1; ++y) {
      for (int x = std::max(0, x0); x < x1; ++x) {
        std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * w + x) * 4];
        p[0] = p[1] = p[2] = grey;
        p[3] = 255;
      }
    }
  };
  for (const WordsBox& b : lay_out_words(window_.picture(), paused, message)) {
    fill(b.box_x, b.box_y, b.box_w, b.box_h, 0);
    for (int row = 0; row < b.text.height; ++row) {
      for (int col = 0; col < b.text.width; ++col) {
        if (b.text.at(col, row)) fill(b.x + col * b.scale, b.y + row * b.scale, b.scale, b.scale, kWordsGrey);
      }
    }
  }
}

}  // namespace wumple
