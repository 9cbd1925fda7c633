// Sleeping to a moment on a host's clock, on time: a thread sleep wakes up
// late by a little, so a short sleep aims that much early (a running
// estimate of how late sleeps wake) and waits out the rest awake. This keeps
// the polls, and with them the game's 30 frames a second, from running late
// by the wake-up time each.
#pragma once

#include <functional>

namespace wumple {

class Sleeper {
 public:
  // `clock` reads the host's clock in seconds.
  explicit Sleeper(std::function<double()> clock) : clock_(std::move(clock)) {}

  // Sleeps until host time `until`: asleep to a wake-up time early, then
  // yielding until the moment.
  void sleep_until(double until);
  // Sleeps until host time `until` and wakes when the system wakes it, a
  // little late: for a moment that need not be met to the microsecond.
  void nap_until(double until);

  // How late a sleep is taken to wake, in seconds.
  double wake_up_time() const { return wake_up_time_; }

  // The first estimate, the step it moves by after each sleep, and its
  // ceiling.
  static constexpr double kWakeUpGuess = 50e-6;
  static constexpr double kWakeUpStep = 2e-6;
  static constexpr double kLongestWakeUp = 300e-6;

 private:
  std::function<double()> clock_;
  double wake_up_time_ = kWakeUpGuess;
};

// SIGINT and SIGTERM end the game as a closed window does: while installed,
// they only raise a flag that the host looks at between events.
class QuitSignals {
 public:
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  // A signal has come since this was made.
  static bool raised();
  // Gives the signals back to whoever had them before.
  void restore();

 private:
  void (*previous_sigint_)(int);
  void (*previous_sigterm_)(int);
  bool restored_ = false;
};

}  // namespace wumple
