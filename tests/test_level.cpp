// Tests of the pictures the board is made of: the tile painter in every
// tile colour, tiles meeting gaps, the frame and their own colour, the
// frame's rings, the starfield, the marker tile, the ramp structures, and
// the level catalogue's irregular rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "level/level.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "tests/test_support.h"

namespace wumple {
namespace {

constexpr int kWidth = 320, kHeight = 200;

// A picture of the play screen built by the test, to compare with the real
// one pixel by pixel.
struct Picture {
  std::vector<int> pixels = std::vector<int>(kWidth * kHeight, 0);
  void set(int x, int y, int c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels[y * kWidth + x] = c;
  }
  int get(int x, int y) const { return pixels[y * kWidth + x]; }
};

Picture picture_of(TestMachine& t) {
  Picture p;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p.set(x, y, t.at(x, y));
  return p;
}

// Compares two pictures and names the first pixel that differs.
::testing::AssertionResult same_picture(const Picture& actual, const Picture& expected) {
  int differing = 0;
  std::string first;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (actual.get(x, y) == expected.get(x, y)) continue;
      if (differing++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(actual.get(x, y)) + ", expected " + std::to_string(expected.get(x, y));
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ; first " << first;
}

// The pixels a mark covers, relative to its start pixel.
using Offsets = std::vector<std::pair<int, int>>;
const Offsets kRippleMark = {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
const Offsets kTuftMark = {{0, 0},  {0, -1}, {1, -1}, {1, -2}, {2, -2}, {2, -3}, {3, -3},
                           {3, -2}, {2, -1}, {1, 0},  {0, 1},  {-1, 1}, {-1, 2}, {-2, 2}};

constexpr int kUnchanged = -1;

// A tile as the player sees it on a blank screen: 11 rows, row Y - 10 + k
// running from X - k to X + 10 - k, its first and last rows and its two
// ends the outline, the rest the fill; then the three marks.
void draw_expected_tile(Picture& p, int x, int y, int outline, int fill, int mark_colour,
                        const Offsets* mark) {
  for (int k = 0; k <= 10; ++k) {
    const int row = y - 10 + k;
    for (int col = x - k; col <= x + 10 - k; ++col) {
      const bool edge = k == 0 || k == 10 || col == x - k || col == x + 10 - k;
      if (edge) {
        p.set(col, row, outline);
      } else if (fill != kUnchanged) {
        p.set(col, row, fill);
      }
    }
  }
  if (mark == nullptr) return;
  const int starts[3][2] = {{x + 4, y - 5}, {x, y - 2}, {x, y - 7}};
  for (const auto& s : starts)
    for (const auto& [dx, dy] : *mark) p.set(s[0] + dx, s[1] + dy, mark_colour);
}

// What each tile colour of the terrain table looks like.
struct TileLook {
  int colour;
  int outline;
  int fill;
  int mark_colour;
  const Offsets* mark;
};

const TileLook kTileLooks[] = {
    {0, 0, kUnchanged, 0, nullptr},     // gap: nothing shows on black
    {1, 9, 1, 9, &kRippleMark},         // water
    {9, 17, 9, 1, &kRippleMark},        // water, other shade
    {4, 12, 4, 12, &kRippleMark},       // lava
    {12, 20, 12, 4, &kRippleMark},      // lava, other shade
    {2, 10, 2, 10, &kTuftMark},         // grass
    {192, 200, 192, 2, &kTuftMark},     // grass, other shade
    {6, 14, 6, 0, nullptr},             // path
    {184, 6, 184, 0, nullptr},          // path, other shade: outlined in 6, not 192
    {7, 15, 7, 0, nullptr},             // gravel
    {8, 16, 8, 0, nullptr},             // gravel, other shade
};

TEST(TilePainter, EachTerrainColourHasItsOutlineFillAndMarks) {
  for (const TileLook& look : kTileLooks) {
    SCOPED_TRACE("tile colour " + std::to_string(look.colour));
    TestMachine t;
    start_board_walk(t.g);
    paint_tile(t.m, t.g, 100, 100, static_cast<float>(look.colour));
    Picture expected;
    draw_expected_tile(expected, 100, 100, look.outline, look.fill, look.mark_colour, look.mark);
    EXPECT_TRUE(same_picture(picture_of(t), expected));
  }
}

// A gap's fill starts on a black pixel, its own border: the stars inside it
// stay, except one on the fill point and what is joined to it.
TEST(TilePainter, GapLeavesStarsButTheOneOnItsFillPoint) {
  TestMachine t;
  start_board_walk(t.g);
  plot(t.m, 104, 95, 15);  // on the fill point
  plot(t.m, 104, 94, 7);   // joined to it
  plot(t.m, 104, 93, 15);  // joined through the one below
  plot(t.m, 102, 95, 15);  // apart
  plot(t.m, 101, 92, 15);  // apart
  paint_tile(t.m, t.g, 100, 100, 0);
  EXPECT_EQ(t.at(104, 95), 0);
  EXPECT_EQ(t.at(104, 94), 0);
  EXPECT_EQ(t.at(104, 93), 0);
  EXPECT_EQ(t.at(102, 95), 15);
  EXPECT_EQ(t.at(101, 92), 15);
}

// A gap's black outline is drawn over the edges it shares with the tiles
// painted before it: the one on its left and the one above it.
TEST(TilePainter, GapBlackensTheEdgesItShares) {
  TestMachine t;
  start_board_walk(t.g);
  paint_tile(t.m, t.g, 110, 90, 7);   // the row above: its bottom edge is the gap's top
  paint_tile(t.m, t.g, 90, 100, 7);   // left neighbour: its right edge is the gap's left
  paint_tile(t.m, t.g, 100, 100, 0);
  for (int k = 0; k <= 10; ++k) {
    EXPECT_EQ(t.at(100 - k, 90 + k), 0) << "shared left edge, k " << k;
    EXPECT_EQ(t.at(100 + k, 90), 0) << "shared top edge, k " << k;
  }
  // The neighbours' other edges and insides keep their colours.
  EXPECT_EQ(t.at(90, 90), 15);    // left neighbour's top-left corner
  EXPECT_EQ(t.at(89, 95), 7);     // left neighbour inside
  EXPECT_EQ(t.at(111, 85), 7);    // upper neighbour inside
  EXPECT_EQ(t.at(115, 85), 15);   // upper neighbour's right edge
  EXPECT_EQ(t.at(98, 95), 0);     // the gap's inside stays black
}

// A fill is bounded by every pixel of its own colour: a tile painted where an
// earlier water tile lies, with a ripple of its colour on the fill point, is
// not filled at all.
TEST(TilePainter, OwnColourOnTheFillPointStopsTheFill) {
  TestMachine t;
  start_board_walk(t.g);
  paint_tile(t.m, t.g, 100, 100, 9);  // its ripples are colour 1
  ASSERT_EQ(t.at(104, 95), 1);
  paint_tile(t.m, t.g, 100, 100, 1);
  EXPECT_EQ(t.at(98, 96), 9);  // the old inside, not 1
  EXPECT_EQ(t.at(95, 99), 9);
  EXPECT_EQ(t.at(104, 95), 9);  // the new ripple, in 9
}

// A ripple reaches into the next tile of the row, which paints over it unless
// it has the ripple's colour.
TEST(TilePainter, NextTilePaintsOverARippleTail) {
  for (const int next : {7, 1}) {
    SCOPED_TRACE("next tile colour " + std::to_string(next));
    TestMachine t;
    start_board_walk(t.g);
    paint_tile(t.m, t.g, 100, 100, 9);
    ASSERT_EQ(t.at(107, 95), 1);
    paint_tile(t.m, t.g, 110, 100, static_cast<float>(next));
    EXPECT_EQ(t.at(106, 95), next);
    EXPECT_EQ(t.at(107, 95), next);
    EXPECT_EQ(t.at(105, 95), next + 8);  // the shared edge takes the new shade
  }
}

// Tiles at the left and right ends of a row, painted with the frame on
// screen as the board walk paints them. Row 45 of a tile anchored at
// (10, 50) runs from x = 5 to 15; frame columns 6-8 are colour 15, 9-11
// colour 7, 12-14 colour 8.
struct EdgeCase {
  const char* what;
  float x, y, colour;
  bool frame;
  std::vector<std::pair<std::pair<int, int>, int>> pixels;  // (x, y), colour
};

const EdgeCase kEdgeCases[] = {
    {"fill point on a frame pixel: the fill takes in the frame inside the tile",
     10, 50, 6, true, {{{7, 45}, 6}, {{13, 45}, 6}, {{16, 41}, 6}, {{4, 45}, 7}, {{5, 45}, 14}}},
    {"colour 8 like the frame under the fill point: no fill",
     10, 50, 8, true, {{{7, 45}, 15}, {{13, 45}, 8}, {{16, 41}, 0}, {{5, 45}, 16}}},
    {"colour 7: the fill stops at the frame's own 7 columns",
     10, 50, 7, true, {{{7, 45}, 15}, {{10, 45}, 7}, {{12, 45}, 7}, {{16, 41}, 7}, {{4, 45}, 7}}},
    {"gap: blackens only the frame inside its outline",
     10, 50, 0, true, {{{6, 45}, 0}, {{8, 45}, 0}, {{13, 45}, 0}, {{4, 45}, 7}, {{3, 41}, 7}, {{9, 39}, 7}}},
    {"last of a row: fill point off screen, only the outline's left end shows",
     320, 50, 6, false, {{{315, 45}, 14}, {{316, 45}, 0}, {{319, 41}, 14}, {{319, 45}, 0}, {{310, 50}, 14}}},
};

TEST(TilePainter, TilesAtTheEndsOfARow) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.what);
    TestMachine t;
    start_board_walk(t.g);
    if (c.frame) draw_frame(t.m);
    paint_tile(t.m, t.g, c.x, c.y, c.colour);
    for (const auto& [where, colour] : c.pixels) {
      EXPECT_EQ(t.at(where.first, where.second), colour)
          << "at (" << where.first << ", " << where.second << ")";
    }
  }
}

// The frame's rings by their distance from the four sides x = 0, y = 0,
// x = 320 and y = 200.
int frame_ring_colour(int ring) {
  const int colours[15] = {8, 8, 8, 7, 7, 7, 15, 15, 15, 7, 7, 7, 8, 8, 8};
  return colours[ring];
}

TEST(Frame, FifteenRingsAroundAnUntouchedMiddle) {
  TestMachine t;
  fill_screen(t.m, kPlainColour);
  draw_frame(t.m);
  Picture expected;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int ring = std::min(std::min(x, y), std::min(320 - x, 200 - y));
      expected.set(x, y, ring <= 14 ? frame_ring_colour(ring) : kPlainColour);
    }
  }
  EXPECT_TRUE(same_picture(picture_of(t), expected));
}

// The frame's bands, column by column on the left and right (row 100) and
// row by row at the top and bottom (column 160).
struct Band {
  int from, to, colour;
};

TEST(Frame, BandsOnEachSide) {
  TestMachine t;
  draw_frame(t.m);
  const Band left[] = {{0, 2, 8}, {3, 5, 7}, {6, 8, 15}, {9, 11, 7}, {12, 14, 8}, {15, 15, 0}};
  const Band right[] = {{318, 319, 8}, {315, 317, 7}, {312, 314, 15}, {309, 311, 7}, {306, 308, 8}, {305, 305, 0}};
  const Band top[] = {{0, 2, 8}, {3, 5, 7}, {6, 8, 15}, {9, 11, 7}, {12, 14, 8}, {15, 15, 0}};
  const Band bottom[] = {{198, 199, 8}, {195, 197, 7}, {192, 194, 15}, {189, 191, 7}, {186, 188, 8}, {185, 185, 0}};
  for (const Band& b : left)
    for (int x = b.from; x <= b.to; ++x) EXPECT_EQ(t.at(x, 100), b.colour) << "column " << x;
  for (const Band& b : right)
    for (int x = b.from; x <= b.to; ++x) EXPECT_EQ(t.at(x, 100), b.colour) << "column " << x;
  for (const Band& b : top)
    for (int y = b.from; y <= b.to; ++y) EXPECT_EQ(t.at(160, y), b.colour) << "row " << y;
  for (const Band& b : bottom)
    for (int y = b.from; y <= b.to; ++y) EXPECT_EQ(t.at(160, y), b.colour) << "row " << y;
}

// Stars follow the random sequence, x drawn before y, each a square of
// size + 1 pixels.
TEST(Starfield, StarsFollowTheRandomSequence) {
  for (const int size : {0, 1}) {
    SCOPED_TRACE("star size " + std::to_string(size));
    TestMachine t, sequence;
    draw_starfield(t.m, size, 15);
    Picture expected;
    for (int star = 0; star < 640; ++star) {
      const int x = static_cast<int>(wumple::floor(random_fraction(sequence.m) * 320));
      const int y = static_cast<int>(wumple::floor(random_fraction(sequence.m) * 200));
      for (int i = 0; i <= size; ++i)
        for (int j = 0; j <= size; ++j) expected.set(x + i, y + j, 15);
    }
    EXPECT_TRUE(same_picture(picture_of(t), expected));
    // The starfield drew exactly two numbers per star.
    EXPECT_EQ(random_fraction(t.m), random_fraction(sequence.m));
  }
}

TEST(MarkerTile, IsAPathTileWithAYellowOutline) {
  TestMachine t;
  start_board_walk(t.g);
  draw_marker_tile(t.m, t.g, marker_anchor(9));
  Picture expected;
  draw_expected_tile(expected, 140, 110, 14, 6, 0, nullptr);
  EXPECT_TRUE(same_picture(picture_of(t), expected));
}

// The ramp structures as seen on a blank screen: the triangle below and
// right of x + y = 380 with its vertical lines every 10 pixels and its
// slanted lines up to x + y = 490; the box over x 0-220, y 160-199 with its
// grid from x = 10.
Picture expected_ramp(bool box) {
  Picture p;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int s = x + y;
      if (box && x <= 220 && y >= 160) {
        p.set(x, y, x >= 10 && (x % 10 == 0 || y % 10 == 0) ? 6 : kRampColour);
      } else if (s >= 380) {
        const bool slanted = (s - 380) % 10 == 0 && s <= 490;
        p.set(x, y, slanted || x % 10 == 0 ? 6 : kRampColour);
      }
    }
  }
  return p;
}

TEST(RampScenery, TriangleOnLevels0And7AndBoxOn0) {
  for (const float level : {0.0f, 7.0f}) {
    SCOPED_TRACE("level index " + std::to_string(level));
    TestMachine t;
    draw_ramp_scenery(t.m, level);
    EXPECT_TRUE(same_picture(picture_of(t), expected_ramp(level == 0)));
  }
}

// The marker tile lies wholly in the triangle's fill, drawn after it.
TEST(RampScenery, CoversTheMarkerTile) {
  for (const float level : {0.0f, 7.0f}) {
    SCOPED_TRACE("level index " + std::to_string(level));
    TestMachine t;
    start_board_walk(t.g);
    draw_marker_tile(t.m, t.g, marker_anchor(level));
    draw_ramp_scenery(t.m, level);
    EXPECT_TRUE(same_picture(picture_of(t), expected_ramp(level == 0)));
  }
}

TEST(RampScenery, OtherLevelsLeaveTheScreenAlone) {
  for (int level = 1; level <= 15; ++level) {
    if (level == 7) continue;
    SCOPED_TRACE("level index " + std::to_string(level));
    TestMachine t;
    start_board_walk(t.g);
    draw_starfield(t.m, 0, 15);
    draw_frame(t.m);
    paint_tile(t.m, t.g, 290, 140, 6);
    const Picture before = picture_of(t);
    draw_ramp_scenery(t.m, static_cast<float>(level));
    EXPECT_TRUE(same_picture(picture_of(t), before));
  }
}

// The rows of the catalogue that break its pattern.
struct CatalogueCase {
  float level;
  const char* file;
  Point worm, pellet, marker;
  bool triangle, box, band;
};

const CatalogueCase kIrregularRows[] = {
    {0, "l1.txt", {50, 105}, {43, 20}, {290, 140}, true, true, false},     // only .txt, higher start
    {1, "le1.iso", {50, 175}, {73, 20}, {290, 140}, false, false, false},  // its own pellet
    {3, "le4.iso", {50, 175}, {43, 20}, {290, 140}, false, false, false},  // index 3, file 4
    {6, "ll7.iso", {60, 185}, {43, 20}, {290, 140}, false, false, false},  // lowest start
    {7, "zub.iso", {50, 175}, {43, 20}, {290, 140}, true, false, false},   // triangle only
    {8, "s.iso", {200, 105}, {43, 20}, {290, 140}, false, false, false},   // shares s.iso with 15
    {9, "ll9.iso", {50, 175}, {43, 20}, {140, 110}, false, false, false},  // its own marker
    {12, "l12.iso", {290, 135}, {43, 20}, {290, 140}, false, false, false},
    {13, "ll12.iso", {50, 175}, {43, 20}, {290, 140}, false, false, true},
    {14, "ll12.iso", {50, 175}, {43, 20}, {290, 140}, false, false, true},
    {15, "s.iso", {50, 175}, {43, 20}, {290, 140}, false, false, true},
};

TEST(Catalogue, IrregularRows) {
  for (const CatalogueCase& c : kIrregularRows) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    EXPECT_STREQ(level_file_name(c.level), c.file);
    const Point worm = worm_start(c.level, 1);
    EXPECT_EQ(worm.x, c.worm.x);
    EXPECT_EQ(worm.y, c.worm.y);
    EXPECT_EQ(pellet_position(c.level).x, c.pellet.x);
    EXPECT_EQ(pellet_position(c.level).y, c.pellet.y);
    EXPECT_EQ(marker_anchor(c.level).x, c.marker.x);
    EXPECT_EQ(marker_anchor(c.level).y, c.marker.y);
    EXPECT_EQ(has_ramp_triangle(c.level), c.triangle);
    EXPECT_EQ(has_ramp_box(c.level), c.box);
    EXPECT_EQ(has_hazard_band(c.level), c.band);
  }
}

TEST(Catalogue, RandomGameStartsMidBoardOnEveryLevel) {
  for (int level = 0; level <= 15; ++level) {
    const Point worm = worm_start(static_cast<float>(level), 2);
    EXPECT_EQ(worm.x, 200);
    EXPECT_EQ(worm.y, 105);
  }
}

}  // namespace
}  // namespace wumple
