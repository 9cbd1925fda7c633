// The held key's repeat on the host's clock.
#include "host/common/input/key_repeat.h"

#include <cmath>

namespace wumple {

void KeyRepeat::press(int id, const HostKey& key, double at) {
  held_ = true;
  id_ = id;
  key_ = key;
  next_ = at + kDelay;
}

void KeyRepeat::release(int id) {
  if (held_ && id == id_) held_ = false;
}

void KeyRepeat::stop() { held_ = false; }

double KeyRepeat::next_due() const { return held_ ? next_ : HUGE_VAL; }

std::optional<HostKey> KeyRepeat::due(double now) {
  if (!held_ || now < next_) return std::nullopt;
  next_ += kInterval;
  if (next_ < now) next_ = now + kInterval;
  return key_;
}

}  // namespace wumple
