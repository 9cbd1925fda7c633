// wumple-icon: writes the game's icon (front/worm_icon.h) as a PNG with
// transparency: wumple-icon SIZE OUT.png
#include <cstdlib>
#include <iostream>
#include <string>

#include "front/worm_icon.h"
#include "host/capture/screen_image.h"

using namespace wumple;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wumple-icon SIZE OUT.png\n";
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 16 || size > 1024) {
    std::cerr << "wumple-icon: SIZE must be 16 to 1024\n";
    return 2;
  }
  if (!write_rgba_png(size, size, worm_icon(size), argv[2])) {
    std::cerr << "wumple-icon: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
