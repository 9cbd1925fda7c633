// The held key's repeats go to the game no faster than it reads them: a
// repeat enters the keyboard buffer only when the one before it has been
// taken, and a repeat still unread when the key is let go is taken back.
// So a key held while the game is busy (a board being drawn, a tune in
// the foreground) queues one repeat at most, and nothing of it arrives
// after the key is up. Presses themselves are not gated: every key typed
// is kept, up to the buffer's 15.
//
// A repeat the game has left unread for longer than kStale has come while
// the game was busy with something else than play (a death, a board being
// drawn for the next level or attempt): it is taken back, and the key
// repeats no more until it is let go and pressed again. So a key held
// through a death or a level change does not step the worm on the new
// board. In play and in the menus the game reads its keys many times a
// second, far within kStale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace wumple {

class RepeatGate {
 public:
  // Longer than any wait for the next frame or the next poll of a menu;
  // shorter than a death or a board being drawn.
  static constexpr double kStale = 0.25;

  // A repeat of the held key is due: it enters the buffer unless the
  // previous one is still there unread. Whether it entered.
  bool offer(Machine& m, const std::string& chars, double now);
  // Whether the repeat put in the buffer is still unread at `now` and has
  // been so for longer than kStale.
  bool stale(const Machine& m, double now) const;
  // The held key is let go, or its repeat ends: an unread repeat of it is
  // taken back out of the buffer.
  void release(Machine& m);

 private:
  // The keyboard stream position of the last repeat put in the buffer.
  std::optional<std::uint64_t> last_;
  // When it was put there, on the host's clock.
  double last_at_ = 0;
};

}  // namespace wumple
