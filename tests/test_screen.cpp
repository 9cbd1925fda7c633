// Screen services: the pixel facts of each drawing operation, clipping,
// rounding, the current point, text printing and the palettes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/font.h"
#include "platform/palette.h"
#include "platform/screen.h"
#include "test_support.h"

namespace wumple {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the play screen that is not colour 0.
Pixels lit(TestMachine& t) {
  // Colour 0 counts as unlit, so a shape drawn in 0 is missed here. The bounds are the play
  // screen's 320 by 200, so the machine must be on that screen.
  Pixels p;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (t.at(x, y) != 0) p.insert({x, y});
  return p;
}

Pixels offsets(std::initializer_list<std::pair<int, int>> list, int cx, int cy) {
  Pixels p;
  for (auto [dx, dy] : list) p.insert({cx + dx, cy + dy});
  return p;
}

TEST(Circle, RadiusOneAndThreeCoverTheirPixels) {
  struct Case {
    int radius;
    Pixels expected;
  };
  // Rows are squeezed by 213/256 and columns are not. For radius 3 the walk visits (0, 3), (1, 3)
  // and (2, 2); heights 3 and 2 both become 2 and height 1 stays 1. So the shape is seven pixels
  // wide but only five high.
  const Case cases[] = {
      {1, offsets({{1, 0}, {-1, 0}, {0, 1}, {0, -1}}, 100, 100)},
      {3, offsets({{3, 0}, {-3, 0}, {3, 1}, {3, -1}, {-3, 1}, {-3, -1}, {0, 2}, {0, -2}, {1, 2}, {-1, 2}, {1, -2},
                   {-1, -2}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}},
                  100, 100)},
  };
  for (const Case& c : cases) {
    TestMachine t;
    draw_circle(t.m, 100, 100, c.radius, 11);
    EXPECT_EQ(lit(t), c.expected) << "radius " << c.radius;
    EXPECT_EQ(t.at(100, 100), 0);
    // The current point must end at the centre, not on the last pixel plotted.
    EXPECT_EQ(t.m.point_x, 100);
    EXPECT_EQ(t.m.point_y, 100);
  }
}

// The plain midpoint walk, plotting only what lands on the screen.
Pixels reference_circle(long long cx, long long cy, long long r) {
  Pixels p;
  auto put = [&](long long x, long long y) {
    if (x >= 0 && y >= 0 && x < 320 && y < 200) p.insert({static_cast<int>(x), static_cast<int>(y)});
  };
  // Scales a height to rows, rounding to nearest: s(3) = 767 / 256 = 2. It only gets values of
  // zero or more, and the sign is applied afterwards, so the top and bottom halves mirror each
  // other exactly.
  auto s = [](long long v) { return (213 * v + 128) / 256; };
  long long x = 0, y = r, d = 1 - r;
  // Each pass plots before it tests, so the point where x meets y is included. Walking one eighth
  // of the circle is enough because each point is mirrored by sign and by swapping x and y; pixels
  // hit twice collapse in the set.
  for (;;) {
    for (int sx : {1, -1})
      for (int sy : {1, -1}) {
        put(cx + sx * x, cy + sy * s(y));
        put(cx + sx * y, cy + sy * s(x));
      }
    if (x >= y) break;
    // Both updates use the value from before the step: y is read and then lowered, x is read and
    // then raised. With r = 3, d runs -2, 1, 2 while (x, y) runs (0, 3), (1, 3), (2, 2).
    if (d >= 0) d += 2 - 2 * y--;
    d += 2 * x++ + 3;
  }
  return p;
}

TEST(Circle, LargeCirclesMatchTheWalkWhereverTheyCrossTheScreen) {
  struct Case {
    long long cx, cy, r;
  };
  const Case cases[] = {
      {160, 100, 1500},   // no pixel on screen: the screen is inside
      {160, -1100, 1200}, // bottom arc across the screen
      {-1000, 100, 1100}, // right arc
      {1400, 1000, 1800}, // a diagonal arc through the corner
      {160, 1300, 1300},  // top of the circle, flat
      {-800, -800, 1100}, // near the 45-degree point
  };
  for (const Case& c : cases) {
    TestMachine t;
    // Whole sets are compared, so a stray pixel fails as surely as a missing one, and an empty
    // expected set demands an untouched screen.
    draw_circle(t.m, static_cast<double>(c.cx), static_cast<double>(c.cy), static_cast<double>(c.r), 9);
    EXPECT_EQ(lit(t), reference_circle(c.cx, c.cy, c.r)) << c.cx << "," << c.cy << " r" << c.r;
  }
}

TEST(Moves, RippleAndTuftFromAPlottedPixel) {
  TestMachine ripple;
  // The plot sets both the start point and the colour that the moves then draw with, as draw_moves
  // takes neither.
  plot(ripple.m, 50, 60, 9);
  // Three right reaches column 53, then five left goes back over those pixels to 48, so six pixels
  // are lit and the point rests at 48.
  draw_moves(ripple.m, "r3l5");
  Pixels row;
  for (int x = 48; x <= 53; ++x) row.insert({x, 60});
  EXPECT_EQ(lit(ripple), row);
  EXPECT_EQ(ripple.m.point_x, 48);

  TestMachine tuft;
  plot(tuft.m, 50, 60, 10);
  // A letter without a count moves one pixel. Three "ur" pairs climb to (53, 57), then five "dl"
  // pairs descend through (50, 60) to (48, 62).
  draw_moves(tuft.m, "urururdldldldldl");
  EXPECT_EQ(lit(tuft), offsets({{0, 0}, {0, -1}, {1, -1}, {1, -2}, {2, -2}, {2, -3}, {3, -3}, {3, -2}, {2, -1}, {1, 0},
                                {0, 1}, {-1, 1}, {-1, 2}, {-2, 2}},
                               50, 60));
  EXPECT_EQ(tuft.m.point_x, 48);
  EXPECT_EQ(tuft.m.point_y, 62);
  EXPECT_EQ(tuft.at(51, 59), 10);

  // Counts, either case, and a bad letter.
  TestMachine counts;
  plot(counts.m, 10, 10, 4);
  // Twelve down from (10, 10) gives (10, 22), and two right from there gives (12, 22).
  draw_moves(counts.m, "D12R2");
  EXPECT_EQ(counts.at(10, 22), 4);
  EXPECT_EQ(counts.at(12, 22), 4);
  EXPECT_THROW(draw_moves(counts.m, "x"), PlatformFailure);
}

TEST(FloodFill, IsBoundedByItsOwnColour) {
  TestMachine t;
  draw_box(t.m, 10, 10, 20, 20, 5);
  plot(t.m, 15, 15, 7);  // another colour inside is painted over
  // The one colour is both paint and border: the fill spreads over everything that is not 5 and
  // stops at 5. It also leaves its start as the current point and its paint as the current colour.
  flood_fill(t.m, 12, 12, 5);
  for (int y = 10; y <= 20; ++y)
    for (int x = 10; x <= 20; ++x) EXPECT_EQ(t.at(x, y), 5);
  EXPECT_EQ(t.at(9, 15), 0);
  EXPECT_EQ(t.at(21, 15), 0);
  EXPECT_EQ(t.m.point_x, 12);
  EXPECT_EQ(t.m.current_colour, 5);

  // A box of another colour is no border: the fill paints it and the whole screen.
  TestMachine other;
  draw_box(other.m, 10, 10, 20, 20, 4);
  // No pixel has colour 6, so nothing stops the fill, and the outline in 4 is painted like any
  // other pixel.
  flood_fill(other.m, 15, 15, 6);
  for (auto [x, y] : {std::pair{0, 0}, {10, 10}, {15, 15}, {319, 199}}) EXPECT_EQ(other.at(x, y), 6);
}

TEST(FloodFill, StartOnBorderOrOffScreenChangesNothing) {
  TestMachine t;
  draw_box(t.m, 10, 10, 20, 20, 5);
  const Pixels before = lit(t);
  // (10, 15) lies on the box's left side and already has the border colour, so there is nothing to
  // fill. The other starts are off the screen and must be ignored, not clamped to an edge.
  flood_fill(t.m, 10, 15, 5);
  flood_fill(t.m, -1, 15, 3);
  flood_fill(t.m, 320, 15, 3);
  flood_fill(t.m, 1e9, -1e9, 3);
  EXPECT_EQ(lit(t), before);
}

TEST(FloodFill, ReachesRoundCornersFourConnectedOnly) {
  TestMachine t;
  // A diagonal wall of colour 2 leaks nothing through its corners.
  draw_line(t.m, 0, 50, 50, 0, 2);
  // The wall is the pixels with x + y = 50. A fill that also moved diagonally could step from (25,
  // 24) to (26, 25), between two wall pixels, and reach (40, 40).
  flood_fill(t.m, 0, 0, 2);
  EXPECT_EQ(t.at(10, 10), 2);
  EXPECT_EQ(t.at(40, 40), 0);
}

TEST(Lines, EndsIncludedAndCurrentPointAtTheSecond) {
  TestMachine t;
  draw_line(t.m, 20, 30, 10, 20, 6);
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(t.at(10 + k, 20 + k), 6);
  EXPECT_EQ(lit(t).size(), 11u);
  // Starting from the second end, (10, 20), one step right lights (11, 20), which the line itself
  // does not touch.
  draw_moves(t.m, "r1");
  EXPECT_EQ(t.at(11, 20), 6);
}

TEST(Rounding, HalvesGoToEven) {
  struct Case {
    double x, y;
    int px, py;
  };
  // A half goes to the even neighbour: 1.5 and 2.5 both give 2, and -0.5 gives 0, so that point is
  // still on the screen. Rounding halves up would put 10.5 at 11.
  const Case cases[] = {{0.5, 0.5, 0, 0}, {1.5, 2.5, 2, 2}, {2.4999, 3.5001, 2, 4}, {-0.5, 7.5, 0, 8}, {10.5, 11.5, 10, 12}};
  for (const Case& c : cases) {
    TestMachine t;
    plot(t.m, c.x, c.y, 3);
    EXPECT_EQ(lit(t), (Pixels{{c.px, c.py}})) << c.x << "," << c.y;
    EXPECT_EQ(read_pixel(t.m, c.x, c.y), 3);
  }
}

TEST(Clipping, ReadingOffScreenGivesMinusOne) {
  TestMachine t;
  // Reading must tell "off the screen" from colour 0, hence -1. The list has the first column and
  // row past each edge, a huge value and a NaN, which no range comparison accepts.
  const std::pair<double, double> outside[] = {{320, 0}, {-1, 5}, {0, 200}, {0, -1}, {1e9, 1e9}, {NAN, 0}};
  for (auto [x, y] : outside) EXPECT_EQ(read_pixel(t.m, x, y), -1) << x << "," << y;
  EXPECT_EQ(read_pixel(t.m, 319, 199), 0);
}

// What a line would draw on an unbounded sheet, kept to the screen.
Pixels reference_line(long long x1, long long y1, long long x2, long long y2) {
  Pixels p;
  const long long dx = x2 - x1, dy = y2 - y1, adx = std::llabs(dx), ady = std::llabs(dy);
  // One pixel is drawn for each step along the longer axis, and the shorter axis follows by
  // rounding.
  const long long n = std::max(adx, ady);
  for (long long k = 0; k <= n; ++k) {
    long long x, y;
    if (adx >= ady) {
      x = x1 + (dx < 0 ? -k : k);
      // Here adx is zero only when both ends are the same point; the test avoids dividing by zero
      // then.
      const long long off = adx == 0 ? 0 : (2 * ady * k + adx) / (2 * adx);
      y = y1 + (dy < 0 ? -off : off);
    } else {
      y = y1 + (dy < 0 ? -k : k);
      // The offset is rounded to nearest, with halves away from the first end. For (5, -1000) to
      // (9, 1000), row 0 is k = 1000: (8000 + 2000) / 4000 = 2, so x is 7.
      const long long off = (2 * adx * k + ady) / (2 * ady);
      x = x1 + (dx < 0 ? -off : off);
    }
    if (x >= 0 && y >= 0 && x < 320 && y < 200) p.insert({static_cast<int>(x), static_cast<int>(y)});
  }
  return p;
}

TEST(Clipping, LinesCrossingTheEdgesKeepTheirPixels) {
  const long long ends[][4] = {{-500, -300, 800, 450}, {700, 20, -90, 190},  {-37, 250, 333, -61},
                               {5, -1000, 9, 1000},    {-2000, 7, 2000, 190}, {319, 199, 1319, 1199},
                               {300, -20, 340, 240},   {-3, -3, 3, 3}};
  for (const auto& e : ends) {
    TestMachine t;
    draw_line(t.m, static_cast<double>(e[0]), static_cast<double>(e[1]), static_cast<double>(e[2]),
              static_cast<double>(e[3]), 7);
    // Clipping must not shift the line: its pixels are still counted from the true first end, even
    // when that end is far outside. Restarting the rounding at the screen's edge could move some
    // by one.
    EXPECT_EQ(lit(t), reference_line(e[0], e[1], e[2], e[3])) << e[0] << "," << e[1] << " " << e[2] << "," << e[3];
  }
}

TEST(Clipping, HugeCoordinatesDrawOnlyWhatIsOnScreen) {
  TestMachine t;
  draw_line(t.m, -1e9, -1e9, 1e9, 1e9, 2);  // the screen's diagonal
  for (int k = 0; k < 200; ++k) EXPECT_EQ(t.at(k, k), 2);
  EXPECT_EQ(lit(t).size(), 200u);
  // Only the outline counts: its sides are far away although the box surrounds the screen.
  draw_box(t.m, -1e9, -1e9, 1e9, 1e9, 3);   // all outside
  fill_box(t.m, 1e9, 1e9, 2e9, 2e9, 3);     // all outside
  draw_circle(t.m, 1e9, -1e9, 3, 3);
  draw_circle(t.m, 160, 100, 1e9, 3);       // the screen is inside it
  plot(t.m, -1e30, 1e30, 3);
  EXPECT_EQ(lit(t).size(), 200u);
  fill_box(t.m, -1e9, 190, 1e9, 1e12, 4);   // clipped to rows 190 to 199
  EXPECT_EQ(t.at(0, 190), 4);
  EXPECT_EQ(t.at(319, 199), 4);
  EXPECT_EQ(t.at(0, 189), 0);
}

TEST(Boxes, OutlineAndFillBothCornersIncluded) {
  TestMachine t;
  // The first corner is the lower right one, so corners may come in either order.
  draw_box(t.m, 30, 40, 10, 20, 8);
  EXPECT_EQ(t.at(10, 20), 8);
  EXPECT_EQ(t.at(30, 40), 8);
  EXPECT_EQ(t.at(20, 20), 8);
  EXPECT_EQ(t.at(10, 30), 8);
  EXPECT_EQ(t.at(20, 30), 0);
  EXPECT_EQ(t.m.point_x, 10);  // the box's second corner
  fill_box(t.m, 15, 100, 315, 120, 4);
  EXPECT_EQ(t.at(15, 100), 4);
  EXPECT_EQ(t.at(315, 120), 4);
  EXPECT_EQ(t.at(316, 110), 0);
  EXPECT_EQ(t.at(14, 110), 0);
}

// Reads back one row of text by matching each cell against the font.
std::string row_text(TestMachine& t, int row) {
  // Rows and columns are counted from 1 by the text calls, but pixels from 0, hence row - 1 below.
  // A cell matching no character from 32 to 126 reads as '?'.
  const Screen& s = current_screen(t.m);
  std::string out;
  for (int col = 0; col < s.cols; ++col) {
    char found = '?';
    for (int ch = 32; ch < 127 && found == '?'; ++ch) {
      bool same = true;
      for (int gy = 0; gy < s.cell_height && same; ++gy)
        for (int gx = 0; gx < 8 && same; ++gx) {
          // The highest bit of a glyph byte is the leftmost pixel. Any colour but 0 counts as ink,
          // so the text colour does not matter, but a background other than 0 would spoil the
          // match.
          const bool on = s.glyphs[ch * s.cell_height + gy] & (0x80 >> gx);
          const int px = s.pixels[static_cast<size_t>((row - 1) * s.cell_height + gy) * s.width + col * 8 + gx];
          same = on ? px != 0 : px == 0;
        }
      if (same) found = static_cast<char>(ch);
    }
    out += found;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST(Text, WrapsAtTheEdgeWithoutAnEmptyRow) {
  TestMachine t;
  // Forty characters fill the row exactly; the wrap and the line's own end must together move down
  // one row, not two.
  print_line(t.m, std::string(40, 'x'));
  print_line(t.m, "next");
  EXPECT_EQ(row_text(t, 1), std::string(40, 'x'));
  EXPECT_EQ(row_text(t, 2), "next");
  print_line(t.m, std::string(45, 'y'));
  EXPECT_EQ(row_text(t, 3), std::string(40, 'y'));
  EXPECT_EQ(row_text(t, 4), "yyyyy");
  EXPECT_EQ(t.m.cursor_row, 5);
  EXPECT_EQ(t.m.cursor_col, 1);
}

TEST(Text, ScrollsUpBelowTheLastRow) {
  TestMachine t(ScreenMode::text);
  for (int i = 1; i <= 26; ++i) print_line(t.m, "line " + std::to_string(i));
  EXPECT_EQ(row_text(t, 1), "line 3");
  EXPECT_EQ(row_text(t, 24), "line 26");
  EXPECT_EQ(row_text(t, 25), "");
  EXPECT_EQ(t.m.cursor_row, 25);
}

TEST(Text, CharactersFillTheirCellInTheTextColour) {
  TestMachine t;
  fill_box(t.m, 0, 0, 319, 199, 4);
  set_text_colour(t.m, 14);
  // Row 3, column 30 starts at pixel (29 * 8, 2 * 8) = (232, 16).
  move_cursor(t.m, 3, 30);
  print_text(t.m, std::string(1, static_cast<char>(219)));  // a full block
  for (int y = 16; y < 24; ++y)
    for (int x = 232; x < 240; ++x) EXPECT_EQ(t.at(x, y), 14);
  // A space is not transparent: it paints its cell in colour 0 over the fill, while the next cell
  // stays 4.
  print_text(t.m, " ");
  for (int y = 16; y < 24; ++y)
    for (int x = 240; x < 248; ++x) EXPECT_EQ(t.at(x, y), 0);
  EXPECT_EQ(t.at(248, 16), 4);
}

TEST(Text, NumbersPrintWithSignAndSpace) {
  struct Case {
    float value;
    const char* text;
  };
  // Zero and positive numbers get a space where the minus would stand, each number ends in a
  // space, and a fraction below one has no leading zero.
  const Case cases[] = {{0, " 0 "}, {7, " 7 "}, {-3, "-3 "}, {1.5f, " 1.5 "}, {-0.25f, "-.25 "}, {123456, " 123456 "}};
  for (const Case& c : cases) {
    TestMachine t;
    print_number(t.m, c.value);
    // The bar keeps the number's trailing space visible, since row_text strips blanks at the end.
    print_text(t.m, "|");
    EXPECT_EQ(row_text(t, 1), std::string(c.text) + "|");
  }
}

TEST(Screens, SwitchingClearsAndResetsSelectingTheShownOneDoesNot) {
  TestMachine t(ScreenMode::text);
  set_text_colour(t.m, 5);
  print_line(t.m, "hello");
  // This mode is already shown, so colour, cursor and contents must survive; the real switch
  // further down resets all three.
  select_screen(t.m, ScreenMode::text);
  EXPECT_EQ(t.m.text_colour, 5);
  EXPECT_EQ(t.m.cursor_row, 2);
  EXPECT_EQ(row_text(t, 1), "hello");
  select_screen(t.m, ScreenMode::play);
  EXPECT_EQ(t.m.text_colour, 15);
  EXPECT_EQ(t.m.cursor_row, 1);
  plot(t.m, 5, 5, 9);
  select_screen(t.m, ScreenMode::text);
  EXPECT_EQ(row_text(t, 1), "");
  // The pixel plotted before leaving is gone, so a screen's contents are not kept while another is
  // shown.
  select_screen(t.m, ScreenMode::play);
  EXPECT_EQ(t.at(5, 5), 0);
  print_line(t.m, "abc");
  clear_screen(t.m);
  EXPECT_EQ(row_text(t, 1), "");
  EXPECT_EQ(t.m.cursor_row, 1);
}

TEST(Palette, SpotChecks) {
  struct Case {
    int index;
    Rgb colour;
  };
  // 6-bit values widened with (v * 255 + 31) / 63: 42 -> 170, 21 -> 85, 16 -> 65, 8 -> 32, 4 -> 16.
  const Case play[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 170}},      {2, {0, 170, 0}},      {4, {170, 0, 0}},   {5, {170, 0, 170}},
      {6, {170, 85, 0}},   {7, {170, 170, 170}},  {8, {85, 85, 85}},     {9, {85, 85, 255}}, {10, {85, 255, 85}},
      {11, {85, 255, 255}}, {12, {255, 85, 85}},  {14, {255, 255, 85}},  {15, {255, 255, 255}},
      {16, {0, 0, 0}},     {31, {255, 255, 255}}, {32, {0, 0, 255}},     {40, {255, 0, 0}},
      {184, {65, 0, 0}},   {185, {65, 16, 0}},    {192, {0, 65, 0}},     {200, {32, 32, 65}}, {248, {0, 0, 0}},
  };
  for (const Case& c : play) {
    const Rgb got = kPlayPalette[c.index];
    EXPECT_EQ(got.r, c.colour.r) << c.index;
    EXPECT_EQ(got.g, c.colour.g) << c.index;
    EXPECT_EQ(got.b, c.colour.b) << c.index;
  }
  // Colours 0 to 15 must agree on both screens; index 6, for example, is (170, 85, 0) in each.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(kTextPalette[i].r, kPlayPalette[i].r);
    EXPECT_EQ(kTextPalette[i].g, kPlayPalette[i].g);
    EXPECT_EQ(kTextPalette[i].b, kPlayPalette[i].b);
  }
}

}  // namespace
}  // namespace wumple
