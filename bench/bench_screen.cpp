// Benchmarks of the drawing operations: a flood fill of the whole play
// screen beside a memset of as many pixels, and drawing far off screen
// beside drawing on it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "host/headless/headless_host.h"
#include "platform/screen.h"

namespace wumple {
namespace {

struct ScreenBench {
  HeadlessHost host;
  Machine m;
  ScreenBench() {
    init_machine(m, host, kNoon);
    select_screen(m, ScreenMode::play);
  }
};

void BM_FloodFillScreen(benchmark::State& state) {
  ScreenBench b;
  int colour = 1;
  for (auto _ : state) {
    flood_fill(b.m, 160, 100, colour);
    colour = colour == 1 ? 2 : 1;
    benchmark::DoNotOptimize(b.m.play_screen.pixels.data());
  }
  state.counters["pixels"] = 320 * 200;
}
BENCHMARK(BM_FloodFillScreen)->Unit(benchmark::kMicrosecond);

void BM_FloodFillScreenMemset(benchmark::State& state) {
  ScreenBench b;
  int colour = 1;
  for (auto _ : state) {
    std::memset(b.m.play_screen.pixels.data(), colour, b.m.play_screen.pixels.size());
    colour = colour == 1 ? 2 : 1;
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = 320 * 200;
}
BENCHMARK(BM_FloodFillScreenMemset)->Unit(benchmark::kMicrosecond);

// The pellet: a small disc outlined and filled, as every frame of play
// draws it.
void BM_FloodFillPellet(benchmark::State& state) {
  ScreenBench b;
  int colour = 1;
  for (auto _ : state) {
    draw_circle(b.m, 160, 100, 3, colour);
    flood_fill(b.m, 160, 100, colour);
    colour = colour == 1 ? 2 : 1;
    benchmark::DoNotOptimize(b.m.play_screen.pixels.data());
  }
}
BENCHMARK(BM_FloodFillPellet);

// The worm erased and drawn thousands of pixels away, and on screen.
void worm_shapes(Machine& m, double x, double y) {
  draw_circle(m, x, y, 3, 11);
  flood_fill(m, x, y, 11);
  draw_line(m, x - 10, y - 10, x + 10, y + 10, 6);
  draw_box(m, x - 5, y - 5, x + 5, y + 5, 7);
}

void BM_DrawOnScreen(benchmark::State& state) {
  ScreenBench b;
  for (auto _ : state) worm_shapes(b.m, 160, 100);
}
BENCHMARK(BM_DrawOnScreen);

void BM_DrawFarOffScreen(benchmark::State& state) {
  ScreenBench b;
  for (auto _ : state) worm_shapes(b.m, -5000, 9000);
}
BENCHMARK(BM_DrawFarOffScreen);

}  // namespace
}  // namespace wumple
