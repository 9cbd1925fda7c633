// Shared fixture for the tests: a fresh machine on the headless host, with
// a GameState, and small helpers to read the screen.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "level/game_state.h"

namespace wumple {

// A fresh empty folder that is the current directory while it lives: the
// file services open names in the current directory.
struct ScratchFolder {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path path;
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wumple-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    path = pattern;
    std::filesystem::current_path(path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    std::filesystem::remove_all(path, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

struct TestMachine {
  HeadlessHost host;
  Machine m;
  GameState g;
  explicit TestMachine(ScreenMode mode = ScreenMode::play) {
    init_machine(m, host, kNoon);
    select_screen(m, mode);
  }
  int at(int x, int y) { return read_pixel(m, x, y); }
};

}  // namespace wumple
