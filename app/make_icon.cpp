// wumple-icon: draws the game's icon from the worm's own sprite (facing
// east, on black) and writes it as a PNG: wumple-icon SIZE OUT.png
#include <cstdlib>
#include <iostream>
#include <string>

#include "host/headless/headless_host.h"
#include "host/capture/screen_image.h"
#include "platform/palette.h"
#include "platform/screen.h"
#include "play/play.h"

using namespace wumple;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wumple-icon SIZE OUT.png\n";
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 9 || size > 1024) {
    std::cerr << "wumple-icon: SIZE must be 9 to 1024\n";
    return 2;
  }
  HeadlessHost host;
  Machine m;
  init_machine(m, host, 0);
  select_screen(m, ScreenMode::play);
  GameState g;
  g.worm_x = 10;
  g.worm_y = 10;
  g.facing = 1;
  draw_worm(m, g);
  // The sprite's 7 by 5 pixels, enlarged whole and centred, on a 9 by 9
  // square so that the round body keeps a black rim.
  const int scale = size / 9;
  const int left = (size - 7 * scale) / 2, top = (size - 5 * scale) / 2;
  Screen icon = m.play_screen;
  icon.width = icon.height = size;
  icon.pixels.assign(static_cast<size_t>(size) * size, 0);
  for (int y = 0; y < 5 * scale; ++y)
    for (int x = 0; x < 7 * scale; ++x)
      icon.pixels[static_cast<size_t>(top + y) * size + left + x] =
          static_cast<std::uint8_t>(read_pixel(m, 7 + x / scale, 8 + y / scale));
  if (!write_screen_image(icon, argv[2])) {
    std::cerr << "wumple-icon: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
