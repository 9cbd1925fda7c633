// The machine's clock of a host that can pause and slow the game: the
// host's own clock runs on, and the machine's runs at the game's pace (a
// fraction of the host's, 1 at full speed) and stands still while paused,
// so that every wait of the game (a frame's pace, a tune, the level clock)
// stands still while paused and lasts longer at a slower pace. Safe to
// read from another thread (an audio thread) while the host's thread
// pauses, goes on and changes the pace.
#pragma once

#include <mutex>

namespace wumple {

class PauseClock {
 public:
  bool paused() const;
  // Pauses at `host_now`; false when already paused.
  bool pause(double host_now);
  // Goes on at `host_now`; false when not paused.
  bool resume(double host_now);
  // The machine's time at `host_now` on the host's clock.
  double machine_time(double host_now) const;

  // The machine's seconds to one of the host's, from `host_now` on: the
  // machine's time so far is kept.
  void set_pace(double host_now, double pace);
  double pace() const;
  // How long on the host's clock the machine takes to reach machine time
  // `t` from `host_now` (while it runs; negative when past).
  double host_seconds_until(double t, double host_now) const;

 private:
  double machine_time_locked(double host_now) const;

  mutable std::mutex mutex_;
  bool pausing_ = false;
  // The machine's time at `since` on the host's clock; from there it runs
  // at `pace_` (while not paused).
  double since_ = 0;
  double machine_at_since_ = 0;
  double pace_ = 1;
};

}  // namespace wumple
