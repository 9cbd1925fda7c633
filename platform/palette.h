// A palette colour, and the two screens' palettes: the 16-colour palette of
// the text screen and the 256-colour power-on palette of the play screen.
#pragma once

#include <array>
#include <cstdint>

namespace wumple {

// One colour of a palette, 8 bits a channel.
struct Rgb {
  std::uint8_t r, g, b;
};

extern const std::array<Rgb, 16> kTextPalette;
extern const std::array<Rgb, 256> kPlayPalette;

// Widens a 6-bit colour value (0..63) to 8 bits.
constexpr std::uint8_t widen6(int v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

}  // namespace wumple
