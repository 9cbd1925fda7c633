// Laying out the host's words in the text screen's glyphs.
#include "host/common/overlay.h"

#include <algorithm>

#include "platform/font.h"

namespace wumple {

namespace {

// Cell size of the glyph table: the layout below steps 14 bytes a character and 8 bits a byte by
// these, so they must match kGlyphs8x14.
constexpr int kGlyphWidth = 8, kGlyphHeight = 14;

// The lines of `text`, each at most `columns` long, broken at blanks where
// it can be and mid-word where a word alone is too long.
std::vector<std::string> break_lines(std::string_view text, int columns) {
  std::vector<std::string> lines;
  // At least 1: with a width of 0 a long word would be cut at 0 and the loop below would never get
  // through it.
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view paragraph = text.substr(0, end);
    // The body runs once even for an empty paragraph, so a blank line in the text stays a line,
    // and empty text gives one empty line.
    do {
      std::size_t cut = paragraph.size();
      if (cut > width) {
        // The search starts at index `width` itself, so a word that just fits stays whole: at
        // width 5, "hello world" has its blank at 5 and gives "hello" and "world".
        cut = paragraph.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0) cut = width;
      }
      lines.emplace_back(paragraph.substr(0, cut));
      paragraph.remove_prefix(cut);
      while (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
    } while (!paragraph.empty());
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

OverlayText lay_out_overlay(std::string_view text, int columns) {
  const std::vector<std::string> lines = break_lines(text, columns);
  OverlayText o;
  std::size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  o.width = static_cast<int>(longest) * kGlyphWidth;
  o.height = static_cast<int>(lines.size()) * kGlyphHeight;
  // Starts all dark; only lit bits are written below. Shorter lines stay dark to the right, up to
  // the longest line's width.
  o.lit.assign(static_cast<std::size_t>(o.width) * o.height, 0);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    for (std::size_t col = 0; col < lines[row].size(); ++col) {
      // Unsigned, since a plain char above 127 could be negative and index before the table.
      const unsigned char c = static_cast<unsigned char>(lines[row][col]);
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        const unsigned char bits = kGlyphs8x14[c * kGlyphHeight + gy];
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          // The top bit is the leftmost pixel.
          if (bits & (0x80 >> gx)) {
            const std::size_t y = row * kGlyphHeight + static_cast<std::size_t>(gy);
            const std::size_t x = col * kGlyphWidth + static_cast<std::size_t>(gx);
            o.lit[y * static_cast<std::size_t>(o.width) + x] = 1;
          }
        }
      }
    }
  }
  return o;
}

}  // namespace wumple
