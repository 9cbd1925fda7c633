// The browser's keys as the key description every host shares
// (host/common/input/key_map.h): the page names a key by its physical key code
// ("KeyP", "ArrowRight", "Digit1", ...); what a key does is then the
// bindings' and the key map's, as in the window. The gamepad's buttons by
// the browser's standard layout, as the pad inputs of the bindings.
#pragma once

#include <optional>
#include <string>

#include "host/common/input/bindings.h"
#include "host/common/input/key_map.h"

namespace wumple {

// A key of the page: which physical key (0 for one unknown to the game),
// and the key as every host describes it.
struct WebKey {
  int id = 0;
  HostKey key;
};

// The key with code `code`, held with the page's modifier bits
// (page::Modifier).
WebKey web_key(const std::string& code, int modifiers);

// The pad input of button `index` of a standard gamepad, if it is one.
std::optional<PadInput> web_pad_button(int index);

}  // namespace wumple
