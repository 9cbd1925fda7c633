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
#include "host/common/input/pad_stick.h"
#include "host/common/input/window_inputs.h"
#include "host/web/page.h"
#include "platform/machine.h"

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

// The page's input events given to the pieces the window's inputs go
// through: keys by their codes, a gamepad's buttons and its stick (as the
// four directions the window's pads give), the page losing the keyboard.
// The held key repeats with the modifiers of the page's last key event:
// the page tells every modifier key's press and release.
class PageInputs {
 public:
  explicit PageInputs(WindowInputs& inputs) : inputs_(inputs) {}
  // Takes an input's event at `now` (host clock); false for one of another
  // kind, which is the host's.
  bool take(Machine& m, const page::KeyEvent& e, double now);
  // The held inputs' repeats due at `now`.
  void repeat(Machine& m, double now) { inputs_.repeat(m, now, mods_); }

 private:
  WindowInputs& inputs_;
  KeyModifiers mods_;
  PadStick stick_;
};

}  // namespace wumple
