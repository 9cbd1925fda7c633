// The refresh grid's present scheduling, and the present log.
#include "host/common/picture/present_schedule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace wumple {

// Times on the host clock are turned into numbered refresh ticks, and what was presented is
// written to a log. A change sets one pending present with its tick and due time; take_due hands
// that tick out once and remembers it, which keeps the next change off the same tick. The refresh
// rate has to be positive, because the period is its inverse.
double refresh_override(const char* text) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const double hz = std::strtod(text, &end);
  return end && *end == '\0' && hz >= 1 && hz <= 1000 ? hz : 0;
}

double refresh_rate(double asked, double display) {
  if (asked > 0) return asked;
  return display > 0 ? display : kDefaultRefreshHz;
}

void PresentSchedule::set_refresh_rate(double hz) {
  // Tick numbers counted with the old period mean nothing on the new grid.
  if (hz != hz_) presented_tick_ = -1;
  hz_ = hz;
  period_ = 1.0 / hz;
}

void PresentSchedule::screen_changed(double now) {
  if (pending_) return;
  const double p = period_;
  const auto before = static_cast<long long>(std::floor(now / p));
  const double late = now - static_cast<double>(before) * p;
  // At 60 Hz a screen ready at 1.003 s is 3 ms after tick 60. With the quarter-period allowance of
  // about 4.2 ms it goes out at once as tick 60; with the 1 ms allowance it waits for tick 61.
  if (before > presented_tick_ && late <= late_allowance_) {
    tick_ = before;
    due_ = now;
    late_allowance_ = kLateFraction * p;
  } else {
    // The second bound holds even when rounding puts `now` just before a tick already presented.
    tick_ = std::max(before + 1, presented_tick_ + 1);
    due_ = static_cast<double>(tick_) * p;
    late_allowance_ = std::min(kLateAfterWaiting, kLateFraction * p);
  }
  pending_ = true;
}

double PresentSchedule::next_due() const { return pending_ ? due_ : HUGE_VAL; }

double PresentSchedule::on_tick(double at, double longest) const {
  const double before = std::floor(at / period_) * period_;
  if (at - before <= kOnTick) return at;
  const double next = before + period_;
  // At 60 Hz a moment at 1.010 s moves to 1.0167 s if `longest` is 8 ms, and stays if it is 5 ms.
  return next - at <= longest ? next : at;
}

std::optional<long long> PresentSchedule::take_due(double now) {
  if (!pending_ || now < due_) return std::nullopt;
  pending_ = false;
  presented_tick_ = tick_;
  return tick_;
}

long long PresentSchedule::present_at_once(double now) {
  tick_ = static_cast<long long>(std::floor(now / period_));
  pending_ = false;
  // A later change within this tick then waits for the next one.
  presented_tick_ = tick_;
  return tick_;
}

PresentLog::~PresentLog() {
  if (file_) std::fclose(file_);
}

bool PresentLog::open(const char* path, double now) {
  file_ = std::fopen(path, "w");
  if (!file_) return false;
  std::setvbuf(file_, nullptr, _IOLBF, 0);
  // Where the host clock starts on the system's monotonic clock, so that a
  // measurement can place its own moments among the presents.
  const double monotonic = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  std::fprintf(file_, "# wumple presents: <host s> <tick> <screen> <version> <rows> <machine s> <picture>\n");
  // Adding this offset to a host time gives the monotonic time.
  std::fprintf(file_, "# clock 0 at monotonic %.6f\n", monotonic - now);
  return true;
}

void PresentLog::refresh_rate(double hz) {
  if (file_ && hz != logged_hz_) std::fprintf(file_, "# refresh %g Hz\n", hz);
  logged_hz_ = hz;
}

void PresentLog::present(double at, long long tick, const char* screen, std::uint64_t version, int rows,
                         double machine, std::uint64_t picture) {
  if (file_) {
    std::fprintf(file_, "%.6f %lld %s %llu %d %.6f %016llx\n", at, tick, screen, static_cast<unsigned long long>(version),
                 rows, machine, static_cast<unsigned long long>(picture));
  }
}

void PresentLog::live(double at, double machine) {
  if (file_) std::fprintf(file_, "# live %.6f %.6f\n", at, machine);
}

}  // namespace wumple
