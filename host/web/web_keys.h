// The browser's keys as the key description every host shares
// (host/common/input/key_map.h): the page names a key by its physical key code
// ("KeyP", "ArrowRight", "Digit1", ...), and the page's own bindings apply
// (the arrow keys steer, as on the desktop).
#pragma once

#include <string>

#include "host/common/input/key_map.h"

namespace wumple {

// A key of the page: which physical key (0 for one unknown to the game),
// and the key as every host describes it, after the page's bindings.
struct WebKey {
  int id = 0;
  HostKey key;
};

// The key with code `code`, held with the page's modifier bits
// (page::Modifier).
WebKey web_key(const std::string& code, int modifiers);

}  // namespace wumple
