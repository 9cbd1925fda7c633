// The live host's presses and keys taken back, from the keyboard before and
// after its turn.
#include "host/common/runs/keyboard_watch.h"

namespace wumple {

void KeyboardMark::restore(Machine& m) const {
  m.keys = keys;
  m.presses = presses;
  m.keys_buffered = keys_buffered;
}

KeyboardChange KeyboardChange::since(const Machine& m, const KeyboardMark& k) {
  // What is left of the old keys is the start of the buffer now, and what
  // follows is new. (Where equal keys make this ambiguous, any reading
  // leaves the same buffer.)
  KeyboardChange c;
  std::size_t now = 0;
  for (const std::string& old : k.keys) {
    if (now < m.keys.size() && m.keys[now] == old) {
      ++now;
    } else {
      c.withdrawn.push_back(now);
    }
  }
  c.pressed.assign(m.keys.begin() + static_cast<std::ptrdiff_t>(now), m.keys.end());
  // Every press that brought no key (a shift, or a key that found the
  // buffer full) is a press without a key.
  for (std::uint64_t i = c.pressed.size(); i < m.presses - k.presses; ++i) c.pressed.emplace_back();
  return c;
}

std::vector<Arrival> arrivals_of(std::vector<Arrival>& waiting, const KeyboardMark& before, const KeyboardChange& c,
                                 double lo, double hi, bool in_wait) {
  std::vector<Arrival> out;
  // The buffer ends with the keys of the presses still waiting for their
  // keyboard call, in the order they came.
  std::vector<Arrival*> pending;
  for (Arrival& a : waiting)
    if (a.withdraw == 0 && !a.chars.empty()) pending.push_back(&a);
  std::size_t size = before.keys.size();
  for (std::size_t place : c.withdrawn) {
    const std::size_t older = size - pending.size();
    if (place >= older) {
      // One of those: as if it had brought no key.
      pending[place - older]->chars.clear();
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(place - older));
    } else {
      out.push_back({"", static_cast<int>(place) + 1, lo, hi, in_wait});
    }
    --size;
  }
  for (const std::string& p : c.pressed) out.push_back({p, 0, lo, hi, in_wait});
  return out;
}

}  // namespace wumple
