// Benchmarks of the board: building a whole board of 640 tiles from its
// level file (the frame drawn before every tile), the frame alone beside a
// memset of as many pixels, and one tile. They run on the headless host,
// which charges the drawing cost in virtual time, so the figures are the
// work itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "level/level.h"
#include "levelkit/board_file.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "level/game_state.h"

namespace wumple {
namespace {

struct BenchMachine {
  HeadlessHost host;
  Machine m;
  GameState g;
  BenchMachine() {
    init_machine(m, host, kNoon);
    select_screen(m, ScreenMode::play);
    start_board_walk(g);
  }
};

// Runs in a fresh directory of its own, since the file services open names
// in the current directory.
struct ScratchDirectory {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path dir;
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wumple-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    std::filesystem::current_path(dir);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
};

// A board of 639 tiles of every terrain and the end marker, 20 rows of 32.
void write_board(const std::string& name) {
  const char* codes[] = {"2", "6", "7", "1", "2", "4", "6", "0", "2", "7", "2"};
  BoardFile board;
  for (int n = 1; n < 640; ++n) board.items.push_back(codes[n % (sizeof codes / sizeof codes[0])]);
  std::ofstream(name, std::ios::binary) << board.level_text();
}

void BM_BuildBoard640(benchmark::State& state) {
  ScratchDirectory scratch;
  write_board("bench.iso");
  BenchMachine b;
  for (auto _ : state) {
    state.PauseTiming();
    clear_screen(b.m);
    start_board_walk(b.g);
    open_for_reading(b.m, "bench.iso");
    state.ResumeTiming();
    build_board(b.m, b.g);
    benchmark::DoNotOptimize(b.m.play_screen.pixels.data());
  }
  state.counters["tiles"] = 640;
}
BENCHMARK(BM_BuildBoard640)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state) {
  BenchMachine b;
  for (auto _ : state) {
    draw_frame(b.m);
    benchmark::DoNotOptimize(b.m.play_screen.pixels.data());
  }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

// The frame's pixel count, found by drawing it on a blank screen.
std::size_t frame_pixel_count() {
  BenchMachine b;
  draw_frame(b.m);
  std::size_t count = 0;
  for (std::uint8_t p : b.m.play_screen.pixels) count += p != 0;
  return count;
}

void BM_FrameMemset(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(frame_pixel_count());
  int colour = 0;
  for (auto _ : state) {
    std::memset(pixels.data(), colour++ & 15, pixels.size());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(pixels.size());
}
BENCHMARK(BM_FrameMemset)->Unit(benchmark::kMicrosecond);

// One grass tile, then one water tile at the same place, so that every call
// outlines, fills, shades and decorates.
void BM_PaintTile(benchmark::State& state) {
  BenchMachine b;
  bool grass = true;
  for (auto _ : state) {
    paint_tile(b.m, b.g, 150, 100, grass ? 2.0f : 1.0f);
    grass = !grass;
    benchmark::DoNotOptimize(b.m.play_screen.pixels.data());
  }
}
BENCHMARK(BM_PaintTile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wumple
