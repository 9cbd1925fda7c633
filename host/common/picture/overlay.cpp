// Laying out the host's words in the text screen's glyphs, and over the
// picture; the host's message.
#include "host/common/picture/overlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/font.h"

namespace wumple {

namespace {

// Text is broken into lines, drawn as a mask one byte a pixel, and wrapped in a box placed in
// window pixels. The pause words and the message take the same path, lay_out_overlay and then
// words_box, and differ only in scale and place. HostMessage keeps the message's text and end time
// apart from any layout, with an empty text standing for no message.
constexpr int kGlyphWidth = 8, kGlyphHeight = 14;
// The longest line of the host's words.
constexpr int kMessageColumns = 60;

WordsBox words_box(OverlayText text, int scale, int x, int y) {
  const int pad = 4 * scale;
  WordsBox b{std::move(text), scale, x, y, x - pad, y - pad, 0, 0};
  // The size is read from the box's own text, since the parameter has been moved from by now.
  b.box_w = b.text.width * scale + 2 * pad;
  b.box_h = b.text.height * scale + 2 * pad;
  return b;
}

// The lines of `text`, each at most `columns` long, broken at blanks where
// it can be and mid-word where a word alone is too long.
std::vector<std::string> break_lines(std::string_view text, int columns) {
  std::vector<std::string> lines;
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view paragraph = text.substr(0, end);
    // The body runs at least once, so an empty paragraph, or an empty text, still gives one blank
    // line.
    do {
      std::size_t cut = paragraph.size();
      if (cut > width) {
        // The search starts at `width` itself, so a word that ends exactly there still fits. With
        // 10 columns "press a key to go on" breaks into "press a", "key to go" and "on".
        cut = paragraph.rfind(' ', width);
        // A blank at position 0 would cut off nothing, so the line is cut at full width there too.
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
  o.lit.assign(static_cast<std::size_t>(o.width) * o.height, 0);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    for (std::size_t col = 0; col < lines[row].size(); ++col) {
      const unsigned char c = static_cast<unsigned char>(lines[row][col]);
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        // A glyph is 14 bytes, one a row from the top, its high bit the leftmost pixel. The
        // unsigned character keeps codes above 127 from indexing backwards.
        const unsigned char bits = kGlyphs8x14[c * kGlyphHeight + gy];
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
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

std::vector<WordsBox> lay_out_words(const PictureRect& p, bool paused, const std::string& message) {
  std::vector<WordsBox> boxes;
  if (paused) {
    OverlayText big = lay_out_overlay("Paused", kMessageColumns);
    const int scale = std::max(1, p.h / 120);
    const int big_x = p.x + (p.w - big.width * scale) / 2, big_y = p.y + (p.h - big.height * scale) / 2;
    const int small_y_base = p.y + (p.h + big.height * scale) / 2;
    boxes.push_back(words_box(std::move(big), scale, big_x, big_y));
    OverlayText small = lay_out_overlay("press a key to go on", kMessageColumns);
    const int small_scale = std::max(1, p.h / 360);
    const int small_x = p.x + (p.w - small.width * small_scale) / 2;
    boxes.push_back(words_box(std::move(small), small_scale, small_x, small_y_base + 12 * small_scale));
  }
  if (!message.empty()) {
    const int scale = std::max(1, p.h / 360);
    // A picture 960 wide and 720 high has scale 2 and room for (960 - 32) / 16 = 58 columns.
    const int columns = std::max(8, std::min(kMessageColumns, (p.w - 16 * scale) / (8 * scale)));
    OverlayText words = lay_out_overlay(message, columns);
    // Measured up from the bottom edge, so a message of more lines grows upwards.
    const int y = p.y + p.h - words.height * scale - 8 * scale;
    boxes.push_back(words_box(std::move(words), scale, p.x + 8 * scale, y));
  }
  return boxes;
}

void HostMessage::say(std::string text, double until) {
  text_ = std::move(text);
  until_ = until;
}

bool HostMessage::expire(double now) {
  if (text_.empty() || now < until_) return false;
  text_.clear();
  return true;
}

// An endless message reports infinity like an absent one, so a host waiting on this time is not
// woken for either.
double HostMessage::next_due() const { return !text_.empty() && until_ < HUGE_VAL ? until_ : HUGE_VAL; }

}  // namespace wumple
