// The held key's repeats go to the game no faster than it reads them: a
// repeat enters the keyboard buffer only when the one before it has been
// taken, and a repeat still unread when the key is let go is taken back.
// So a key held while the game is busy (a board being drawn, a tune in
// the foreground) queues one repeat at most, and nothing of it arrives
// after the key is up. Presses themselves are not gated: every key typed
// is kept, up to the buffer's 15.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace wumple {

class RepeatGate {
 public:
  // A repeat of the held key is due: it enters the buffer unless the
  // previous one is still there unread. Whether it entered.
  bool offer(Machine& m, const std::string& chars);
  // The held key is let go, or its repeat ends: an unread repeat of it is
  // taken back out of the buffer.
  void release(Machine& m);

 private:
  // The keyboard stream position of the last repeat put in the buffer.
  std::optional<std::uint64_t> last_;
};

}  // namespace wumple
