// The icon drawn from the worm's sprite on a fresh machine: the sprite's
// pixels found against a background colour it never uses, enlarged whole,
// a dark rim half a sprite pixel wide round them, the rest transparent.
#include "front/worm_icon.h"

#include <algorithm>
#include <cmath>

#include "host/headless/headless_host.h"
#include "platform/screen.h"
#include "play/play.h"

namespace wumple {

namespace {

// The sprite's box round its centre: 7 pixels wide, 5 high.
constexpr int kSpriteWidth = 7, kSpriteHeight = 5;
// A colour the worm is never drawn in, to tell its pixels from the rest.
constexpr int kBackground = 4;

}  // namespace

std::vector<std::uint8_t> worm_icon(int size) {
  HeadlessHost host;
  Machine m;
  init_machine(m, host, kNoon);
  select_screen(m, ScreenMode::play);
  fill_box(m, 0, 0, 19, 19, kBackground);
  GameState g;
  g.worm_x = 10;
  g.worm_y = 10;
  g.facing = 1;
  draw_worm(m, g);

  // Seven sprite pixels and a rim of half of one each side fill eight.
  const int scale = std::max(1, size / (kSpriteWidth + 1));
  const int rim = std::max(1, scale / 2);
  const int left = (size - kSpriteWidth * scale) / 2, top = (size - kSpriteHeight * scale) / 2;
  // The sprite pixel an icon pixel shows, or -1.
  auto sprite_at = [&](int x, int y) {
    if (x < left || y < top) return -1;
    const int sx = (x - left) / scale, sy = (y - top) / scale;
    if (sx >= kSpriteWidth || sy >= kSpriteHeight) return -1;
    const int c = read_pixel(m, 7 + sx, 8 + sy);
    return c == kBackground ? -1 : c;
  };
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      if (const int c = sprite_at(x, y); c >= 0) {
        const Rgb colour = m.play_screen.palette[c];
        out[0] = colour.r, out[1] = colour.g, out[2] = colour.b, out[3] = 255;
        continue;
      }
      // Within the rim's reach of the sprite: dark and opaque.
      bool near = false;
      for (int dy = -rim; dy <= rim && !near; ++dy) {
        for (int dx = -rim; dx <= rim && !near; ++dx) {
          near = dx * dx + dy * dy <= rim * rim && sprite_at(x + dx, y + dy) >= 0;
        }
      }
      if (near) out[3] = 255;
    }
  }
  return rgba;
}

}  // namespace wumple
