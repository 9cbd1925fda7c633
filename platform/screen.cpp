// Drawing on the shown screen: points, lines, boxes, circles, flood fills
// and move strings, clipped to the screen. Lines and circles are clipped
// arithmetically, so a shape far off screen costs no more than one on it.
#include "platform/screen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace wumple {

namespace {

using Wide = __int128;

// Coordinates beyond this are all equally far off screen.
constexpr double kFarAway = 1e12;

int to_colour(const Screen& s, double c) {
  if (!std::isfinite(c)) return 0;
  const long long v = static_cast<long long>(std::nearbyint(std::clamp(c, -1e9, 1e9)));
  return static_cast<int>(v & (s.colours - 1));
}

inline bool on_screen(const Screen& s, long long x, long long y) {
  return x >= 0 && y >= 0 && x < s.width && y < s.height;
}

inline void put(Screen& s, long long x, long long y, int c) {
  if (on_screen(s, x, y)) s.pixels[static_cast<size_t>(y) * s.width + static_cast<size_t>(x)] = static_cast<std::uint8_t>(c);
}

Wide floor_div(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

Wide ceil_div(Wide a, Wide b) { return -floor_div(-a, b); }

// A horizontal run of pixels on row y from x1 to x2 (either order).
void span(Screen& s, long long x1, long long x2, long long y, int c) {
  if (y < 0 || y >= s.height) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max<long long>(x1, 0);
  x2 = std::min<long long>(x2, s.width - 1);
  if (x1 > x2) return;
  std::memset(&s.pixels[static_cast<size_t>(y) * s.width + static_cast<size_t>(x1)], c, static_cast<size_t>(x2 - x1 + 1));
}

// A vertical run of pixels in column x from y1 to y2 (either order).
void column(Screen& s, long long x, long long y1, long long y2, int c) {
  if (x < 0 || x >= s.width) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max<long long>(y1, 0);
  y2 = std::min<long long>(y2, s.height - 1);
  const size_t stride = static_cast<size_t>(s.width);
  std::uint8_t* const px = s.pixels.data();
  const std::uint8_t colour = static_cast<std::uint8_t>(c);
  size_t at = static_cast<size_t>(y1) * stride + static_cast<size_t>(x);
  long long n = y2 - y1 + 1;
  // Four rows a step: a vertical run is one store a row, and the stores
  // are what it costs.
  for (; n >= 4; n -= 4, at += 4 * stride) {
    px[at] = colour;
    px[at + stride] = colour;
    px[at + 2 * stride] = colour;
    px[at + 3 * stride] = colour;
  }
  for (; n > 0; --n, at += stride) px[at] = colour;
}

// Both sides of a box, columns x1 and x2, rows y1 to y2 (y1 <= y2): one
// pass down the rows, storing both sides of each.
void sides(Screen& s, long long x1, long long x2, long long y1, long long y2, int c) {
  const bool left = x1 >= 0 && x1 < s.width, right = x2 >= 0 && x2 < s.width;
  if (!left || !right || x1 == x2) {
    column(s, x1, y1, y2, c);
    if (x2 != x1) column(s, x2, y1, y2, c);
    return;
  }
  y1 = std::max<long long>(y1, 0);
  y2 = std::min<long long>(y2, s.height - 1);
  const size_t stride = static_cast<size_t>(s.width);
  std::uint8_t* const px = s.pixels.data();
  const std::uint8_t colour = static_cast<std::uint8_t>(c);
  size_t at1 = static_cast<size_t>(y1) * stride + static_cast<size_t>(x1);
  size_t at2 = static_cast<size_t>(y1) * stride + static_cast<size_t>(x2);
  long long n = y2 - y1 + 1;
  for (; n >= 2; n -= 2, at1 += 2 * stride, at2 += 2 * stride) {
    px[at1] = colour;
    px[at2] = colour;
    px[at1 + stride] = colour;
    px[at2 + stride] = colour;
  }
  if (n > 0) {
    px[at1] = colour;
    px[at2] = colour;
  }
}

// The range of steps k in [0, n] for which start + dir*k lies in [0, limit).
void clip_major(long long start, int dir, long long limit, Wide& lo, Wide& hi) {
  if (dir > 0) {
    lo = std::max<Wide>(lo, -Wide(start));
    hi = std::min<Wide>(hi, Wide(limit) - 1 - start);
  } else {
    lo = std::max<Wide>(lo, Wide(start) - (limit - 1));
    hi = std::min<Wide>(hi, Wide(start));
  }
}

// A line stepping along its major axis: after k steps the minor axis has
// moved floor((2ak + b) / 2b) pixels, a and b the minor and major extents.
// Writes the pixels whose steps lie on screen, and only those.
void raster(Screen& s, bool x_major, long long maj0, long long min0, long long b, long long a, int smaj, int smin, int c) {
  const long long maj_limit = x_major ? s.width : s.height;
  const long long min_limit = x_major ? s.height : s.width;
  Wide lo = 0, hi = b;
  clip_major(maj0, smaj, maj_limit, lo, hi);
  // Offsets along the minor axis that stay on screen.
  Wide olo, ohi;
  if (smin > 0) {
    olo = -Wide(min0), ohi = Wide(min_limit) - 1 - min0;
  } else {
    olo = Wide(min0) - (min_limit - 1), ohi = min0;
  }
  if (a == 0) {
    if (olo > 0 || ohi < 0) return;
  } else {
    // offset(k) >= olo  <=>  k >= ceil((2b*olo - b) / 2a)
    lo = std::max(lo, ceil_div(2 * Wide(b) * olo - b, 2 * Wide(a)));
    // offset(k) <= ohi  <=>  k <= ceil((2b*ohi + b) / 2a) - 1
    hi = std::min(hi, ceil_div(2 * Wide(b) * ohi + b, 2 * Wide(a)) - 1);
  }
  if (lo > hi) return;
  // The minor offset at the first step on screen, and the remainder of its
  // division; from there each step adds 2a to the numerator, which moves
  // the offset by at most one (a <= b). What is on screen spans at most a
  // few hundred steps, so the numbers stay small.
  const Wide denominator = 2 * Wide(b);
  const Wide numerator = 2 * Wide(a) * lo + b;
  long long off = b == 0 ? 0 : static_cast<long long>(floor_div(numerator, denominator));
  long long rem = b == 0 ? 0 : static_cast<long long>(numerator - Wide(off) * denominator);
  const long long step = 2 * a, wrap = 2 * b;
  long long maj = static_cast<long long>(maj0 + smaj * lo);
  for (long long n = static_cast<long long>(hi - lo); n >= 0; --n) {
    const long long mnr = min0 + smin * off;
    if (x_major)
      put(s, maj, mnr, c);
    else
      put(s, mnr, maj, c);
    maj += smaj;
    rem += step;
    if (rem >= wrap) {
      rem -= wrap;
      ++off;
    }
  }
}

void line_pixels(Screen& s, long long x1, long long y1, long long x2, long long y2, int c) {
  if (y1 == y2) return span(s, x1, x2, y1, c);
  if (x1 == x2) return column(s, x1, y1, y2, c);
  const long long dx = x2 - x1, dy = y2 - y1;
  const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  if (adx >= ady)
    raster(s, true, x1, y1, adx, ady, sx, sy, c);
  else
    raster(s, false, y1, x1, ady, adx, sy, sx, c);
}

// The circle's vertical aspect step: a circle looks round on a 4:3 picture.
inline long long aspect(long long v) { return (213 * v + 128) / 256; }

void circle_points(Screen& s, long long cx, long long cy, long long x, long long y, int c) {
  const long long sy = aspect(y), sx = aspect(x);
  put(s, cx + x, cy + sy, c);
  put(s, cx - x, cy + sy, c);
  put(s, cx + x, cy - sy, c);
  put(s, cx - x, cy - sy, c);
  put(s, cx + y, cy + sx, c);
  put(s, cx - y, cy + sx, c);
  put(s, cx + y, cy - sx, c);
  put(s, cx - y, cy - sx, c);
}

Wide isqrt(Wide v) {
  if (v <= 0) return 0;
  Wide r = static_cast<Wide>(std::sqrt(static_cast<long double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Where the midpoint walk stands at step x of a circle of radius r: the
// largest y with y(y - 1) < r^2 - x^2. Holds while the walk is below 45
// degrees, which is all of it for the radii this is used for.
long long circle_y(long long r, long long x) {
  const Wide d = Wide(r) * r - Wide(x) * x;
  Wide y = (1 + isqrt(1 + 4 * d)) / 2;
  while (y > 0 && y * (y - 1) >= d) --y;
  while ((y + 1) * y < d) ++y;
  return static_cast<long long>(y);
}

// The midpoint walk for large radii: only the steps x for which one of the
// eight mirrored points can be on screen are visited.
void big_circle(Screen& s, long long cx, long long cy, long long r, int c) {
  // The walk ends at the first x with x >= y.
  long long lo = 0, hi = r;
  while (lo < hi) {
    const long long mid = lo + (hi - lo) / 2;
    if (mid >= circle_y(r, mid)) hi = mid; else lo = mid + 1;
  }
  const long long last = lo;
  std::vector<std::pair<long long, long long>> ranges;
  // Points at cx +- x: x within the screen's columns.
  ranges.push_back({-cx, s.width - 1 - cx});
  ranges.push_back({cx - (s.width - 1), cx});
  // Points at cy +- aspect(x): aspect(x) within the screen's rows.
  for (long long t0 : {-cy, cy - (s.height - 1)}) {
    const long long t1 = t0 + s.height - 1;
    // aspect(x) >= t  <=>  213x + 128 >= 256t
    const long long xlo = static_cast<long long>(ceil_div(Wide(256) * t0 - 128, 213));
    const long long xhi = static_cast<long long>(ceil_div(Wide(256) * (t1 + 1) - 128, 213)) - 1;
    ranges.push_back({xlo, xhi});
  }
  std::sort(ranges.begin(), ranges.end());
  long long next = 0;
  for (auto [a, b] : ranges) {
    a = std::max({a, next, 0LL});
    b = std::min(b, last);
    for (long long x = a; x <= b; ++x) circle_points(s, cx, cy, x, circle_y(r, x), c);
    next = std::max(next, b + 1);
  }
}

// The first x in [from, to] whose pixel is not `c`, or to + 1: eight
// pixels a step, 32 while they all are `c`.
inline int find_other(const std::uint8_t* row, int from, int to, std::uint8_t c) {
  const std::uint64_t pattern = 0x0101010101010101ull * c;
  auto word = [&](int x) {
    std::uint64_t v;
    std::memcpy(&v, row + x, sizeof v);
    return v ^ pattern;
  };
  int x = from;
  while (x + 32 <= to + 1 && (word(x) | word(x + 8) | word(x + 16) | word(x + 24)) == 0) x += 32;
  for (; x + 8 <= to + 1; x += 8) {
    if (const std::uint64_t v = word(x); v != 0) {
      // The lowest differing byte in memory order.
      const int at = std::endian::native == std::endian::little ? std::countr_zero(v) : std::countl_zero(v);
      return x + at / 8;
    }
  }
  while (x <= to && row[x] == c) ++x;
  return x;
}

// The first x in [from, to] whose pixel is `c`, or to + 1.
inline int find_colour(const std::uint8_t* row, int from, int to, std::uint8_t c) {
  // A short run is quicker looked at than handed to the library.
  if (to - from < 16) {
    while (from <= to && row[from] != c) ++from;
    return from;
  }
  const void* p = std::memchr(row + from, c, static_cast<size_t>(to - from + 1));
  return p ? static_cast<int>(static_cast<const std::uint8_t*>(p) - row) : to + 1;
}

// The last x in [0, to] whose pixel is `c`, or -1.
inline int find_colour_back(const std::uint8_t* row, int to, std::uint8_t c) {
  if (to < 16) {
    while (to >= 0 && row[to] != c) --to;
    return to;
  }
  const void* p = memrchr(row, c, static_cast<size_t>(to + 1));
  return p ? static_cast<int>(static_cast<const std::uint8_t*>(p) - row) : -1;
}

// The fill by runs of a row: every run of pixels that are not `c` is found
// with the scans above, painted with one memset, and its neighbours in the
// rows above and below are looked at only where they may still hold
// pixels to paint (a row is not searched again under the run that led to
// it).
void fill_region(Screen& s, long long x0, long long y0, int colour) {
  if (!on_screen(s, x0, y0)) return;
  const int w = s.width, h = s.height;
  const auto c = static_cast<std::uint8_t>(colour);
  std::uint8_t* px = s.pixels.data();
  std::uint8_t* seed_row = px + y0 * w;
  if (seed_row[x0] == c) return;
  // Row y is to be searched over [left, right]; the row y - dy was painted
  // there.
  struct Run {
    int y, left, right, dy;
  };
  // Kept from call to call, so that a fill seldom allocates.
  thread_local std::vector<Run> pending(64);
  size_t top = 0;
  auto push = [&](const Run& r) {
    if (top == pending.size()) pending.resize(2 * top);
    pending[top++] = r;
  };
  const int a = find_colour_back(seed_row, static_cast<int>(x0) - 1, c) + 1;
  const int b = find_colour(seed_row, static_cast<int>(x0) + 1, w - 1, c) - 1;
  std::memset(seed_row + a, c, static_cast<size_t>(b - a + 1));
  push({static_cast<int>(y0) + 1, a, b, 1});
  push({static_cast<int>(y0) - 1, a, b, -1});
  while (top > 0) {
    const Run run = pending[--top];
    if (run.y < 0 || run.y >= h) continue;
    std::uint8_t* row = px + run.y * w;
    int x = find_other(row, run.left, run.right, c);
    while (x <= run.right) {
      // A run of pixels to paint from x; it may reach past either end.
      const int start = x == run.left ? find_colour_back(row, x - 1, c) + 1 : x;
      const int end = find_colour(row, x + 1, w - 1, c) - 1;
      std::memset(row + start, c, static_cast<size_t>(end - start + 1));
      push({run.y + run.dy, start, end, run.dy});
      // Where it reaches past the run above it, the row it came from is
      // searched there too.
      if (start < run.left) push({run.y - run.dy, start, run.left - 1, -run.dy});
      if (end > run.right) push({run.y - run.dy, run.right + 1, end, -run.dy});
      x = end + 2 <= run.right ? find_other(row, end + 2, run.right, c) : run.right + 1;
    }
  }
}

void set_current(Machine& m, long long x, long long y, int c) {
  m.point_x = x;
  m.point_y = y;
  m.current_colour = c;
}

}  // namespace

long long to_pixel(double v) {
  if (std::isnan(v)) return static_cast<long long>(kFarAway);
  return static_cast<long long>(std::nearbyint(std::clamp(v, -kFarAway, kFarAway)));
}

void plot(Machine& m, double x, double y, double colour) {
  Screen& s = current_screen(m);
  const int c = to_colour(s, colour);
  const long long px = to_pixel(x), py = to_pixel(y);
  put(s, px, py, c);
  set_current(m, px, py, c);
  charge_drawing(m);
}

void draw_line(Machine& m, double x1, double y1, double x2, double y2, double colour) {
  Screen& s = current_screen(m);
  const int c = to_colour(s, colour);
  const long long ex = to_pixel(x2), ey = to_pixel(y2);
  line_pixels(s, to_pixel(x1), to_pixel(y1), ex, ey, c);
  set_current(m, ex, ey, c);
  charge_drawing(m);
}

void draw_box(Machine& m, double x1, double y1, double x2, double y2, double colour) {
  Screen& s = current_screen(m);
  const int c = to_colour(s, colour);
  const long long ax = to_pixel(x1), ay = to_pixel(y1), bx = to_pixel(x2), by = to_pixel(y2);
  span(s, ax, bx, ay, c);
  span(s, ax, bx, by, c);
  // The top and bottom rows are drawn; the sides are the rows between.
  if (ay != by) sides(s, ax, bx, std::min(ay, by) + 1, std::max(ay, by) - 1, c);
  set_current(m, bx, by, c);
  charge_drawing(m);
}

void fill_box(Machine& m, double x1, double y1, double x2, double y2, double colour) {
  Screen& s = current_screen(m);
  const int c = to_colour(s, colour);
  long long ax = to_pixel(x1), ay = to_pixel(y1), bx = to_pixel(x2), by = to_pixel(y2);
  set_current(m, bx, by, c);
  if (ay > by) std::swap(ay, by);
  ay = std::max<long long>(ay, 0);
  by = std::min<long long>(by, s.height - 1);
  for (long long y = ay; y <= by; ++y) span(s, ax, bx, y, c);
  charge_drawing(m);
}

void draw_circle(Machine& m, double x, double y, double radius, double colour) {
  Screen& s = current_screen(m);
  const int c = to_colour(s, colour);
  const long long cx = to_pixel(x), cy = to_pixel(y), r = to_pixel(radius);
  set_current(m, cx, cy, c);
  charge_drawing(m);
  if (r < 0) return;
  // Nothing of a circle whose bounding box misses the screen is drawn.
  if (cx + r < 0 || cx - r >= s.width || cy + aspect(r) < 0 || cy - aspect(r) >= s.height) return;
  if (r > 1024) return big_circle(s, cx, cy, r, c);
  long long px = 0, py = r, d = 1 - r;
  for (;;) {
    circle_points(s, cx, cy, px, py, c);
    if (px >= py) break;
    if (d >= 0) {
      d += 2 - 2 * py;
      --py;
    }
    d += 2 * px + 3;
    ++px;
  }
}

void flood_fill(Machine& m, double x, double y, double colour) {
  Screen& s = current_screen(m);
  const int c = to_colour(s, colour);
  const long long px = to_pixel(x), py = to_pixel(y);
  fill_region(s, px, py, c);
  set_current(m, px, py, c);
  charge_drawing(m);
}

void draw_moves(Machine& m, std::string_view moves) {
  Screen& s = current_screen(m);
  size_t i = 0;
  while (i < moves.size()) {
    // The letters in either case, as the C locale reads them.
    const char command = moves[i++];
    if (command == ' ') continue;
    auto digit = [&](size_t at) { return at < moves.size() && moves[at] >= '0' && moves[at] <= '9'; };
    long long count = 1;
    if (digit(i)) {
      count = 0;
      while (digit(i))
        count = std::min<long long>(count * 10 + (moves[i++] - '0'), static_cast<long long>(kFarAway));
    }
    long long dx = 0, dy = 0;
    switch (command) {
      case 'u': case 'U': dy = -count; break;
      case 'd': case 'D': dy = count; break;
      case 'l': case 'L': dx = -count; break;
      case 'r': case 'R': dx = count; break;
      default: throw PlatformFailure(kIllegalFunctionCall);
    }
    const long long nx = m.point_x + dx, ny = m.point_y + dy;
    line_pixels(s, m.point_x, m.point_y, nx, ny, m.current_colour);
    m.point_x = nx;
    m.point_y = ny;
  }
  charge_drawing(m);
}

int read_pixel(Machine& m, double x, double y) {
  const Screen& s = current_screen(m);
  const long long px = to_pixel(x), py = to_pixel(y);
  if (!on_screen(s, px, py)) return -1;
  return s.pixels[static_cast<size_t>(py) * s.width + static_cast<size_t>(px)];
}

}  // namespace wumple
