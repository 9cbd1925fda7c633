// Tests of the code page 437 glyphs of both screens: blocks, shades, letters and
// the shapes that line up with one another when drawn side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <span>

#include "platform/font.h"

namespace wumple {
namespace {

// One glyph: its rows, top first.
using Glyph = std::span<const unsigned char>;

// One screen's glyph set: where it starts and how many rows a glyph has.
struct GlyphSet {
  const char* name;
  const unsigned char* glyphs;
  int rows;

  Glyph glyph(int code) const {
    return {glyphs + code * rows, static_cast<std::size_t>(rows)};
  }
  bool same_glyph(int a, int b) const { return std::ranges::equal(glyph(a), glyph(b)); }
  int lit_pixels(int code) const {
    int lit = 0;
    for (unsigned char row : glyph(code)) lit += std::popcount(row);
    return lit;
  }
};

const GlyphSet kGlyphSets[] = {
    {"8x14", kGlyphs8x14, 14},  // text screen
    {"8x8", kGlyphs8x8, 8},     // play screen
};

unsigned char mirrored(unsigned char row) {
  unsigned char out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (row & (1u << bit)) out |= static_cast<unsigned char>(0x80u >> bit);
  }
  return out;
}

TEST(Font, FullBlockIsAllLitAndBlanksAreUnlit) {
  for (const GlyphSet& set : kGlyphSets) {
    SCOPED_TRACE(set.name);
    EXPECT_EQ(set.lit_pixels(219), 8 * set.rows);  // full block
    EXPECT_EQ(set.lit_pixels(32), 0);              // space
    EXPECT_EQ(set.lit_pixels(0), 0);               // the blank code 0
  }
}

TEST(Font, ShadesGrowDarkerTowardsTheFullBlock) {
  for (const GlyphSet& set : kGlyphSets) {
    SCOPED_TRACE(set.name);
    EXPECT_GT(set.lit_pixels(176), 0);
    EXPECT_LT(set.lit_pixels(176), set.lit_pixels(177));
    EXPECT_LT(set.lit_pixels(177), set.lit_pixels(178));
    EXPECT_LT(set.lit_pixels(178), set.lit_pixels(219));
  }
}

TEST(Font, EveryPrintableAsciiCharacterIsDrawnAndLettersDiffer) {
  for (const GlyphSet& set : kGlyphSets) {
    SCOPED_TRACE(set.name);
    for (int code = 0x21; code <= 0x7E; ++code) {
      EXPECT_GT(set.lit_pixels(code), 0) << "code " << code;
    }
    EXPECT_FALSE(set.same_glyph('A', 'B'));
    EXPECT_FALSE(set.same_glyph('O', '0'));
  }
}

TEST(Font, CentredStrokesAreMirrorSymmetric) {
  for (const GlyphSet& set : kGlyphSets) {
    SCOPED_TRACE(set.name);
    for (int code : {int{'I'}, int{'|'}, 0xB3, 0xC5}) {  // I, bar, vertical line, cross
      for (unsigned char row : set.glyph(code)) {
        EXPECT_EQ(mirrored(row), row) << "code " << code;
      }
    }
  }
}

TEST(Font, BlockHalvesAndBoxLinesFitTogether) {
  for (const GlyphSet& set : kGlyphSets) {
    SCOPED_TRACE(set.name);
    const Glyph lower = set.glyph(0xDC), upper = set.glyph(0xDF);
    const Glyph left = set.glyph(0xDD), right = set.glyph(0xDE);
    const Glyph across = set.glyph(0xC4), down = set.glyph(0xB3);
    const Glyph cross = set.glyph(0xC5);
    for (int row = 0; row < set.rows; ++row) {
      SCOPED_TRACE(row);
      // The lower and upper half blocks cover the cell exactly once between them.
      EXPECT_EQ(lower[row] | upper[row], 0xFF);
      EXPECT_EQ(lower[row] & upper[row], 0x00);
      // The left half block lights the leftmost pixel (bit 7); the right half mirrors it.
      EXPECT_TRUE(left[row] & 0x80);
      EXPECT_FALSE(left[row] & 0x01);
      EXPECT_EQ(right[row], mirrored(left[row]));
      EXPECT_EQ(left[row] | right[row], 0xFF);
      // The light cross is the light horizontal and vertical lines drawn together.
      EXPECT_EQ(cross[row], across[row] | down[row]);
    }
    // The vertical line runs the cell's full height so stacked cells join up.
    EXPECT_NE(down.front(), 0);
    EXPECT_NE(down.back(), 0);
  }
}

}  // namespace
}  // namespace wumple
