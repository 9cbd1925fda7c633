// The headless host: time passes only when the game waits, and jumps
// straight to the end of the wait (or to the moment a script wants to act).
#include "host/headless/headless_host.h"

#include <algorithm>

namespace wumple {

void HeadlessHost::wait_until(Machine& m, double t, bool wake_on_key) {
  const std::uint64_t presses = m.presses;
  for (;;) {
    if (wake_on_key && m.presses != presses) return;
    if (next_wake < kNever && next_wake <= t) {
      clock_ = std::max(clock_, next_wake);
      next_wake = kNever;
      if (on_wake) on_wake(m);
      continue;
    }
    // A wait without end that nothing will ever interrupt.
    if (t >= kNever) throw Stuck{};
    clock_ = std::max(clock_, t);
    return;
  }
}

void HeadlessHost::keyboard_call(Machine& m) {
  ++keyboard_calls_;
  if (on_keyboard_call) on_keyboard_call(m);
}

void HeadlessHost::speaker(const SpeakerEntry& entry) { sound_.add(entry); }

void HeadlessHost::speaker_silence(double at) { sound_.silence(at); }

}  // namespace wumple
