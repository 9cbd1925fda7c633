// The keyboard buffer of 15 keys, the paced poll the menu and the play loop
// read it with, and the wait for a key press that leaves the key in place.
#include <algorithm>
#include <limits>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/services.h"

namespace wumple {

namespace {

// Keys the buffer holds; a key pressed while it is full is lost.
constexpr std::size_t kBufferedKeys = 15;

}  // namespace

void push_key_press(Machine& m, const std::string& chars) {
  // A shift key alone gives no key, but it is a press all the same.
  if (!chars.empty() && m.keys.size() < kBufferedKeys) {
    m.keys.push_back(chars);
    ++m.keys_buffered;
  }
  ++m.presses;
}

bool withdraw_key(Machine& m, std::uint64_t position) {
  const std::uint64_t first = m.keys_buffered - m.keys.size();
  if (position < first || position >= m.keys_buffered) return false;
  m.keys.erase(m.keys.begin() + static_cast<std::ptrdiff_t>(position - first));
  --m.keys_buffered;
  return true;
}

std::string poll_key(Machine& m) {
  // The pace of the play loop and of the menu: one poll every 1/30 s at
  // most, so that a loop of polls never spins.
  wait_until(m, std::max(m.last_poll + kPollInterval, machine_now(m)));
  m.last_poll = machine_now(m);
  m.keyboard_call = KeyboardCall::poll;
  m.host->keyboard_call(m);
  if (m.keys.empty()) return "";
  std::string key = std::move(m.keys.front());
  m.keys.pop_front();
  return key;
}

void wait_key(Machine& m, double seconds) {
  // Only a press made from now on ends the wait: a key already waiting in
  // the buffer does not, and the key pressed stays there for poll_key.
  const std::uint64_t presses = m.presses;
  m.keyboard_call = KeyboardCall::wait_key;
  m.host->keyboard_call(m);
  const double deadline =
      seconds > 0 ? machine_now(m) + seconds : std::numeric_limits<double>::infinity();
  while (m.presses == presses && machine_now(m) < deadline) wait_until(m, deadline, true);
}

}  // namespace wumple
