// wumple: the game in a window. Opens the windowed host, starts the machine
// at the time of day of the system clock and runs the game in the current
// directory until it ends, the window closes or a failure is shown.
#include <cstdio>
#include <ctime>
#include <exception>

#include "host/sdl/sdl_host.h"
#include "platform/machine.h"
#include "shell/game.h"
#include "level/game_state.h"

namespace {

// The local time of day, in seconds since midnight, to the hundredth.
double local_time_of_day() {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  const double hundredths = static_cast<double>(now.tv_nsec / 10000000);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

}  // namespace

int main() {
  using namespace wumple;
  try {
    SdlHost host;
    Machine m;
    init_machine(m, host, local_time_of_day());
    GameState g;
    try {
      run_game(m, g);
      return 0;
    } catch (const QuitRequest& quit) {
      return quit.status;
    } catch (const PlatformFailure& failure) {
      report_failure(m, failure.what());
      try {
        host.failure_wait(m);
      } catch (const QuitRequest&) {
      }
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wumple: %s\n", e.what());
    return 1;
  }
}
