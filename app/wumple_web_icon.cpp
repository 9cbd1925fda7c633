// wumple-web-icon: the game's icon (front/worm_icon.h) for the web page's
// manifest, as a WebAssembly module for node without a main of its own.
// The build's host/web/make-icons.mjs asks it for each size and keeps the
// pixels as PNG files beside the page, the same pixels as the installed icons.
#include <cstdint>
#include <vector>

#include "front/worm_icon.h"

namespace {

std::vector<std::uint8_t> last;

}  // namespace

// `size` x `size` pixels, four bytes each (red, green, blue, alpha); valid
// until the next call. Exported by the build (host/web/offline.cmake).
extern "C" const std::uint8_t* wumple_web_icon(int size) {
  last = wumple::worm_icon(size);
  return last.data();
}
