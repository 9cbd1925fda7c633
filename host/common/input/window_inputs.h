// What a window's keys and gamepad inputs do: the fullscreen key, the
// program's own keys, the window's own actions as bound, going on from a
// pause, and otherwise the game's key strings with the typematic repeat of
// the held key and the held pad input (each through its gate when repeats
// are gated, host/common/input/repeat_gate.h, which also spends a held input
// whose repeat the busy game left unread). The host says what a key is and
// when; this decides what it does.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/common/input/bindings.h"
#include "host/common/input/key_map.h"
#include "host/common/input/key_repeat.h"
#include "host/common/input/repeat_gate.h"
#include "platform/machine.h"

namespace wumple {

class WindowInputs {
 public:
  // What the inputs ask of the window.
  struct Window {
    std::function<bool()> paused;
    std::function<void()> resume;
    std::function<void(Machine&, HostAction)> act;  // the fullscreen key too
  };
  WindowInputs(const Bindings& bindings, bool gate_repeats, Window window, RepeatTiming timing = {});

  // The program's own keys, taken before they type: `take` says whether
  // it took the key.
  void take_keys(std::function<bool(const HostKey&)> take) { take_ = std::move(take); }

  // Key `key` went down at `now`; `scan` matches it to its release.
  void key_down(Machine& m, const HostKey& key, int scan, double now);
  void key_up(Machine& m, int scan);
  void pad(Machine& m, PadInput input, bool pressed, double now);
  // The gamepads changed: a held pad input stops.
  void pad_gone(Machine& m);
  // The held inputs' next repeats, if due at `now`, the key's with the
  // modifiers `mods` held now.
  void repeat(Machine& m, double now, const KeyModifiers& mods);
  // When held inputs repeat, from their next press on (the player's
  // settings, read again).
  void set_repeat_timing(RepeatTiming timing) {
    key_repeat_.set_timing(timing);
    pad_repeat_.set_timing(timing);
  }
  // The held inputs let go, and their unread repeats taken back.
  void stop(Machine& m);
  // When the next repeat is due; infinity when nothing is held.
  double next_due() const;

 private:
  void push_repeat(Machine& m, RepeatGate& gate, const std::string& chars, double now);
  // The game's key string for a key as bound, or as it types.
  std::optional<std::string> chars_of(const HostKey& key, const Action* bound) const;

  const Bindings& bindings_;
  bool gate_repeats_;
  Window window_;
  std::function<bool(const HostKey&)> take_;
  KeyRepeat key_repeat_, pad_repeat_;
  std::string pad_repeat_chars_;
  RepeatGate key_gate_, pad_gate_;
};

}  // namespace wumple
