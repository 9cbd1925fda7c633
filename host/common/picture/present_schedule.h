// When a changed screen goes to the display: on the display's refresh grid,
// ticks at whole multiples of the refresh period on the host clock. A
// changed screen is shown at the first tick at or after it is ready; a
// screen ready a little after a tick is shown at once as that tick's
// picture, rather than a whole period later (up to a quarter of a period
// while screens keep arriving that late, up to a millisecond after a screen
// that was waited for), so a run of frames ready close to a tick keeps to
// one side of it instead of alternating between two ticks. Never two
// presents for one tick. Plain logic over times: the host draws and
// presents, this says when.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

namespace wumple {

// The refresh rate taken when the display does not tell its own.
inline constexpr double kDefaultRefreshHz = 60;

// The refresh rate asked for by `text` (WUMPLE_REFRESH_HZ): a number of
// hertz from 1 to 1000, else 0 (the display's own).
double refresh_override(const char* text);

// The refresh rate to time presents to: the one asked for when there is one
// (> 0), else the display's own when it tells one (> 0), else 60 Hz.
double refresh_rate(double asked, double display);

class PresentSchedule {
 public:
  // How late after a tick a screen may still be that tick's picture: a
  // fraction of the period while screens keep coming that late, and at most
  // this long after a screen that was waited for.
  static constexpr double kLateFraction = 0.25;
  static constexpr double kLateAfterWaiting = 0.001;
  // How far after a tick a moment still counts as on it.
  static constexpr double kOnTick = 0.0002;

  // Times presents to `hz`; ticks are counted anew when the rate changes.
  void set_refresh_rate(double hz);
  double refresh_rate() const { return hz_; }

  // The shown screen changed at `now`: unless a present is pending already,
  // one is due at the first tick at or after `now`, or at once as the last
  // tick's picture when `now` is only a little late for it.
  void screen_changed(double now);
  // When the pending present is due; infinity when none is.
  double next_due() const;

  // A moment of the game's, `at`, put off to the refresh tick after it when
  // that tick comes no more than `longest` later, so that the frame it
  // starts is drawn just after the tick and goes out at once as that
  // tick's picture; a moment on a tick, or a little after one, is left as
  // it is.
  double on_tick(double at, double longest) const;

  // The tick of the pending present if it is due at `now`; it is then
  // taken as made, and nothing is pending.
  std::optional<long long> take_due(double now);
  // A present made at once at `now`, whatever is pending (the window holds
  // no picture until it is presented): the tick `now` falls in, taken as
  // made; nothing is pending.
  long long present_at_once(double now);

 private:
  double hz_ = kDefaultRefreshHz;
  double period_ = 1.0 / kDefaultRefreshHz;
  bool pending_ = false;
  double due_ = 0;
  long long tick_ = 0;             // the pending present's tick
  long long presented_tick_ = -1;  // the last tick presented on this grid
  double late_allowance_ = 0;
};

// The present log (WUMPLE_PRESENT_LOG=FILE), for measuring the presents:
// a header, where the host clock starts on the system's monotonic clock,
// each refresh rate as it is taken, then one line per present:
// <host s> <tick> <screen> <version> <rows> <machine s> <picture>, where
// the picture is a hash of the shown screen (its pixels and palette), so
// that two runs can be told to have shown the same frame; and
// "# live <host s> <machine s>" where the player takes over from a replay.
// Each line goes out whole as it is written: a killed program loses none.
class PresentLog {
 public:
  PresentLog() = default;
  PresentLog(const PresentLog&) = delete;
  PresentLog& operator=(const PresentLog&) = delete;
  ~PresentLog();

  // Starts a log in `path` at host time `now`; false (and no log) when
  // it cannot be written.
  bool open(const char* path, double now);
  // The refresh rate presents are timed to, logged when it changes.
  void refresh_rate(double hz);
  // A present at host time `at` of refresh tick `tick`: the screen shown
  // ("text" or "play"), the machine's screen version, the window rows sent,
  // the machine's clock and the shown screen's hash.
  void present(double at, long long tick, const char* screen, std::uint64_t version, int rows, double machine,
               std::uint64_t picture);
  // The player takes over from a replay at host time `at`, the machine's
  // clock at `machine`: the presents before were the replay's.
  void live(double at, double machine);
  // Whether there is a log (the hash of a present need only be made then).
  bool on() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  double logged_hz_ = 0;
};

}  // namespace wumple
