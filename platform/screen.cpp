// Drawing on the shown screen: points, lines, boxes, circles, flood fills
// and move strings, clipped to the screen. Lines and circles are clipped
// arithmetically, so a shape far off screen costs no more than one on it.
#include "platform/screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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
  for (long long n = y2 - y1 + 1; n > 0; --n, at += stride) px[at] = colour;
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
  for (Wide k = lo; k <= hi; ++k) {
    const Wide off = b == 0 ? 0 : floor_div(2 * Wide(a) * k + b, 2 * Wide(b));
    const long long maj = static_cast<long long>(maj0 + smaj * k);
    const long long mnr = static_cast<long long>(min0 + smin * off);
    if (x_major)
      put(s, maj, mnr, c);
    else
      put(s, mnr, maj, c);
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

void fill_region(Screen& s, long long x0, long long y0, int c) {
  if (!on_screen(s, x0, y0)) return;
  const int w = s.width, h = s.height;
  std::uint8_t* px = s.pixels.data();
  if (px[y0 * w + x0] == c) return;
  struct Seed {
    int x, y;
  };
  std::vector<Seed> stack;
  stack.push_back({static_cast<int>(x0), static_cast<int>(y0)});
  while (!stack.empty()) {
    const Seed seed = stack.back();
    stack.pop_back();
    std::uint8_t* row = px + seed.y * w;
    if (row[seed.x] == c) continue;
    int left = seed.x, right = seed.x;
    while (left > 0 && row[left - 1] != c) --left;
    while (right < w - 1 && row[right + 1] != c) ++right;
    std::memset(row + left, c, static_cast<size_t>(right - left + 1));
    for (int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const std::uint8_t* nrow = px + ny * w;
      int x = left;
      while (x <= right) {
        while (x <= right && nrow[x] == c) ++x;
        if (x > right) break;
        stack.push_back({x, ny});
        while (x <= right && nrow[x] != c) ++x;
      }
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
  column(s, ax, ay, by, c);
  column(s, bx, ay, by, c);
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
    const char command = static_cast<char>(std::tolower(static_cast<unsigned char>(moves[i++])));
    if (command == ' ') continue;
    long long count = 1;
    if (i < moves.size() && std::isdigit(static_cast<unsigned char>(moves[i]))) {
      count = 0;
      while (i < moves.size() && std::isdigit(static_cast<unsigned char>(moves[i])))
        count = std::min<long long>(count * 10 + (moves[i++] - '0'), static_cast<long long>(kFarAway));
    }
    long long dx = 0, dy = 0;
    switch (command) {
      case 'u': dy = -count; break;
      case 'd': dy = count; break;
      case 'l': dx = -count; break;
      case 'r': dx = count; break;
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
