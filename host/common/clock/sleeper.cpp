// Sleeping on time, and the quit signals: see sleeper.h.
#include "host/common/clock/sleeper.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace wumple {

void Sleeper::nap_until(double until) {
  const double left = until - clock_();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

void Sleeper::sleep_until(double until) {
  const double aim = until - wake_up_time_;
  const double before = clock_();
  if (aim > before) {
    std::this_thread::sleep_for(std::chrono::duration<double>(aim - before));
    // The estimate moves a step towards how late this sleep woke.
    const double late = clock_() - aim;
    wake_up_time_ = std::clamp(wake_up_time_ + (late > wake_up_time_ ? kWakeUpStep : -kWakeUpStep), 0.0,
                               kLongestWakeUp);
  }
  while (clock_() < until) std::this_thread::yield();
}

namespace {

// Set by SIGINT or SIGTERM.
volatile std::sig_atomic_t quit_signal = 0;

void on_quit_signal(int) { quit_signal = 1; }

}  // namespace

QuitSignals::QuitSignals() {
  quit_signal = 0;
  previous_sigint_ = std::signal(SIGINT, on_quit_signal);
  previous_sigterm_ = std::signal(SIGTERM, on_quit_signal);
}

QuitSignals::~QuitSignals() { restore(); }

bool QuitSignals::raised() { return quit_signal != 0; }

void QuitSignals::restore() {
  if (restored_) return;
  restored_ = true;
  std::signal(SIGINT, previous_sigint_ == SIG_ERR ? SIG_DFL : previous_sigint_);
  std::signal(SIGTERM, previous_sigterm_ == SIG_ERR ? SIG_DFL : previous_sigterm_);
}

}  // namespace wumple
