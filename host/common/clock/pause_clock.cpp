// The machine's clock less the time spent paused.
#include "host/common/clock/pause_clock.h"

namespace wumple {

bool PauseClock::pause(double host_now) {
  if (pausing_) return false;
  paused_at_ = host_now;
  pausing_ = true;
  return true;
}

bool PauseClock::resume(double host_now) {
  if (!pausing_) return false;
  paused_total_ = paused_total_ + (host_now - paused_at_);
  pausing_ = false;
  return true;
}

double PauseClock::machine_time(double host_now) const {
  return (pausing_ ? paused_at_.load() : host_now) - paused_total_.load();
}

}  // namespace wumple
