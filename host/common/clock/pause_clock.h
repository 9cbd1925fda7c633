// The machine's clock of a host that can pause: the host's own clock runs
// on, and the machine's is the host's less the time spent paused, so that
// every wait of the game (a frame's pace, a tune, the level clock) stands
// still while paused. Safe to read from another thread (an audio thread)
// while the host's thread pauses and goes on.
#pragma once

#include <atomic>

namespace wumple {

class PauseClock {
 public:
  bool paused() const { return pausing_; }
  // Pauses at `host_now`; false when already paused.
  bool pause(double host_now);
  // Goes on at `host_now`; false when not paused.
  bool resume(double host_now);
  // The machine's time at `host_now` on the host's clock.
  double machine_time(double host_now) const;

 private:
  // Whether paused, since when (host clock), and the time spent paused
  // before.
  std::atomic<bool> pausing_{false};
  std::atomic<double> paused_at_{0};
  std::atomic<double> paused_total_{0};
};

}  // namespace wumple
