// Fuzz target: arbitrary bytes as a level file, through the item reader and
// the board builder, on a copy of one fresh headless machine. A read past
// the end of the bytes is the game's own failure, not a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/headless/headless_host.h"
#include "level/level.h"
#include "levelkit/board_file.h"
#include "platform/screen.h"
#include "platform/services.h"

using namespace wumple;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The machine at its power-on state on the play screen, copied afresh
  // for every input into one machine (its screens' storage kept).
  static HeadlessHost host;
  static const Machine pristine = [] {
    Machine fresh;
    init_machine(fresh, host, kNoon);
    select_screen(fresh, ScreenMode::play);
    return fresh;
  }();
  static Machine m;
  copy_machine(m, pristine, host);
  GameState g;
  start_board_walk(g);
  open_bytes_for_reading(m, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    build_board(m, g);
  } catch (const PlatformFailure&) {
    // "Input past end of file": the bytes held no end marker.
  }
  close_files(m);
  return 0;
}
