// The game's icon: the worm's own sprite, facing east, enlarged by whole
// pixels inside a dark rim, on a transparent square. Used by wumple-icon
// for the installed icons and by wumple for its window.
#pragma once

#include <cstdint>
#include <vector>

namespace wumple {

// `size` x `size` pixels, four bytes each (red, green, blue, alpha), rows
// from the top. `size` from 16.
std::vector<std::uint8_t> worm_icon(int size);

}  // namespace wumple
