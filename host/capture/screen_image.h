// Screen shots: the shown screen written as a PGM of palette indices
// (exact) or as a PNG of the colours as seen; and PNGs with transparency.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace wumple {

// ".pgm" gives palette indices as grey levels, anything else a PNG.
// Returns false when the file cannot be written.
bool write_screen_image(const Screen& s, const std::string& path);
// The screen the machine shows.
bool write_screen_shot(const Machine& m, const std::string& path);
// A picture of four bytes a pixel (red, green, blue, alpha) as a PNG with
// transparency.
bool write_rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba, const std::string& path);

}  // namespace wumple
