// The typematic repeat of a PC keyboard, made by the host whatever the
// desktop's own repeat setting: a held key repeats after half a second,
// then about 10.9 times a second, until it is let go. Driven by the host's
// clock: the host tells it presses and releases and asks it what is due.
#pragma once

#include <optional>

#include "host/common/input/key_map.h"

namespace wumple {

class KeyRepeat {
 public:
  // The first repeat comes this long after the press, then one each interval.
  static constexpr double kDelay = 0.5;
  static constexpr double kInterval = 1.0 / 10.9;

  // A key that gives the game a key string went down at `at` (the press
  // itself, not the desktop's repeat of it): from now it is the held key.
  // `id` names the physical key, to match its release.
  void press(int id, const HostKey& key, double at);
  // A key went up: the repeat ends if it was the held key.
  void release(int id);
  // The repeat ends whatever is held (the window lost the keyboard).
  void stop();

  // When the held key next repeats; infinity while no key is held.
  double next_due() const;
  // The held key, if a repeat of it is due at `now`, with the modifiers of
  // its press (a host that knows the modifiers held now puts those in). One
  // repeat at most per call: repeats missed by a host that looked late are
  // not made up, and the next one is an interval after `now`.
  std::optional<HostKey> due(double now);

 private:
  bool held_ = false;
  int id_ = 0;
  HostKey key_;
  double next_ = 0;
};

}  // namespace wumple
