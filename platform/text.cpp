// Text on the two screens: selecting and clearing a screen, the cursor,
// printing with wrap at the right edge and scrolling below the last row,
// and numbers printed as the machine prints them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/screen.h"

namespace wumple {

namespace {

// One character fills its whole cell: the glyph in the text colour, the
// rest of the cell colour 0.
void draw_glyph(Screen& s, int row, int col, unsigned char ch, int colour) {
  const int x0 = (col - 1) * 8, y0 = (row - 1) * s.cell_height;
  const std::uint8_t* glyph = s.glyphs + static_cast<size_t>(ch) * s.cell_height;
  for (int gy = 0; gy < s.cell_height; ++gy) {
    std::uint8_t* out = &s.pixels[static_cast<size_t>(y0 + gy) * s.width + x0];
    const std::uint8_t bits = glyph[gy];
    for (int gx = 0; gx < 8; ++gx) out[gx] = (bits & (0x80 >> gx)) ? static_cast<std::uint8_t>(colour) : 0;
  }
}

// Moves the whole screen up one row of cells and blanks the last row.
void scroll_up(Screen& s) {
  const size_t row_bytes = static_cast<size_t>(s.width) * s.cell_height;
  std::memmove(s.pixels.data(), s.pixels.data() + row_bytes, s.pixels.size() - row_bytes);
  std::memset(s.pixels.data() + s.pixels.size() - row_bytes, 0, row_bytes);
}

void next_row(Machine& m) {
  Screen& s = current_screen(m);
  m.cursor_col = 1;
  if (++m.cursor_row > s.rows) {
    scroll_up(s);
    m.cursor_row = s.rows;
  }
}

}  // namespace

void select_screen(Machine& m, ScreenMode mode) {
  if (m.shown == mode) return;
  m.shown = mode;
  m.text_colour = 15;
  clear_screen(m);
}

void clear_screen(Machine& m) {
  Screen& s = current_screen(m);
  std::fill(s.pixels.begin(), s.pixels.end(), 0);
  m.cursor_row = 1;
  m.cursor_col = 1;
  charge_drawing(m);
}

void move_cursor(Machine& m, int row, int column) {
  const Screen& s = current_screen(m);
  m.cursor_row = std::clamp(row, 1, s.rows);
  m.cursor_col = std::clamp(column, 1, s.cols);
}

void print_text(Machine& m, std::string_view text) {
  Screen& s = current_screen(m);
  const int colour = m.text_colour & (s.colours - 1);
  for (const char ch : text) {
    if (m.cursor_col > s.cols) next_row(m);
    draw_glyph(s, m.cursor_row, m.cursor_col, static_cast<unsigned char>(ch), colour);
    ++m.cursor_col;
  }
  charge_drawing(m);
}

void print_line(Machine& m, std::string_view text) {
  print_text(m, text);
  next_row(m);
}

void print_number(Machine& m, float value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.7G", static_cast<double>(value < 0 ? -value : value));
  std::string text = digits;
  // Fractions print without a leading zero: .5, not 0.5.
  if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
  print_text(m, (value < 0 ? "-" : " ") + text + " ");
}

void set_text_colour(Machine& m, int colour) { m.text_colour = colour; }

}  // namespace wumple
