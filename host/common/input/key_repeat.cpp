// The held key's repeat on the host's clock.
#include "host/common/input/key_repeat.h"

#include <cmath>

namespace wumple {

RepeatTiming repeat_timing(int delay_ms, double rate, bool one_press_one_step) {
  return {delay_ms / 1000.0, 1.0 / rate, !one_press_one_step};
}

void KeyRepeat::press(int id, const HostKey& key, double at) {
  // Without repeats a press is only itself: nothing is held.
  held_ = timing_.repeats;
  id_ = id;
  key_ = key;
  next_ = at + timing_.delay;
}

void KeyRepeat::release(int id) {
  if (held_ && id == id_) held_ = false;
}

void KeyRepeat::stop() { held_ = false; }

double KeyRepeat::next_due() const { return held_ ? next_ : HUGE_VAL; }

std::optional<HostKey> KeyRepeat::due(double now) {
  if (!held_ || now < next_) return std::nullopt;
  next_ += timing_.interval;
  if (next_ < now) next_ = now + timing_.interval;
  return key_;
}

}  // namespace wumple
