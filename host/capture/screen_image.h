// Screen shots: the shown screen written as a PGM of palette indices
// (exact) or as a PNG of the colours as seen.
#pragma once

#include <string>

#include "platform/machine.h"

namespace wumple {

// ".pgm" gives palette indices as grey levels, anything else a PNG.
// Returns false when the file cannot be written.
bool write_screen_image(const Screen& s, const std::string& path);
// The screen the machine shows.
bool write_screen_shot(const Machine& m, const std::string& path);

}  // namespace wumple
