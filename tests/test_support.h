// Shared fixtures for the tests: one scratch folder, a fresh machine on the
// headless host with a GameState, the board walk as the level set-up starts
// it, a plain play screen, and the pace of a person's route. Fixture
// boards are written with the level kit's board file (levelkit/board_file.h).
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "host/headless/headless_host.h"
#include "level/game_state.h"
#include "level/level.h"
#include "levelkit/board_file.h"
#include "levelkit/solver.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace wumple {

// The bytes of a file; "" when it cannot be read.
inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh empty folder in the temporary folder, removed with everything in
// it when the test ends (its permissions given back first, for the tests
// that take them away). Made `entered`, it is the current directory while
// it lives: the file services open names in the current directory.
class ScratchDir {
 public:
  enum Where { outside, entered };
  explicit ScratchDir(Where where = outside) {
    std::string pattern = (std::filesystem::temp_directory_path() / "wumple-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    path = pattern;
    if (where == entered) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path);
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(const std::string& name) const { return (path / name).string(); }
  void write(const std::string& name, const std::string& bytes) const { write_file(file(name), bytes); }
  std::string read(const std::string& name) const { return file_bytes(file(name)); }
  // Copies the game's level files in.
  void copy_data() const {
    for (const auto& e : std::filesystem::directory_iterator(WUMPLE_DATA_DIR))
      std::filesystem::copy_file(e.path(), path / e.path().filename(), std::filesystem::copy_options::overwrite_existing);
  }

  std::filesystem::path path;

 private:
  std::filesystem::path previous_;  // the current directory before, when entered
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

// A board walk over the level file `name` of the current directory, as the
// level set-up starts one.
inline void walk_board(Machine& m, GameState& g, const std::string& name) {
  start_board_walk(g);
  open_for_reading(m, name);
  build_board(m, g);
}

// The whole play screen in one colour: kPlainColour for a fixture board
// painted on it, where only what the test paints counts.
inline void fill_screen(Machine& m, int colour) { fill_box(m, 0, 0, 319, 199, colour); }

// Whether every key of a route comes at least kPersonKeyEvery frames after
// the one before, as a person plays.
inline bool person_paced(const Route& r) {
  int last = -kPersonKeyEvery;
  for (std::size_t f = 0; f < r.keys.size(); ++f) {
    if (r.keys[f].empty()) continue;
    if (static_cast<int>(f) - last < kPersonKeyEvery) return false;
    last = static_cast<int>(f);
  }
  return true;
}

}  // namespace wumple
