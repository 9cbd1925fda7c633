// The picture: both screens fill the same 4:3 picture, as on a CRT, laid
// out in a window of any size with black borders; pixels stay crisp, each
// screen pixel repeated an integer number of times, then that scaled
// linearly to the picture, so that no pixel row is visibly taller than
// another. The scaler writes 32-bit pixels packed as the caller's display
// wants them, and draws again only the rows that changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "host/common/picture/colour_vision.h"
#include "platform/machine.h"

namespace wumple {

// How the picture fills the window: crisp pixels at any size (each screen
// pixel repeated a whole number of times, then scaled linearly to the
// picture), whole pixels only (every screen pixel the same whole block,
// the picture as near 4:3 as such blocks allow, black borders round it),
// or smoothly (scaled linearly from the screen itself).
enum class Scaling { sharp, whole, smooth };

// One output pixel's source along one axis: pixels a and b, and the weight
// of b out of 256 (0 when the output pixel lies wholly inside one source
// pixel).
struct Tap {
  int a, b, w;
  bool operator==(const Tap&) const = default;
};

// The taps that take `source` pixels to `target` ones: each source pixel is
// first repeated an integer number of times, to at least the target size,
// and that is scaled linearly to the target, so every source pixel covers
// the same width give or take one blended pixel.
// Smooth taps scale linearly from the source pixels themselves.
std::vector<Tap> make_taps(int source, int target, bool smooth = false);

// Where the picture lies in a window: the largest 4:3 rectangle that fits,
// in the middle; the rest of the window is black.
struct PictureRect {
  int x, y, w, h;
  bool operator==(const PictureRect&) const = default;
};
PictureRect picture_in_window(int width, int height);
// The picture of whole pixels for a screen of `screen_w` x `screen_h` in
// such a window: the largest whole blocks whose picture is within 15% of
// 4:3, else the largest square ones, in the middle; the 4:3 picture when
// not even one pixel a pixel fits.
PictureRect whole_picture_in_window(int width, int height, int screen_w, int screen_h);

// The window's size on a desktop with `usable_w` x `usable_h` pixels free
// for it (0: not known): 960x720 where there is room, else smaller with
// room for the window's frame, never under 200 rows; always 4:3.
struct WindowSize {
  int w, h;
  bool operator==(const WindowSize&) const = default;
};
WindowSize default_window_size(int usable_w, int usable_h);
// The window's size at the start: the one `asked` for when the desktop has
// room for it (or its room is not known), else the default size.
WindowSize starting_window_size(int usable_w, int usable_h, const std::optional<std::pair<int, int>>& asked);

// How a display packs red, green and blue (0..255) into a 32-bit pixel:
// each loses its low `loss` bits and moves up by `shift`, and `fixed` bits
// (an opaque alpha) are set in every pixel. A display whose pixels are not
// made of channels (a palette) gives `map` instead.
struct PixelPacking {
  int red_shift = 16, green_shift = 8, blue_shift = 0;
  int red_loss = 0, green_loss = 0, blue_loss = 0;
  std::uint32_t fixed = 0;
  std::function<std::uint32_t(int r, int g, int b)> map = nullptr;

  std::uint32_t pack(int r, int g, int b) const {
    if (map) return map(r, g, b);
    return (static_cast<std::uint32_t>(r) >> red_loss << red_shift) |
           (static_cast<std::uint32_t>(g) >> green_loss << green_shift) |
           (static_cast<std::uint32_t>(b) >> blue_loss << blue_shift) | fixed;
  }
};

// The same packing with every colour at a third of its brightness: the
// picture of a paused game.
PixelPacking dimmed(PixelPacking p);

// Scales the shown screen into the picture, a row at a time.
class PictureScaler {
 public:
  // Whether it is set up for this screen: its mode, palette and size, in
  // the colours of `colours`.
  bool prepared_for(const Screen& screen, ColourPalette colours = ColourPalette::classic) const;
  // Sets it up for `screen` in a picture of `width` x `height` packed by
  // `packing`, shown in the colours of `colours`; the next take_changes
  // finds every row changed.
  void prepare(const Screen& screen, int width, int height, PixelPacking packing, bool smooth = false,
               ColourPalette colours = ColourPalette::classic);

  // Compares `screen` with what the picture shows and takes it as shown;
  // row_changed then tells which picture rows to draw again.
  void take_changes(const Screen& screen);
  // Whether picture row `y` reads a source row that changed.
  bool row_changed(int y) const { return changed_rows_[rows_[y].a] || changed_rows_[rows_[y].b]; }
  // Whether picture row `y` comes from the same source rows as the row
  // above it, and so is a copy of it.
  bool repeats_row_above(int y) const { return y > 0 && rows_[y] == rows_[y - 1]; }

  // Picture row `y` of `screen`: straight from the palette where a pixel
  // lies inside one source pixel, blended where it straddles two.
  const std::vector<std::uint32_t>& scale_row(const Screen& screen, int y);

 private:
  ScreenMode mode_ = ScreenMode::text;
  const Rgb* palette_ = nullptr;
  ColourPalette colour_palette_ = ColourPalette::classic;
  // The screen's palette as shown.
  std::vector<Rgb> colours_;
  int source_w_ = 0, source_h_ = 0;
  PixelPacking packing_;
  // The palette packed, the column and row taps.
  std::vector<std::uint32_t> mapped_;
  std::vector<Tap> columns_, rows_;
  // One output row, and one source row blended between two rows, red,
  // green and blue scaled by 256.
  std::vector<std::uint32_t> out_row_;
  std::vector<int> blend_r_, blend_g_, blend_b_;
  // The screen's pixels as the picture shows them, and which of its rows
  // differ now; after prepare the whole picture is drawn anew.
  std::vector<std::uint8_t> shown_pixels_;
  std::vector<char> changed_rows_;
  bool whole_picture_ = true;
};

// Stores a row of 32-bit pixels into a display row of 1 to 4 bytes a
// pixel, each the low bytes of its value in the machine's byte order.
void store_pixels(const std::vector<std::uint32_t>& row, std::uint8_t* dst, int bytes_per_pixel);

// A run of window rows: the first and how many.
struct RowSpan {
  int first, count;
  bool operator==(const RowSpan&) const = default;
};

// The picture kept in a window's pixels: laid out in the window, drawn
// where the shown screen changed, and the window rows drawn remembered for
// the next present.
class WindowPicture {
 public:
  // The window is `width` x `height` pixels packed by `packing` (and the
  // host has made it black): the picture is laid out anew, and the next
  // draw draws all of it.
  void lay_out(int width, int height, PixelPacking packing);
  const PictureRect& picture() const { return picture_; }
  // How the picture fills the window; the next draw draws all of it.
  void set_scaling(Scaling scaling);
  // The colours the screen is shown in; the next draw draws all of it.
  void set_colours(ColourPalette colours);
  ColourPalette colours() const { return colours_; }

  // Draws what changed of `screen` since the last draw into the window's
  // pixels, `pitch` bytes a row and `bytes_per_pixel` a pixel. A screen
  // without pixels, or a window too small for a picture, draws nothing.
  void draw(const Screen& screen, std::uint8_t* pixels, int pitch, int bytes_per_pixel);

  // The runs of window rows drawn since the last call, top to bottom.
  std::vector<RowSpan> take_drawn_rows();

 private:
  PictureRect picture_{0, 0, 0, 0};
  int window_w_ = 0, window_h_ = 0;
  Scaling scaling_ = Scaling::sharp;
  ColourPalette colours_ = ColourPalette::classic;
  PixelPacking packing_;
  PictureScaler scaler_;
  bool scaling_dirty_ = true;
  std::vector<char> drawn_rows_;
};

}  // namespace wumple
