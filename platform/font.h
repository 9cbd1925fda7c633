// The code page 437 glyphs of both screens: 8x14 for the text screen, 8x8 for the play screen.
#pragma once

namespace wumple {

// Glyph c is rows c*14 .. c*14+13, one byte a row, bit 7 the leftmost pixel.
extern const unsigned char kGlyphs8x14[256 * 14];
// Glyph c is rows c*8 .. c*8+7, one byte a row, bit 7 the leftmost pixel.
extern const unsigned char kGlyphs8x8[256 * 8];

}  // namespace wumple
