// Fuzz target: arbitrary bytes as a level file, through the item reader and
// the board builder, on a fresh headless machine. A read past the end of
// the bytes is the game's own failure, not a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/headless/headless_host.h"
#include "level/level.h"
#include "platform/screen.h"
#include "platform/services.h"

using namespace wumple;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One machine for the whole run, put back to its power-on state for
  // every input (copying keeps the screens' storage).
  static HeadlessHost host;
  static const Machine pristine = [] {
    Machine fresh;
    init_machine(fresh, host, kNoon);
    select_screen(fresh, ScreenMode::play);
    return fresh;
  }();
  static Machine m;
  m = pristine;
  GameState g;
  g.tile_step = 10;
  g.tile_slant = 10;
  g.cursor_x = 0;
  g.cursor_y = 20;
  // The level file, read from memory as the open file.
  static char empty = 0;
  m.file = fmemopen(size ? const_cast<std::uint8_t*>(data) : reinterpret_cast<std::uint8_t*>(&empty), size ? size : 1, "rb");
  if (!m.file) return 0;
  m.file_mode = FileMode::reading;
  if (size == 0) std::fgetc(m.file);  // an empty file: nothing left to read
  try {
    build_board(m, g);
  } catch (const PlatformFailure&) {
    // "Input past end of file": the bytes held no end marker.
  }
  close_files(m);
  return 0;
}
