// What a live host did to the game's keyboard while it had the machine,
// worked out from a copy of the keyboard taken before (a mark): the keys
// it took back out of the buffer and the presses it added, and those as
// arrivals a recording can place (each with the wait it came in). The live
// host only adds presses at the end of the buffer and takes keys back out
// of it, which is all this needs to know of it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace wumple {

// The keyboard as it was before the live host had the machine.
struct KeyboardMark {
  std::deque<std::string> keys;
  std::uint64_t presses = 0, keys_buffered = 0;

  static KeyboardMark of(const Machine& m) { return {m.keys, m.presses, m.keys_buffered}; }
  // Puts the keyboard back as it was (a replay's keyboard is the
  // recording's, not the player's).
  void restore(Machine& m) const;
};

// What changed since a mark: keys taken back (each by its place in the
// buffer as it then was, from 0), then presses (a key string, empty for a
// press that brought no key), in that order; the keyboard they leave is
// the one the live host left.
struct KeyboardChange {
  std::vector<std::size_t> withdrawn;
  std::vector<std::string> pressed;
  bool empty() const { return withdrawn.empty() && pressed.empty(); }

  static KeyboardChange since(const Machine& m, const KeyboardMark& mark);
};

// A press (its key string, empty for a press without a key) or a key taken
// back out of the buffer (`withdraw`, its place there from 1); with the
// wait it came in (lo to hi), or no wait (an outside command running).
struct Arrival {
  std::string chars;
  int withdraw = 0;
  double lo = 0, hi = 0;
  bool in_wait = false;
};

// The change as arrivals in the wait from lo to hi. `waiting` are the
// arrivals not yet written (their keyboard call has not come): keys taken
// back that are among their presses turn those presses into presses
// without a key, in `waiting` itself.
std::vector<Arrival> arrivals_of(std::vector<Arrival>& waiting, const KeyboardMark& before, const KeyboardChange& c,
                                 double lo, double hi, bool in_wait);

}  // namespace wumple
