// The scaler's taps, the picture's layout, the scaling of rows, and the
// picture drawn into a window's pixels.
#include "host/common/picture/scaler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace wumple {

// Screens of colour indices are scaled into window pixels by taps, each naming two source pixels
// and the weight of the second in 256ths. WindowPicture chooses the picture's rectangle, has
// PictureScaler rebuild its tables when the layout, scaling or colours change, and then draws only
// the rows whose source changed. Each frame's changes must be taken before its rows are tested and
// scaled. The rows drawn stay marked until take_drawn_rows collects them.
std::vector<Tap> make_taps(int source, int target, bool smooth) {
  std::vector<Tap> taps(std::max(target, 0));
  // Sharp scaling acts as if each source pixel were first repeated a whole number of times, enough
  // to reach the target, and then blended down. For 2 pixels to 3 the repeat is 2: the outer
  // pixels come out pure and only the middle one is a half blend.
  const int prescale = smooth ? 1 : std::max(1, (target + source - 1) / source);
  const int prescaled = source * prescale;
  for (int x = 0; x < target; ++x) {
    double u = (x + 0.5) * prescaled / target - 0.5;
    // Pixel centres at the edges can fall outside the source; clamping repeats the edge pixel and
    // keeps the indices in range.
    u = std::clamp(u, 0.0, static_cast<double>(prescaled - 1));
    const int i = static_cast<int>(std::floor(u));
    const int w = static_cast<int>(std::lround((u - i) * 256.0));
    Tap t{i / prescale, std::min(i + 1, prescaled - 1) / prescale, w};
    // A tap that needs no blend gets weight 0, which scale_row takes as leave to use a plain table
    // lookup.
    if (t.a == t.b || t.w == 0) t = {t.a, t.a, 0};
    // Rounding can lift a fraction just under 1 to 256, which is the second pixel alone.
    if (t.w == 256) t = {t.b, t.b, 0};
    taps[x] = t;
  }
  return taps;
}

PictureRect picture_in_window(int width, int height) {
  // The tighter side decides: 1000x600 gives 800x600 with 100 black columns on each side.
  const int w = std::min(width, height * 4 / 3);
  const int h = w * 3 / 4;
  return {(width - w) / 2, (height - h) / 2, w, h};
}

PictureRect whole_picture_in_window(int width, int height, int screen_w, int screen_h) {
  constexpr double kFourByThree = 4.0 / 3.0;
  constexpr double kTolerance = 0.15;
  if (screen_w <= 0 || screen_h <= 0 || width < screen_w || height < screen_h) return picture_in_window(width, height);
  int best_x = 0, best_y = 0;
  long long best_area = 0;
  for (int sy = 1; sy * screen_h <= height; ++sy) {
    for (int sx = 1; sx * screen_w <= width; ++sx) {
      const double aspect = static_cast<double>(sx * screen_w) / (sy * screen_h);
      const long long area = static_cast<long long>(sx * screen_w) * (sy * screen_h);
      // Width and height may be enlarged by different whole factors. For 320x200 in 1920x1200, 6
      // by 6 is 20% too wide, so 5 by 6 wins with 1600x1200, exactly 4:3.
      if (std::fabs(aspect / kFourByThree - 1) <= kTolerance && area > best_area) {
        best_x = sx, best_y = sy, best_area = area;
      }
    }
  }
  // With no pair near enough to 4:3 both factors are the same, and at least 1, since a window
  // smaller than the screen has already been turned away.
  if (best_area == 0) best_x = best_y = std::min(width / screen_w, height / screen_h);
  const int w = best_x * screen_w, h = best_y * screen_h;
  return {(width - w) / 2, (height - h) / 2, w, h};
}

WindowSize default_window_size(int usable_w, int usable_h) {
  constexpr int kDefaultHeight = 720;
  int height = kDefaultHeight;
  if (usable_w > 0 && usable_h > 0) {
    // At most nine tenths of the usable area: 1366x768 gives a height of 691 and a width of 921.
    height = std::min({height, usable_h * 9 / 10, usable_w * 9 / 10 * 3 / 4});
    height = std::max(height, 200);
  }
  return {height * 4 / 3, height};
}

WindowSize starting_window_size(int usable_w, int usable_h, const std::optional<std::pair<int, int>>& asked) {
  // A usable width of 0 or less counts as unknown, and the asked size is then taken as it is.
  if (asked && (usable_w <= 0 || (asked->first <= usable_w && asked->second <= usable_h))) {
    return {asked->first, asked->second};
  }
  return default_window_size(usable_w, usable_h);
}

PixelPacking dimmed(PixelPacking p) {
  const PixelPacking full = p;
  // The function holds its own copy of the packing as given, so it does not depend on the caller's
  // object staying alive.
  p.map = [full](int r, int g, int b) { return full.pack(r / 3, g / 3, b / 3); };
  return p;
}

// The palette is compared by address, not by its entries. Output size, packing and smoothing are
// not compared at all, so a caller that changes those must call prepare itself.
bool PictureScaler::prepared_for(const Screen& screen, ColourPalette colours) const {
  return screen.mode == mode_ && screen.palette == palette_ && colours == colour_palette_ && screen.width == source_w_ &&
         screen.height == source_h_;
}

void PictureScaler::prepare(const Screen& screen, int width, int height, PixelPacking packing, bool smooth,
                            ColourPalette colours) {
  mode_ = screen.mode;
  palette_ = screen.palette;
  colour_palette_ = colours;
  colours_ = shown_colours(screen, colours);
  source_w_ = screen.width;
  source_h_ = screen.height;
  packing_ = std::move(packing);
  // Colours are packed once per index here, so unblended pixels cost one lookup. Pixel indices
  // have to be below screen.colours.
  mapped_.resize(screen.colours);
  for (int i = 0; i < screen.colours; ++i) {
    mapped_[i] = packing_.pack(colours_[i].r, colours_[i].g, colours_[i].b);
  }
  columns_ = make_taps(screen.width, width, smooth);
  rows_ = make_taps(screen.height, height, smooth);
  out_row_.resize(width);
  blend_r_.resize(screen.width);
  blend_g_.resize(screen.width);
  blend_b_.resize(screen.width);
  // Rows drawn with the old tables are stale even where the source is the same, so the next
  // take_changes marks them all.
  whole_picture_ = true;
}

// Compares the screen with a copy of the last one taken, then replaces that copy. A change is
// therefore reported once, and its rows must be drawn before the next call.
void PictureScaler::take_changes(const Screen& screen) {
  if (whole_picture_ || shown_pixels_.size() != screen.pixels.size()) {
    whole_picture_ = true;
    shown_pixels_.assign(screen.pixels.size(), 0);
  }
  changed_rows_.assign(screen.height, whole_picture_);
  for (int y = 0; y < screen.height && !whole_picture_; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * screen.width;
    changed_rows_[y] = std::memcmp(&shown_pixels_[at], &screen.pixels[at], screen.width) != 0;
  }
  std::memcpy(shown_pixels_.data(), screen.pixels.data(), screen.pixels.size());
  whole_picture_ = false;
}

// The result is a reference to one shared row, overwritten by the next call.
const std::vector<std::uint32_t>& PictureScaler::scale_row(const Screen& screen, int y) {
  const Tap& ty = rows_[y];
  const std::uint8_t* a = screen.pixels.data() + static_cast<std::size_t>(ty.a) * screen.width;
  const std::uint8_t* b = screen.pixels.data() + static_cast<std::size_t>(ty.b) * screen.width;
  const Rgb* pal = colours_.data();
  const int width = static_cast<int>(out_row_.size());
  if (ty.w == 0) {
    for (int x = 0; x < width; ++x) {
      const Tap& tx = columns_[x];
      if (tx.w == 0) {
        out_row_[x] = mapped_[a[tx.a]];
      } else {
        const Rgb& p = pal[a[tx.a]];
        const Rgb& q = pal[a[tx.b]];
        // The weights add up to 256, so shifting by 8 brings the sum back to 0..255: 200 and 100
        // with weight 64 give 44800 >> 8 = 175.
        const int wa = 256 - tx.w;
        out_row_[x] = packing_.pack((p.r * wa + q.r * tx.w) >> 8, (p.g * wa + q.g * tx.w) >> 8,
                                    (p.b * wa + q.b * tx.w) >> 8);
      }
    }
    return out_row_;
  }
  // The two source rows are blended first, at source width and without shifting. The blend across
  // then multiplies by 256 again, hence the shift by 16; the largest sum, 255 * 65536, fits an
  // int.
  const int wa = 256 - ty.w;
  for (int x = 0; x < screen.width; ++x) {
    const Rgb& p = pal[a[x]];
    const Rgb& q = pal[b[x]];
    blend_r_[x] = p.r * wa + q.r * ty.w;
    blend_g_[x] = p.g * wa + q.g * ty.w;
    blend_b_[x] = p.b * wa + q.b * ty.w;
  }
  for (int x = 0; x < width; ++x) {
    const Tap& tx = columns_[x];
    const int ua = 256 - tx.w;
    out_row_[x] = packing_.pack((blend_r_[tx.a] * ua + blend_r_[tx.b] * tx.w) >> 16,
                                (blend_g_[tx.a] * ua + blend_g_[tx.b] * tx.w) >> 16,
                                (blend_b_[tx.a] * ua + blend_b_[tx.b] * tx.w) >> 16);
  }
  return out_row_;
}

void store_pixels(const std::vector<std::uint32_t>& row, std::uint8_t* dst, int bytes_per_pixel) {
  if (bytes_per_pixel == 4) {
    std::memcpy(dst, row.data(), row.size() * 4);
    return;
  }
  for (std::uint32_t v : row) {
    switch (bytes_per_pixel) {
      case 1:
        *dst = static_cast<std::uint8_t>(v);
        break;
      case 2: {
        const auto v16 = static_cast<std::uint16_t>(v);
        // Copied by bytes, as the destination need not be aligned for a 16-bit store.
        std::memcpy(dst, &v16, 2);
        break;
      }
      default:
        // Three-byte pixels keep the low 24 bits in the machine's byte order: 0x112233 is stored
        // as 33 22 11 on little endian and 11 22 33 on big.
        if constexpr (std::endian::native == std::endian::little) {
          dst[0] = static_cast<std::uint8_t>(v);
          dst[1] = static_cast<std::uint8_t>(v >> 8);
          dst[2] = static_cast<std::uint8_t>(v >> 16);
        } else {
          dst[0] = static_cast<std::uint8_t>(v >> 16);
          dst[1] = static_cast<std::uint8_t>(v >> 8);
          dst[2] = static_cast<std::uint8_t>(v);
        }
        break;
    }
    dst += bytes_per_pixel;
  }
}

void WindowPicture::lay_out(int width, int height, PixelPacking packing) {
  window_w_ = width;
  window_h_ = height;
  picture_ = picture_in_window(width, height);
  packing_ = std::move(packing);
  scaling_dirty_ = true;
  drawn_rows_.resize(std::max(height, 0), 0);
}

void WindowPicture::set_scaling(Scaling scaling) {
  scaling_ = scaling;
  scaling_dirty_ = true;
}

void WindowPicture::set_colours(ColourPalette colours) {
  colours_ = colours;
  scaling_dirty_ = true;
}

void WindowPicture::draw(const Screen& screen, std::uint8_t* pixels, int pitch, int bytes_per_pixel) {
  const bool drawable = screen.palette && screen.width > 0 && screen.height > 0 &&
                        screen.pixels.size() == static_cast<std::size_t>(screen.width) * screen.height;
  if (!drawable) return;
  if (scaling_ == Scaling::whole) {
    // Whole pixels: the picture's size goes with the screen's, and the
    // window is made black again round a picture of another size.
    const PictureRect whole = whole_picture_in_window(window_w_, window_h_, screen.width, screen.height);
    if (whole != picture_) {
      const std::vector<std::uint32_t> black(std::max(window_w_, 0), packing_.pack(0, 0, 0));
      for (int y = 0; y < window_h_; ++y) {
        store_pixels(black, pixels + static_cast<std::ptrdiff_t>(y) * pitch, bytes_per_pixel);
        drawn_rows_[y] = 1;
      }
      picture_ = whole;
      // The tables were built for the old size, and rebuilding them also gets the whole picture
      // drawn again over the black.
      scaling_dirty_ = true;
    }
  }
  if (picture_.w <= 0 || picture_.h <= 0) return;
  if (scaling_dirty_ || !scaler_.prepared_for(screen, colours_)) {
    scaler_.prepare(screen, picture_.w, picture_.h, packing_, scaling_ == Scaling::smooth, colours_);
    scaling_dirty_ = false;
  }
  scaler_.take_changes(screen);
  std::uint8_t* base = pixels + static_cast<std::ptrdiff_t>(picture_.x) * bytes_per_pixel;
  for (int y = 0; y < picture_.h; ++y) {
    if (!scaler_.row_changed(y)) continue;
    std::uint8_t* dst = base + static_cast<std::ptrdiff_t>(picture_.y + y) * pitch;
    // A row from the same source rows as the row above is a copy of it
    // (which has just been drawn too).
    if (scaler_.repeats_row_above(y)) {
      // Rows go from top to bottom, so the row above is already complete in the window's pixels.
      std::memcpy(dst, dst - pitch, static_cast<std::size_t>(picture_.w) * bytes_per_pixel);
    } else {
      store_pixels(scaler_.scale_row(screen, y), dst, bytes_per_pixel);
    }
    drawn_rows_[picture_.y + y] = 1;
  }
}

// Clears the marks as it gathers them, joining neighbours: rows 2, 3, 4 and 7 come back as {2, 3}
// and {7, 1}.
std::vector<RowSpan> WindowPicture::take_drawn_rows() {
  std::vector<RowSpan> spans;
  for (int y = 0; y < static_cast<int>(drawn_rows_.size()); ++y) {
    if (!drawn_rows_[y]) continue;
    drawn_rows_[y] = 0;
    if (!spans.empty() && spans.back().first + spans.back().count == y) {
      ++spans.back().count;
    } else {
      spans.push_back({y, 1});
    }
  }
  return spans;
}

}  // namespace wumple
