// The machine's clock at the game's pace, less the time spent paused.
#include "host/common/clock/pause_clock.h"

namespace wumple {

bool PauseClock::paused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pausing_;
}

// Reads the clock without locking, for methods that already hold mutex_: a std::mutex can't be
// locked twice by one thread. With since_ 100, machine_at_since_ 10 and pace_ 0.5, host time 104
// gives 10 + 4 * 0.5 = 12.
double PauseClock::machine_time_locked(double host_now) const {
  if (pausing_) return machine_at_since_;
  return machine_at_since_ + (host_now - since_) * pace_;
}

bool PauseClock::pause(double host_now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pausing_) return false;
  // Taken before pausing_ is set, since from then on the helper returns the stored value
  // unchanged.
  machine_at_since_ = machine_time_locked(host_now);
  since_ = host_now;
  pausing_ = true;
  return true;
}

bool PauseClock::resume(double host_now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pausing_) return false;
  // Only the starting point moves, so the host seconds spent paused never reach the machine's
  // time.
  since_ = host_now;
  pausing_ = false;
  return true;
}

double PauseClock::machine_time(double host_now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return machine_time_locked(host_now);
}

void PauseClock::set_pace(double host_now, double pace) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Time so far is settled at the old pace first; otherwise the new one would also stretch or
  // shrink the seconds already run.
  machine_at_since_ = machine_time_locked(host_now);
  if (!pausing_) since_ = host_now;
  pace_ = pace;
}

double PauseClock::pace() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pace_;
}

double PauseClock::host_seconds_until(double t, double host_now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return (t - machine_time_locked(host_now)) / pace_;
}

}  // namespace wumple
