// The window's keys and pad inputs turned into the game's keys and the
// window's own actions.
#include "host/common/input/window_inputs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/host.h"

namespace wumple {

WindowInputs::WindowInputs(const Bindings& bindings, bool gate_repeats, Window window, RepeatTiming timing)
    : bindings_(bindings),
      gate_repeats_(gate_repeats),
      window_(std::move(window)),
      key_repeat_(timing),
      pad_repeat_(timing) {}

std::optional<std::string> WindowInputs::chars_of(const HostKey& key, const Action* bound) const {
  return bound ? std::optional<std::string>(bound->game_key) : game_key(key);
}

void WindowInputs::key_down(Machine& m, const HostKey& key, int scan, double now) {
  if (toggles_fullscreen(key)) {
    window_.act(m, HostAction::fullscreen);
    return;
  }
  if (take_ && take_(key)) return;
  const Action* bound = bindings_.key(key);
  if (bound && bound->host != HostAction::none) {
    window_.act(m, bound->host);
    return;
  }
  if (window_.paused()) {
    // Any other key goes on, and is not the game's; a shift alone is no
    // key.
    if (key.named != NamedKey::shift) window_.resume();
    return;
  }
  const std::optional<std::string> chars = chars_of(key, bound);
  if (!chars || (bound && chars->empty())) return;
  push_key_press(m, *chars);
  // A new held key: the one before stops repeating.
  if (gate_repeats_) key_gate_.release(m);
  // A shift key alone does not repeat.
  if (!chars->empty()) key_repeat_.press(scan, key, now);
}

void WindowInputs::key_up(Machine& m, int scan) {
  if (key_repeat_.next_due() < HUGE_VAL) {
    key_repeat_.release(scan);
    if (key_repeat_.next_due() == HUGE_VAL && gate_repeats_) key_gate_.release(m);
  }
}

void WindowInputs::pad(Machine& m, PadInput input, bool pressed, double now) {
  const int id = static_cast<int>(input);
  if (!pressed) {
    if (pad_repeat_.next_due() < HUGE_VAL) {
      pad_repeat_.release(id);
      if (pad_repeat_.next_due() == HUGE_VAL && gate_repeats_) pad_gate_.release(m);
    }
    return;
  }
  const Action* action = bindings_.pad(input);
  if (!action) return;
  if (action->host != HostAction::none) {
    window_.act(m, action->host);
    return;
  }
  if (window_.paused()) {
    window_.resume();
    return;
  }
  if (action->game_key.empty()) return;
  push_key_press(m, action->game_key);
  if (gate_repeats_) pad_gate_.release(m);
  pad_repeat_chars_ = action->game_key;
  pad_repeat_.press(id, HostKey{}, now);
}

void WindowInputs::pad_gone(Machine& m) {
  pad_repeat_.stop();
  pad_gate_.release(m);
}

void WindowInputs::push_repeat(Machine& m, RepeatGate& gate, const std::string& chars, double now) {
  if (gate_repeats_) {
    gate.offer(m, chars, now);
  } else {
    push_key_press(m, chars);
  }
}

void WindowInputs::repeat(Machine& m, double now, const KeyModifiers& mods) {
  if (window_.paused()) return;
  // A repeat left unread while the game was busy: the held input is spent
  // until it is pressed again.
  if (gate_repeats_ && key_gate_.stale(m, now)) {
    key_gate_.release(m);
    key_repeat_.stop();
  }
  if (gate_repeats_ && pad_gate_.stale(m, now)) {
    pad_gate_.release(m);
    pad_repeat_.stop();
  }
  if (std::optional<HostKey> key = key_repeat_.due(now)) {
    key->mods = mods;
    const std::optional<std::string> chars = chars_of(*key, bindings_.key(*key));
    if (chars && !chars->empty()) push_repeat(m, key_gate_, *chars, now);
  }
  if (pad_repeat_.due(now)) push_repeat(m, pad_gate_, pad_repeat_chars_, now);
}

void WindowInputs::stop(Machine& m) {
  key_repeat_.stop();
  pad_repeat_.stop();
  key_gate_.release(m);
  pad_gate_.release(m);
}

double WindowInputs::next_due() const { return std::min(key_repeat_.next_due(), pad_repeat_.next_due()); }

}  // namespace wumple
