// Pacing of the window, on a private Xvfb display, read from the host's
// present log (WUMPLE_PRESENT_LOG): play frames are presented on the
// display's refresh grid, two refreshes each at 60 Hz, while the game keeps
// 30 frames a second whatever the refresh rate; the board is shown growing
// at every refresh; a key pressed in play is read by the next poll and its
// frame shown at the next refresh after it. Behind the recorder, as the
// player's window is, a frame is one wake-up and goes out on its tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "level/level.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "play/play.h"
#include "level/game_state.h"
#include "test_support.h"
#include "window_support.h"

#ifdef WUMPLE_WINDOWED_HOST
#include <sys/resource.h>

#include "host/common/runs/recorder.h"
#include "host/sdl/sdl_host.h"
#endif

namespace wumple {
namespace {

#ifdef WUMPLE_WINDOWED_HOST

// How late after its refresh tick a present went out, in seconds.
double lateness(const LoggedPresent& p, double period) { return p.at - static_cast<double>(p.tick) * period; }

// The refreshes from each present to the next: how many times each count
// occurs.
std::map<long long, int> refreshes_between(const std::vector<LoggedPresent>& presents) {
  std::map<long long, int> counts;
  for (std::size_t i = 1; i < presents.size(); ++i) ++counts[presents[i].tick - presents[i - 1].tick];
  return counts;
}

std::string describe(const std::map<long long, int>& counts) {
  std::string text;
  for (auto [gap, n] : counts) text += std::to_string(gap) + " refreshes x" + std::to_string(n) + "  ";
  return text;
}

// A private X server for the tests of this file; each test runs the host
// with its present log in a scratch folder.
class PacingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!on_path("Xvfb")) return;
    server_ = new PrivateDisplay(1280, 1024, false);
    display_ = server_->name();
  }

  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    log_path_ = (scratch_.path / "presents.log").string();
    ::setenv("WUMPLE_PRESENT_LOG", log_path_.c_str(), 1);
  }

  void TearDown() override {
    ::unsetenv("WUMPLE_PRESENT_LOG");
    ::unsetenv("WUMPLE_REFRESH_HZ");
  }

  // The play screen of the last level with the worm on grass, as a frame
  // of play draws it.
  static void set_up_play(Machine& m, GameState& g) {
    select_screen(m, ScreenMode::play);
    fill_box(m, 15, 15, 305, 185, 2);
    g.level_index = 15;
    g.worm_x = 150, g.worm_y = 145, g.facing = 1;
    g.pellet_x = 250, g.pellet_y = 60;
    start_level_clock(m, g);
  }

  ScratchDir scratch_{ScratchDir::entered};
  std::string log_path_;
  static inline PrivateDisplay* server_ = nullptr;
  static inline std::string display_;
};

// The refresh rates the window is timed to, and the refreshes from one play
// frame to the next at each: 30 frames a second on that grid.
struct Rate {
  int hz;
  long long fewest, most;
};
constexpr Rate kRates[] = {{60, 2, 2}, {75, 2, 3}, {144, 4, 5}};

// Most gaps between presents are the rate's own, save a rare slip
// when the game's frames have drifted a whole period against the grid (or a
// loaded machine has stalled one).
void expect_rate_gaps(const std::vector<LoggedPresent>& shown, const Rate& rate) {
  const std::map<long long, int> gaps = refreshes_between(shown);
  int expected = 0;
  for (auto [gap, n] : gaps) expected += gap >= rate.fewest && gap <= rate.most ? n : 0;
  EXPECT_GE(expected, static_cast<int>(shown.size() - 1) * 9 / 10) << describe(gaps);
}

TEST_F(PacingTest, PlayFramesKeepToTheRefreshGridAndThirtyASecondAtAnyRate) {
  for (const Rate& c : kRates) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz");
    ::setenv("WUMPLE_REFRESH_HZ", std::to_string(c.hz).c_str(), 1);
    constexpr int kSettle = 15, kFrames = 90;
    std::vector<double> polls;
    {
      SdlHost host;
      Machine m;
      init_machine(m, host, kNoon);
      GameState g;
      set_up_play(m, g);
      for (int frame = 0; frame < kSettle + kFrames; ++frame) {
        play_frame(m, g);
        polls.push_back(m.last_poll);
      }
    }
    const PresentLogRead log = read_present_log(log_path_);
    ASSERT_EQ(log.refresh_hz, c.hz);

    // The game's pace does not follow the display: 30 frames a second
    // (the median frame, which a stall of a loaded machine leaves alone).
    std::vector<double> frame_times;
    for (int k = kSettle + 1; k < kSettle + kFrames; ++k) frame_times.push_back(polls[k] - polls[k - 1]);
    std::sort(frame_times.begin(), frame_times.end());
    const double median_frame = frame_times[frame_times.size() / 2];
    EXPECT_NEAR(1.0 / median_frame, 30.0, 0.5);
    const double frame_rate = (kFrames - 1) / (polls.back() - polls[kSettle]);

    // Every frame is presented, once.
    const std::vector<LoggedPresent> shown = log.play_between(polls[kSettle], polls.back());
    EXPECT_NEAR(static_cast<double>(shown.size()), kFrames - 1, 2.0);

    // Each present goes out at its refresh tick, or a little after it as
    // that tick's picture (a quarter of a period at most), never before.
    const double period = log.period();
    int on_grid = 0;
    for (const LoggedPresent& p : shown) {
      EXPECT_GE(lateness(p, period), -1e-6) << "present at " << p.at << " before its tick " << p.tick;
      on_grid += lateness(p, period) <= period / 4 + 0.0005;
    }
    EXPECT_GE(on_grid, static_cast<int>(shown.size()) * 9 / 10) << "of " << shown.size() << " presents";

    // That tick is the first one after the frame was drawn (or the one
    // just before, when the frame was only a little late for it).
    int next_tick = 0;
    for (int k = kSettle; k + 1 < kSettle + kFrames; ++k) {
      const auto p = std::find_if(shown.begin(), shown.end(), [&](const LoggedPresent& q) { return q.at >= polls[k]; });
      if (p == shown.end()) continue;
      const double tick_time = static_cast<double>(p->tick) * period;
      next_tick += tick_time >= polls[k] - period / 4 - 0.0005 && tick_time <= polls[k] + period + 0.001;
    }
    EXPECT_GE(next_tick, (kFrames - 1) * 9 / 10);

    // And frames are that many refreshes apart.
    expect_rate_gaps(shown, c);
    std::printf("%d Hz: %.2f frames a second (median frame %.2f ms); %zu presents, %d within a quarter period of "
                "their tick, %d at the first tick after their frame; %s\n",
                c.hz, frame_rate, median_frame * 1000, shown.size(), on_grid, next_tick,
                describe(refreshes_between(shown)).c_str());
  }
}

// Voluntary context switches of this thread so far: its sleeps, and its
// waits for the X server.
long wake_ups() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST_F(PacingTest, BehindTheRecorderAFrameIsOneWakeUpAndGoesOutOnItsTick) {
  // The player's window: the recorder keeps the machine's clock, and the
  // window puts the game's moments off to the next refresh tick.
  for (const Rate& c : kRates) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz");
    ::setenv("WUMPLE_REFRESH_HZ", std::to_string(c.hz).c_str(), 1);
    // Settling takes over a second: the audio device, open from the
    // start, closes after a second of quiet.
    constexpr int kSettle = 45, kFrames = 90;
    std::vector<double> polls;
    long woke = 0;
    double from = 0, to = 0;
    {
      SdlHostOptions options;
      options.frugal = true;
      options.moments_on_ticks = true;
      SdlHost host(options);
      Recorder recorder(host, kNoon);
      Machine m;
      init_machine(m, recorder, kNoon);
      recorder.begin(m);
      GameState g;
      set_up_play(m, g);
      for (int frame = 0; frame < kSettle + kFrames; ++frame) {
        if (frame == kSettle) {
          woke = wake_ups();
          from = host.now();
        }
        play_frame(m, g);
        polls.push_back(m.last_poll);
      }
      woke = wake_ups() - woke;
      to = host.now();
    }
    // The game's pace is exactly its own.
    for (int k = kSettle + 1; k < kSettle + kFrames; ++k) EXPECT_NEAR(polls[k] - polls[k - 1], kPollInterval, 1e-9);

    // Every frame goes out at once, within a millisecond of its tick, and
    // the frames keep the grid's spacing for 30 a second.
    const PresentLogRead log = read_present_log(log_path_);
    ASSERT_EQ(log.refresh_hz, c.hz);
    const std::vector<LoggedPresent> shown = log.play_between(from, to);
    EXPECT_NEAR(static_cast<double>(shown.size()), kFrames, 2.0);
    int at_once = 0;
    for (const LoggedPresent& p : shown) {
      EXPECT_GE(lateness(p, log.period()), -1e-6) << "present at " << p.at << " before its tick " << p.tick;
      at_once += lateness(p, log.period()) <= 0.001;
    }
    EXPECT_GE(at_once, static_cast<int>(shown.size()) * 9 / 10) << "of " << shown.size() << " presents";
    expect_rate_gaps(shown, c);

    // One wake-up a frame, not one for the frame and one for its present
    // (the frames draw the same pixels again, so the X server is not
    // waited for).
    EXPECT_LE(woke, kFrames * 13 / 10) << "in " << kFrames << " frames";
    std::printf("%d Hz: %zu presents, %d within 1 ms of their tick; %ld wake-ups in %d frames; %s\n", c.hz,
                shown.size(), at_once, woke, kFrames, describe(refreshes_between(shown)).c_str());
  }
}

TEST_F(PacingTest, TheBoardIsShownGrowingAtEveryRefresh) {
  ::setenv("WUMPLE_REFRESH_HZ", "60", 1);
  // A board of 640 tiles, 20 rows of 32.
  scratch_.write("board.iso", BoardFile::filled(639, "2").level_text());
  double start = 0, end = 0;
  std::uint64_t drawing_calls = 0;
  {
    SdlHost host;
    Machine m;
    init_machine(m, host, kNoon);
    GameState g;
    select_screen(m, ScreenMode::play);
    start_board_walk(g);
    open_for_reading(m, "board.iso");
    wait_until(m, machine_now(m) + 0.1);
    start = machine_now(m);
    const std::uint64_t before = m.screen_version;
    build_board(m, g);
    wait_until(m, machine_now(m));
    end = machine_now(m);
    drawing_calls = m.screen_version - before;
  }
  // The build takes the drawing's cost in time, about a second.
  const double cost = static_cast<double>(drawing_calls) * kDrawCost;
  EXPECT_GT(cost, 0.8);
  EXPECT_GE(end - start, cost - 0.01);
  EXPECT_LE(end - start, cost * 1.15);

  // It is presented at every refresh while it grows.
  const PresentLogRead log = read_present_log(log_path_);
  const std::vector<LoggedPresent> shown = log.play_between(start, end);
  EXPECT_NEAR(static_cast<double>(shown.size()), (end - start) * 60, (end - start) * 60 * 0.1);
  const std::map<long long, int> gaps = refreshes_between(shown);
  const int every_refresh = gaps.count(1) ? gaps.at(1) : 0;
  EXPECT_GE(every_refresh, static_cast<int>(shown.size() - 1) * 9 / 10) << describe(gaps);
  std::printf("board: %llu drawing calls in %.3f s (their cost %.3f s); %zu presents; %s\n",
              static_cast<unsigned long long>(drawing_calls), end - start, cost, shown.size(), describe(gaps).c_str());
}

TEST_F(PacingTest, AKeyInPlayIsReadAtTheNextPollAndShownAtTheNextRefresh) {
  if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  ::setenv("WUMPLE_REFRESH_HZ", "60", 1);
  double sent = 0, read = 0;
  {
    SdlHost host;
    Machine m;
    init_machine(m, host, kNoon);
    select_screen(m, ScreenMode::play);
    wait_until(m, machine_now(m) + 0.2);
    // With no window manager the keyboard follows the pointer.
    ASSERT_EQ(std::system("xdotool mousemove 640 512 >/dev/null 2>&1"), 0);
    std::thread presser;
    for (int frame = 0; frame < 60 && read == 0; ++frame) {
      // A frame: something drawn, then the key read.
      fill_box(m, frame, 0, frame, 10, 15);
      if (frame == 10) {
        presser = std::thread([&] {
          if (std::system("xdotool key x >/dev/null 2>&1") == 0) sent = host.now();
        });
      }
      if (poll_key(m) == "x") read = m.last_poll;
    }
    presser.join();
    // The frame the key acts on.
    fill_box(m, 100, 100, 120, 120, 4);
    wait_until(m, machine_now(m) + 0.1);
  }
  ASSERT_GT(sent, 0) << "xdotool failed";
  ASSERT_GT(read, 0) << "the key was not read";
  // xdotool ends once the server has the key; the poll after that reads it.
  EXPECT_LE(read - sent, kPollInterval + 0.01);

  // The frame drawn after it goes out at the first refresh after it is
  // ready (a little later as that refresh's picture).
  const PresentLogRead log = read_present_log(log_path_);
  const std::vector<LoggedPresent> after = log.play_between(read, read + 1.0);
  ASSERT_FALSE(after.empty());
  EXPECT_LE(after.front().at - read, log.period() * 1.25 + 0.003);
  std::printf("key read %.1f ms after xdotool ended; its frame presented %.1f ms after that poll\n",
              (read - sent) * 1000, (after.front().at - read) * 1000);
}

#else

TEST(PacingTest, WindowedHostIsBuilt) { GTEST_SKIP() << "the tests are built without the windowed host"; }

#endif

}  // namespace
}  // namespace wumple
