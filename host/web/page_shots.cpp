// Screen shots in the page: a script's `shot NAME` keeps the shown screen's
// colours under NAME for window.wumple.shots (as a PNG, whatever the name
// ends in), where a native build writes a file. The web build's own
// implementation of the capture interface.
#include <cstdint>
#include <vector>

#include "host/capture/screen_image.h"
#include "host/web/page.h"

namespace wumple {

bool write_screen_image(const Screen& s, const std::string& path) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(s.width) * s.height * 4);
  for (std::size_t i = 0; i < s.pixels.size(); ++i) {
    const Rgb& c = s.palette[s.pixels[i]];
    rgba[i * 4 + 0] = c.r;
    rgba[i * 4 + 1] = c.g;
    rgba[i * 4 + 2] = c.b;
    rgba[i * 4 + 3] = 255;
  }
  page::keep_shot(path, rgba.data(), s.width, s.height);
  return true;
}

bool write_screen_shot(const Machine& m, const std::string& path) {
  return write_screen_image(m.shown == ScreenMode::text ? m.text_screen : m.play_screen, path);
}

}  // namespace wumple
