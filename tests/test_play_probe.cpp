// Tests of the ground probe and its terrain rules on small fixture boards:
// one colour at a time, then the rules that act on one another within a
// frame (slides, the ramp's push, hold and fall).
#include <gtest/gtest.h>

#include "platform/screen.h"
#include "play/play.h"
#include "test_support.h"

namespace wumple {
namespace {

// A ground colour the probe never records, to see whether it changed.
constexpr float kUnrecorded = 99;

// A plain board with the worm at (x, y) facing east.
void plain_board(TestMachine& t, float x, float y) {
  fill_screen(t.m, kPlainColour);
  t.g.worm_x = x, t.g.worm_y = y, t.g.facing = 1, t.g.ground_colour = kUnrecorded;
}

// Paints the 10 by 10 square that holds the probe pixel of a worm standing
// at (x, y); squares of neighbouring worm positions do not overlap.
void ground(TestMachine& t, float x, float y, int colour) { fill_box(t.m, x - 1, y - 9, x + 8, y, colour); }

// What one probe does for each colour under it: the outcome and the ground
// colour recorded.
struct ColourRule {
  int colour;
  Outcome outcome;
  float ground_after;
};
const ColourRule kColourRules[] = {
    {2, Outcome::none, 2},                       // grass, green band
    {8, Outcome::none, 8},                       // gravel, frame grey
    {5, Outcome::pellet_reached, kUnrecorded},   // the pellet
    {6, Outcome::none, 6},                       // path, marker, ramp lines
    {7, Outcome::none, 7},                       // gravel, frame grey
    {192, Outcome::none, 192},                   // grass
    {184, Outcome::none, 184},                   // path
    {0, Outcome::worm_died, kUnrecorded},        // gap
    {4, Outcome::worm_died, kUnrecorded},        // lava, red band
    {10, Outcome::none, 10},                     // grass tufts
    {12, Outcome::worm_died, kUnrecorded},       // lava
    {15, Outcome::none, kUnrecorded},            // white: outlines, stars, frame
    {14, Outcome::none, kUnrecorded},            // yellow outlines
    {200, Outcome::none, kUnrecorded},           // a tile outline shade
    {kPlainColour, Outcome::none, kUnrecorded},
};

TEST(GroundProbe, EachColourUnderTheProbe) {
  for (const ColourRule& r : kColourRules) {
    SCOPED_TRACE(testing::Message() << "colour " << r.colour);
    TestMachine t;
    plain_board(t, 100, 105);
    ground(t, 100, 105, r.colour);
    EXPECT_EQ(probe_ground(t.m, t.g), r.outcome);
    EXPECT_EQ(t.g.ground_colour, r.ground_after);
    EXPECT_EQ(t.g.worm_x, 100.0f);
    EXPECT_EQ(t.g.worm_y, 105.0f);
  }
}

TEST(GroundProbe, ProbeIsFourRightAndFourUpAndOnlyThere) {
  // Lava everywhere but the probe pixel: the worm is safe.
  TestMachine t;
  plain_board(t, 100, 105);
  fill_box(t.m, 90, 95, 110, 115, 4);
  plot(t.m, 104, 101, 2);
  EXPECT_EQ(probe_ground(t.m, t.g), Outcome::none);
  EXPECT_EQ(t.g.ground_colour, 2.0f);
}

TEST(GroundProbe, OffTheScreenNothingHappens) {
  // A gap along the screen's edges, in case the edge were read instead.
  const float positions[][2] = {{320, 105}, {150, 2}, {130, 205}, {-10, 105}};
  for (const auto& pos : positions) {
    SCOPED_TRACE(testing::Message() << pos[0] << ", " << pos[1]);
    TestMachine t;
    plain_board(t, pos[0], pos[1]);
    draw_box(t.m, 0, 0, 319, 199, 0);
    EXPECT_EQ(probe_ground(t.m, t.g), Outcome::none);
    EXPECT_EQ(t.g.ground_colour, kUnrecorded);
    EXPECT_EQ(t.g.worm_x, pos[0]);
  }
}

// Water slides the worm one step in the way it faces, from (150, 105).
struct SlideCase {
  int water;
  float facing;
  float x, y;
};
const SlideCase kSlides[] = {
    {9, 1, 160, 105},  // east
    {9, 2, 140, 105},  // west
    {9, 3, 160, 95},   // north-east
    {9, 4, 140, 115},  // south-west
    {1, 1, 160, 105},
    {1, 3, 160, 95},
};

TEST(GroundProbe, WaterErasesTheWormAndSlidesItOneStep) {
  for (const SlideCase& c : kSlides) {
    SCOPED_TRACE(testing::Message() << "water " << c.water << " facing " << c.facing);
    TestMachine t;
    plain_board(t, 150, 105);
    t.g.facing = c.facing;
    ground(t, 150, 105, c.water);
    draw_worm(t.m, t.g);
    EXPECT_EQ(probe_ground(t.m, t.g), Outcome::none);
    EXPECT_EQ(t.g.worm_x, c.x);
    EXPECT_EQ(t.g.worm_y, c.y);
    EXPECT_EQ(t.g.facing, c.facing);
    EXPECT_EQ(t.g.ground_colour, static_cast<float>(c.water));
    // Erased in the water's colour where it stood.
    EXPECT_EQ(t.at(150, 105), c.water);
    EXPECT_EQ(t.at(152, 105), c.water);
    EXPECT_EQ(t.at(150, 107), c.water);
  }
}

// What a slide east from colour-9 water runs onto: the outcome in the same
// frame, and in the next frame.
struct SlideEnd {
  const char* what;
  int colour;
  Outcome this_frame, next_frame;
};
const SlideEnd kSlideEnds[] = {
    {"lava", 4, Outcome::worm_died, Outcome::worm_died},
    {"lava of the other checker", 12, Outcome::worm_died, Outcome::worm_died},
    {"gap", 0, Outcome::none, Outcome::worm_died},
    {"pellet", 5, Outcome::none, Outcome::pellet_reached},
    {"ramp", 185, Outcome::none, Outcome::none},
};

TEST(GroundProbe, SlideOntoLavaKillsAtOnceOtherEndingsWaitAFrame) {
  for (const SlideEnd& c : kSlideEnds) {
    SCOPED_TRACE(c.what);
    TestMachine t;
    plain_board(t, 100, 105);
    ground(t, 100, 105, 9);
    ground(t, 110, 105, c.colour);
    ground(t, 110, 115, c.colour);  // the ramp goes on down
    EXPECT_EQ(probe_ground(t.m, t.g), c.this_frame);
    EXPECT_EQ(t.g.worm_x, 110.0f);
    EXPECT_EQ(t.g.worm_y, 105.0f);
    if (c.this_frame != Outcome::none) continue;
    EXPECT_EQ(probe_ground(t.m, t.g), c.next_frame);
    if (c.colour == 185) {
      EXPECT_EQ(t.g.worm_y, 115.0f);  // pushed down a tile
      EXPECT_EQ(t.g.ramp_flag, 1.0f);
    }
  }
}

// Two waters one after the other, east of the worm: where the worm stands
// after one frame and after two.
struct TwoWaters {
  int first, second;
  float x_after_one, x_after_two;
};
const TwoWaters kTwoWaters[] = {
    {9, 1, 120, 120},  // 9 then 1: both slides in the same frame
    {1, 9, 110, 120},  // 1 then 9: one slide a frame
    {9, 9, 110, 120},
    {1, 1, 110, 120},
};

TEST(GroundProbe, DarkWaterThenLightWaterSlidesTwiceInOneFrame) {
  for (const TwoWaters& c : kTwoWaters) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    TestMachine t;
    plain_board(t, 100, 105);
    ground(t, 100, 105, c.first);
    ground(t, 110, 105, c.second);
    probe_ground(t.m, t.g);
    EXPECT_EQ(t.g.worm_x, c.x_after_one);
    probe_ground(t.m, t.g);
    EXPECT_EQ(t.g.worm_x, c.x_after_two);
    EXPECT_EQ(t.g.ground_colour, static_cast<float>(c.second));
  }
}

TEST(GroundProbe, RampPushesATileAFrameAndFromRow175KillsInTheSameFrame) {
  TestMachine t;
  plain_board(t, 100, 155);
  ground(t, 100, 155, 185);
  ground(t, 100, 165, 185);
  ground(t, 100, 175, 185);
  const float rows_after[] = {165, 175};
  for (float row : rows_after) {
    EXPECT_EQ(probe_ground(t.m, t.g), Outcome::none);
    EXPECT_EQ(t.g.worm_y, row);
    EXPECT_EQ(t.g.ramp_flag, 1.0f);
  }
  EXPECT_EQ(probe_ground(t.m, t.g), Outcome::worm_died);  // pushed from 175 to 185
  EXPECT_EQ(t.g.worm_y, 185.0f);
  // The fall lets go of the worm: the next attempt, begun down there on
  // gravel, is not lost at once.
  EXPECT_EQ(t.g.ramp_flag, 0.0f);
  ground(t, 100, 185, 7);
  EXPECT_EQ(probe_ground(t.m, t.g), Outcome::none);
}

// The ramp's hold on a worm at row 175 as it stands on a colour, with or
// without white just below it: whether the hold lasts.
struct HoldCase {
  const char* what;
  int colour;
  bool white_below;
  bool held;
};
const HoldCase kHolds[] = {
    {"gravel 7", 7, false, true},
    {"gravel 8", 8, false, true},
    {"grass", 2, false, false},
    {"brown ramp line", 6, false, false},
    {"brown ramp line over white", 6, true, true},
    {"white", 15, false, false},
    {"white over white", 15, true, true},
    {"plain over white", kPlainColour, true, true},
};

TEST(GroundProbe, RampHoldLastsOnGreyOrOverWhiteAndKillsBelowRow180) {
  for (const HoldCase& c : kHolds) {
    SCOPED_TRACE(c.what);
    TestMachine t;
    plain_board(t, 100, 175);
    t.g.ramp_flag = 1;
    ground(t, 100, 175, c.colour);
    ground(t, 100, 185, 7);  // gravel below
    if (c.white_below) plot(t.m, 104, 179, 15);
    EXPECT_EQ(probe_ground(t.m, t.g), Outcome::none);
    EXPECT_EQ(t.g.worm_y, 175.0f);  // the worm is not pushed off the ramp
    EXPECT_EQ(t.g.ramp_flag, c.held ? 1.0f : 0.0f);
    // A step down onto the gravel below row 180.
    t.g.worm_y = 185;
    EXPECT_EQ(probe_ground(t.m, t.g), c.held ? Outcome::worm_died : Outcome::none);
  }
}

}  // namespace
}  // namespace wumple
