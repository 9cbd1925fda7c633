// The typematic repeat of a PC keyboard, made by the host whatever the
// desktop's own repeat setting: a held key repeats after half a second,
// then about 10.9 times a second, until it is let go (or, as the player
// sets it, after another delay, at another rate, or not at all). Driven by
// the host's clock, in real time whatever the game's speed: the host tells
// it presses and releases and asks it what is due.
#pragma once

#include <optional>

#include "host/common/input/key_map.h"

namespace wumple {

// When a held key repeats: the first repeat `delay` seconds after the
// press, then one each `interval`; never when `repeats` is off.
struct RepeatTiming {
  double delay = 0.5;
  double interval = 1.0 / 10.9;
  bool repeats = true;
};

// The timing the player's settings ask for: a delay in milliseconds, a
// rate in repeats a second, and whether a press is one step only.
RepeatTiming repeat_timing(int delay_ms, double rate, bool one_press_one_step);

class KeyRepeat {
 public:
  // The first repeat comes this long after the press, then one each interval.
  static constexpr double kDelay = 0.5;
  static constexpr double kInterval = 1.0 / 10.9;

  KeyRepeat() = default;
  explicit KeyRepeat(RepeatTiming timing) : timing_(timing) {}
  // From the next press on.
  void set_timing(RepeatTiming timing) { timing_ = timing; }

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
  RepeatTiming timing_;
  bool held_ = false;
  int id_ = 0;
  HostKey key_;
  double next_ = 0;
};

}  // namespace wumple
