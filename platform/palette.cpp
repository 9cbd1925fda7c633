// The palettes of the two screens. Both are kept as the 6-bit values the
// display adapter holds and widened to 8 bits once, at start-up.
#include "platform/palette.h"

#include <array>

namespace wumple {
namespace {

struct Rgb6 {
  int r, g, b;
};

// The sixteen colours of the text screen, also the first sixteen of the
// play screen.
constexpr Rgb6 kSixteen[16] = {
    {0, 0, 0},     // 0 black
    {0, 0, 42},    // 1 blue
    {0, 42, 0},    // 2 green
    {0, 42, 42},   // 3 cyan
    {42, 0, 0},    // 4 red
    {42, 0, 42},   // 5 magenta
    {42, 21, 0},   // 6 brown
    {42, 42, 42},  // 7 light grey
    {21, 21, 21},  // 8 dark grey
    {21, 21, 63},  // 9 light blue
    {21, 63, 21},  // 10 light green
    {21, 63, 63},  // 11 light cyan
    {63, 21, 21},  // 12 light red
    {63, 21, 63},  // 13 light magenta
    {63, 63, 21},  // 14 yellow
    {63, 63, 63},  // 15 white
};

// Entries 16 to 31 of the play screen: a ramp of greys.
constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Entries 32 to 247: nine blocks of the same 24-hue wheel, at three
// brightnesses (high, low) and three saturations each. Each row gives the
// five levels the wheel steps through, from its lowest to its highest.
constexpr int kHueLevels[9][5] = {
    {0, 16, 31, 47, 63},   // 32: bright, saturated
    {31, 39, 47, 55, 63},  // 56: bright, pale
    {45, 49, 54, 58, 63},  // 80: bright, paler
    {0, 7, 14, 21, 28},    // 104: dim, saturated
    {14, 17, 21, 24, 28},  // 128: dim, pale
    {20, 22, 24, 26, 28},  // 152: dim, paler
    {0, 4, 8, 12, 16},     // 176: dark, saturated
    {8, 10, 12, 14, 16},   // 200: dark, pale
    {11, 12, 13, 15, 16},  // 224: dark, paler
};

// One hue of the wheel: level indices (0..4) of red, green and blue. The
// wheel runs blue, magenta, red, yellow, green, cyan and back to blue.
constexpr int kWheel[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4},  // blue to magenta
    {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},  // magenta to red
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},  // red to yellow
    {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},  // yellow to green
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3},  // green to cyan
    {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},  // cyan to blue
};

constexpr Rgb wide(Rgb6 c) { return Rgb{widen6(c.r), widen6(c.g), widen6(c.b)}; }

constexpr std::array<Rgb, 16> make_text_palette() {
  std::array<Rgb, 16> p{};
  for (int i = 0; i < 16; ++i) p[i] = wide(kSixteen[i]);
  return p;
}

constexpr std::array<Rgb, 256> make_play_palette() {
  std::array<Rgb, 256> p{};
  for (int i = 0; i < 16; ++i) p[i] = wide(kSixteen[i]);
  for (int i = 0; i < 16; ++i) p[16 + i] = wide({kGreys[i], kGreys[i], kGreys[i]});
  for (int block = 0; block < 9; ++block)
    for (int hue = 0; hue < 24; ++hue) {
      const int* lv = kHueLevels[block];
      p[32 + block * 24 + hue] = wide({lv[kWheel[hue][0]], lv[kWheel[hue][1]], lv[kWheel[hue][2]]});
    }
  for (int i = 248; i < 256; ++i) p[i] = Rgb{0, 0, 0};
  return p;
}

}  // namespace

const std::array<Rgb, 16> kTextPalette = make_text_palette();
const std::array<Rgb, 256> kPlayPalette = make_play_palette();

}  // namespace wumple
