// Tests of the two timed things of play: the hazard band of the last three
// levels, counted in frames, and the level clock, which reads the time of
// day and is checked by the white and black pixels of its text cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "play/play.h"
#include "test_support.h"

namespace wumple {
namespace {

// ---------------------------------------------------------------------------
// The hazard band

// One phase of the band counted frame by frame from its first frame: how
// many frames it lasts and in how many of them the band is painted.
struct PhaseCount {
  int frames = 0;
  int painted = 0;
};

PhaseCount count_phase(TestMachine& t) {
  PhaseCount count;
  const float phase = t.g.band_phase;
  const int colour = phase == 0 ? 4 : 2;
  while (t.g.band_phase == phase && count.frames < 1000) {
    plot(t.m, 50, 110, kPlainColour);  // wiped before every frame
    update_hazard_band(t.m, t.g);
    ++count.frames;
    if (t.at(50, 110) == colour) ++count.painted;
  }
  return count;
}

// The pace of the band on each of its levels, in frames a phase.
struct BandPace {
  float level_index;
  int frames, painted;
};
const BandPace kBandPaces[] = {
    {13, 100, 10},
    {14, 34, 4},
    {15, 34, 4},
};

TEST(HazardBand, PhasesLastAFixedNumberOfFramesAndAlternate) {
  for (const BandPace& pace : kBandPaces) {
    SCOPED_TRACE(testing::Message() << "level index " << pace.level_index);
    TestMachine t;
    t.g.level_index = pace.level_index;
    const float phases[] = {0, 1, 0, 1};  // red, green, red, green
    for (float phase : phases) {
      ASSERT_EQ(t.g.band_phase, phase);
      const PhaseCount count = count_phase(t);
      EXPECT_EQ(count.frames, pace.frames);
      EXPECT_EQ(count.painted, pace.painted);
      EXPECT_EQ(t.g.band_timer, 0.0f);
    }
  }
}

// The rectangle of each phase on a plain screen: its colour, inclusive
// corners.
struct BandRect {
  float phase;
  int colour;
  int x1, y1, x2, y2;
};
const BandRect kBandRects[] = {
    {0, 4, 15, 100, 315, 120},  // red
    {1, 2, 15, 100, 305, 120},  // green
};

TEST(HazardBand, EachPhasePaintsItsRectangle) {
  for (const BandRect& r : kBandRects) {
    SCOPED_TRACE(testing::Message() << "phase " << r.phase);
    TestMachine t;
    fill_screen(t.m, kPlainColour);
    t.g.level_index = 13, t.g.band_phase = r.phase;
    update_hazard_band(t.m, t.g);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
        if (t.at(x, y) != (inside ? r.colour : kPlainColour)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(HazardBand, TimerGoesOnFromLevel13IntoLevel14AtTheNewPace) {
  TestMachine t;
  t.g.level_index = 13;
  for (int frame = 0; frame < 50; ++frame) update_hazard_band(t.m, t.g);
  EXPECT_NEAR(t.g.band_timer, 5.0f, 1e-5);
  t.g.level_index = 14;
  // (10 - 5) / 0.3 frames, rounded up, to the green phase; not painted on
  // the way, since the timer is past 1.
  fill_screen(t.m, kPlainColour);
  int frames = 0;
  while (t.g.band_phase == 0 && frames < 1000) {
    update_hazard_band(t.m, t.g);
    ++frames;
  }
  EXPECT_EQ(frames, 17);
  EXPECT_EQ(t.at(50, 110), kPlainColour);
}

TEST(HazardBand, LevelsBelow13LeaveItAlone) {
  TestMachine t;
  fill_screen(t.m, kPlainColour);
  t.g.level_index = 12, t.g.band_timer = 0.5f, t.g.band_phase = 1;
  update_hazard_band(t.m, t.g);
  EXPECT_EQ(t.g.band_timer, 0.5f);
  EXPECT_EQ(t.g.band_phase, 1.0f);
  EXPECT_EQ(t.at(50, 110), kPlainColour);
}

// A worm in the strip on a level with the band, on grass: what the first
// frame of play does to it in each phase.
struct BandUnderWorm {
  float phase, timer;
  Outcome outcome;
};
const BandUnderWorm kBandUnderWorm[] = {
    {0, 0, Outcome::worm_died},  // red painted first in the frame: dies at once
    {1, 0, Outcome::none},       // green: safe
    {0, 5, Outcome::none},       // mid-phase: the band is not painted again
};

TEST(HazardBand, BandIsPaintedBeforeTheProbeReadsAndSurvivesTheAttempt) {
  for (const BandUnderWorm& c : kBandUnderWorm) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " timer " << c.timer);
    TestMachine t;
    fill_box(t.m, 15, 15, 305, 185, 2);
    t.g.level_index = 13, t.g.band_phase = c.phase, t.g.band_timer = c.timer;
    t.g.worm_x = 100, t.g.worm_y = 115, t.g.facing = 1;
    t.g.pellet_x = 200, t.g.pellet_y = 60;
    EXPECT_EQ(play_frame(t.m, t.g), c.outcome);
    // The band goes on from where it was, death or not.
    EXPECT_EQ(t.g.band_phase, c.phase);
    EXPECT_EQ(t.g.band_timer, c.timer + 0.1f);
  }
}

// ---------------------------------------------------------------------------
// The level clock

// The clock's eight text cells (row 3, columns 30 to 37: pixel rows 16 to
// 23, columns 232 to 295) as '#' white, '.' black, '?' anything else.
std::string clock_cells(Machine& m) {
  std::string cells;
  for (int y = 16; y <= 23; ++y) {
    for (int x = 232; x <= 295; ++x) {
      const int c = read_pixel(m, x, y);
      cells += c == 15 ? '#' : c == 0 ? '.' : '?';
    }
    cells += '\n';
  }
  return cells;
}

// The same cells as the play screen shows `text` printed there.
std::string cells_of(const std::string& text) {
  TestMachine ref;
  move_cursor(ref.m, 3, 30);
  print_line(ref.m, text);
  return clock_cells(ref.m);
}

// Checks the clock's cells: painted whole over the board, reading `text`,
// and the cell to their left left alone.
void expect_clock(Machine& m, const std::string& text) {
  const std::string cells = clock_cells(m);
  EXPECT_EQ(cells.find('?'), std::string::npos) << cells;
  EXPECT_NE(cells.find('#'), std::string::npos) << cells;
  EXPECT_EQ(cells, cells_of(text)) << "expected " << text;
  for (int y = 16; y <= 23; ++y) EXPECT_EQ(read_pixel(m, 231, y), kPlainColour);
}

// Time since the clock started and what it shows, to the nearest second
// with a half second going up.
struct ClockCase {
  double elapsed;
  const char* shown;
};
const ClockCase kClockCases[] = {
    {0, "00:00:00"},
    {0.45, "00:00:00"},
    {0.5, "00:00:01"},
    {1.4, "00:00:01"},
    {59.5, "00:01:00"},
    {3723.2, "01:02:03"},
    {36000, "10:00:00"},
};

TEST(LevelClock, ShowsTheAttemptsTimeAsHoursMinutesSeconds) {
  for (const ClockCase& c : kClockCases) {
    SCOPED_TRACE(c.shown);
    TestMachine t;
    fill_screen(t.m, kPlainColour);
    start_level_clock(t.m, t.g);
    EXPECT_EQ(t.g.level_clock_start, seconds_since_midnight(t.m));
    wait_until(t.m, machine_now(t.m) + c.elapsed);
    show_level_clock(t.m, t.g);
    expect_clock(t.m, c.shown);
  }
}

TEST(LevelClock, FirstFrameShowsZeroAndHalfASecondLaterOne) {
  TestMachine t;
  fill_screen(t.m, kPlainColour);
  fill_box(t.m, 15, 15, 305, 185, 2);
  fill_box(t.m, 224, 16, 231, 23, kPlainColour);
  t.g.worm_x = 100, t.g.worm_y = 105, t.g.facing = 1;
  t.g.pellet_x = 200, t.g.pellet_y = 60;
  start_level_clock(t.m, t.g);
  const double start = machine_now(t.m);
  EXPECT_EQ(play_frame(t.m, t.g), Outcome::none);
  expect_clock(t.m, "00:00:00");
  wait_until(t.m, start + 0.5);
  EXPECT_EQ(play_frame(t.m, t.g), Outcome::none);
  expect_clock(t.m, "00:00:01");
}

TEST(LevelClock, AttemptOverMidnightGoesOnCounting) {
  HeadlessHost host;
  Machine m;
  init_machine(m, host, 86399.0);
  select_screen(m, ScreenMode::play);
  fill_screen(m, kPlainColour);
  GameState g;
  start_level_clock(m, g);
  EXPECT_EQ(g.level_clock_start, 86399.0f);
  const double start = machine_now(m);

  // Time since the start and what is shown; all but the first are past
  // midnight.
  const ClockCase steps[] = {
      {0.5, "00:00:01"},
      {2, "00:00:02"},
      {3601.4, "01:00:01"},
  };
  for (const ClockCase& s : steps) {
    SCOPED_TRACE(s.shown);
    wait_until(m, start + s.elapsed);
    if (s.elapsed > 1) {
      ASSERT_LT(seconds_since_midnight(m), 86399.0f);  // past midnight
    }
    show_level_clock(m, g);
    expect_clock(m, s.shown);
  }
}

}  // namespace
}  // namespace wumple
