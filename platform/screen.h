// Screen services: the two screens, text printing and the drawing
// operations the board, scenery and worm are made of. Coordinates are reals
// taken to the nearest pixel, halves to even; drawing is clipped.
#pragma once

#include <string_view>

#include "platform/machine.h"

namespace wumple {

// Show a screen. A switch to the other screen clears it to colour 0, puts
// the cursor at 1, 1 and sets text colour 15; the shown screen: no change.
void select_screen(Machine& m, ScreenMode mode);
// Colour 0 everywhere, cursor at 1, 1.
void clear_screen(Machine& m);
void move_cursor(Machine& m, int row, int column);
// Print at the cursor; wraps at the right edge, scrolls below the last row.
void print_text(Machine& m, std::string_view text);
// As print_text, then column 1 of the next row.
void print_line(Machine& m, std::string_view text);
// "-" or a space, the digits, a space: 0 prints " 0 ".
void print_number(Machine& m, float value);
void set_text_colour(Machine& m, int colour);

void plot(Machine& m, double x, double y, double colour);
// Both ends included.
void draw_line(Machine& m, double x1, double y1, double x2, double y2, double colour);
void draw_box(Machine& m, double x1, double y1, double x2, double y2, double colour);
void fill_box(Machine& m, double x1, double y1, double x2, double y2, double colour);
// The midpoint circle with the screen's aspect step on the vertical.
void draw_circle(Machine& m, double x, double y, double radius, double colour);
// Everything 4-connected to the start through pixels not of `colour` takes
// `colour`; a start off screen or on that colour changes nothing.
void flood_fill(Machine& m, double x, double y, double colour);
// u, d, l, r with optional counts, drawn from the current point.
void draw_moves(Machine& m, std::string_view moves);
// Palette index, or -1 off screen.
int read_pixel(Machine& m, double x, double y);

// Takes a real coordinate to the nearest pixel, halves to even; huge and
// not-a-number values go far off screen.
long long to_pixel(double v);

}  // namespace wumple
