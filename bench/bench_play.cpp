// Benchmark of one frame of play: the band, the edge holds, the clock, the
// pellet, the frame, the worm, the ground probe and the key read, on a
// board of the last level with the worm standing on grass. It runs on the
// headless host, which charges the drawing cost and the pace of the key
// poll in virtual time, so the figure is the work itself.
#include <benchmark/benchmark.h>

#include "host/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "play/play.h"
#include "level/game_state.h"

namespace wumple {
namespace {

void BM_PlayFrame(benchmark::State& state) {
  HeadlessHost host;
  Machine m;
  init_machine(m, host, kNoon);
  select_screen(m, ScreenMode::play);
  GameState g;
  fill_box(m, 15, 15, 305, 185, 2);
  g.level_index = 15;
  g.worm_x = 150, g.worm_y = 145, g.facing = 1;
  g.pellet_x = 250, g.pellet_y = 60;
  start_level_clock(m, g);
  for (auto _ : state) {
    benchmark::DoNotOptimize(play_frame(m, g));
  }
}
BENCHMARK(BM_PlayFrame);

}  // namespace
}  // namespace wumple
