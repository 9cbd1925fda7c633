// The gate between the typematic repeat and the keyboard buffer.
#include "host/common/input/repeat_gate.h"

#include "platform/host.h"

namespace wumple {

namespace {

// Whether the key at stream position `at` is still in the buffer.
bool unread(const Machine& m, std::uint64_t at) { return at + m.keys.size() >= m.keys_buffered && at < m.keys_buffered; }

}  // namespace

bool RepeatGate::offer(Machine& m, const std::string& chars, double now) {
  if (last_ && unread(m, *last_)) return false;
  const std::uint64_t before = m.keys_buffered;
  push_key_press(m, chars);
  last_ = m.keys_buffered != before ? std::optional<std::uint64_t>(before) : std::nullopt;
  last_at_ = now;
  return last_.has_value();
}

bool RepeatGate::stale(const Machine& m, double now) const {
  return last_ && unread(m, *last_) && now - last_at_ > kStale;
}

void RepeatGate::release(Machine& m) {
  if (last_) withdraw_key(m, *last_);
  last_.reset();
}

}  // namespace wumple
