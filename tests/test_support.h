// Shared fixture for the tests: a fresh machine on the headless host, with
// a GameState, and small helpers to read the screen.
#pragma once

#include <string>

#include "host/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "shell/game_state.h"

namespace wumple {

struct TestMachine {
  HeadlessHost host;
  Machine m;
  GameState g;
  explicit TestMachine(ScreenMode mode = ScreenMode::play) {
    init_machine(m, host, 12 * 3600.0);
    select_screen(m, mode);
  }
  int at(int x, int y) { return read_pixel(m, x, y); }
};

}  // namespace wumple
