// Tests of play: the worm's picture, the play keys, the edges the worm is
// held at, and how an attempt ends (tunes, level index, the cleared screen,
// keys left unread).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/screen.h"
#include "play/play.h"
#include "test_support.h"

namespace wumple {
namespace {

// The inside of the frame as grass, where the worm can walk safely.
void grass_board(TestMachine& t) { fill_box(t.m, 15, 15, 305, 185, 2); }

// Ends a test whose loop fails to end, instead of running for ever.
void limit_keyboard_calls(TestMachine& t, long long calls) {
  t.host.on_keyboard_call = [&t, calls](Machine&) {
    if (t.host.keyboard_calls() > calls) throw QuitRequest{};
  };
}

// ---------------------------------------------------------------------------
// The worm's picture

// The picture of each facing, rows y - 2 to y + 2, columns x - 3 to x + 3:
// 'b' body 11, 'w' eye 15, 'k' dark 0, '-' left untouched.
struct WormPicture {
  float facing;
  const char* rows[5];
};
const WormPicture kWormPictures[] = {
    {1, {"-bbbbb-", "bbbbbww", "bbbbwwk", "bbbbbww", "-bbkbb-"}},  // east
    {2, {"-bbbbb-", "wwbbbbb", "kwwbbbb", "wwbbbbb", "-bbkbb-"}},  // west
    {3, {"-bbbbw-", "bbbbwwk", "bbbbbww", "bbbbbbb", "-bbbbb-"}},  // north-east
    {4, {"-bbbbb-", "bbbbbbb", "wwbbbbb", "kwwbbbb", "-wbbbb-"}},  // south-west
};

int picture_colour(char c) {
  switch (c) {
    case 'b': return 11;
    case 'w': return 15;
    case 'k': return 0;
    default: return kPlainColour;
  }
}

// Every pixel of the screen, compared with the picture at (x, y) on a plain
// background.
void expect_picture(TestMachine& t, const WormPicture& pic, int x, int y) {
  int wrong = 0;
  for (int py = 0; py < 200; ++py) {
    for (int px = 0; px < 320; ++px) {
      const int dx = px - x, dy = py - y;
      int expected = kPlainColour;
      if (dx >= -3 && dx <= 3 && dy >= -2 && dy <= 2) expected = picture_colour(pic.rows[dy + 2][dx + 3]);
      if (t.at(px, py) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << px << ", " << py << ") is " << t.at(px, py) << ", expected " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(WormSprite, EachFacingPixelForPixel) {
  for (const WormPicture& pic : kWormPictures) {
    SCOPED_TRACE(testing::Message() << "facing " << pic.facing);
    TestMachine t;
    fill_screen(t.m, kPlainColour);
    t.g.worm_x = 100, t.g.worm_y = 105, t.g.facing = pic.facing;
    draw_worm(t.m, t.g);
    expect_picture(t, pic, 100, 105);
    // Drawn again where it stands, as every frame does: nothing changes.
    draw_worm(t.m, t.g);
    expect_picture(t, pic, 100, 105);
  }
}

TEST(WormSprite, NewFacingOverAnUnerasedWormKeepsTheOldEye) {
  // The body fill starts on the body's own colour and paints nothing, so
  // the east eye's inner pixel stays: why every turn erases the worm first.
  TestMachine t;
  fill_screen(t.m, kPlainColour);
  t.g.worm_x = 100, t.g.worm_y = 105, t.g.facing = 1;
  draw_worm(t.m, t.g);
  t.g.facing = 3;
  draw_worm(t.m, t.g);
  EXPECT_EQ(t.at(101, 105), 15);
}

TEST(WormSprite, EraseCoversTheWholeSpriteInTheGroundColour) {
  for (const WormPicture& pic : kWormPictures) {
    SCOPED_TRACE(testing::Message() << "facing " << pic.facing);
    TestMachine t;
    fill_screen(t.m, kPlainColour);
    t.g.worm_x = 100, t.g.worm_y = 105, t.g.facing = pic.facing, t.g.ground_colour = 9;
    draw_worm(t.m, t.g);
    erase_worm(t.m, t.g);
    // The footprint of every facing: the 7 by 5 box without its corners,
    // and nothing around it.
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        const bool inside = dx >= -3 && dx <= 3 && dy >= -2 && dy <= 2 && !((dx == -3 || dx == 3) && (dy == -2 || dy == 2));
        EXPECT_EQ(t.at(100 + dx, 105 + dy), inside ? 9 : kPlainColour) << dx << ", " << dy;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The play keys

// The direction keys, the facing each one gives and the step it then moves.
struct DirectionKey {
  const char* key;
  float facing;
  float dx, dy;
};
const DirectionKey kDirectionKeys[] = {
    {"p", 1, +10, +0}, {"o", 2, -10, +0}, {"q", 3, +10, -10}, {"a", 4, -10, +10},
    {"P", 1, +10, +0}, {"O", 2, -10, +0}, {"Q", 3, +10, -10}, {"A", 4, -10, +10},
};

TEST(PlayKeys, FirstPressTurnsSecondPressSteps) {
  for (const DirectionKey& k : kDirectionKeys) {
    SCOPED_TRACE(k.key);
    TestMachine t;
    fill_screen(t.m, kPlainColour);
    t.g.worm_x = 150, t.g.worm_y = 105, t.g.ground_colour = 9;
    t.g.facing = static_cast<float>(static_cast<int>(k.facing) % 4 + 1);  // any other facing
    draw_worm(t.m, t.g);

    push_key_press(t.m, k.key);
    EXPECT_EQ(read_play_key(t.m, t.g), Outcome::none);
    EXPECT_EQ(t.g.facing, k.facing);
    EXPECT_EQ(t.g.worm_x, 150.0f);
    EXPECT_EQ(t.g.worm_y, 105.0f);
    EXPECT_EQ(t.at(150, 105), 9);  // erased though it did not move
    EXPECT_EQ(t.at(152, 105), 9);

    push_key_press(t.m, k.key);
    EXPECT_EQ(read_play_key(t.m, t.g), Outcome::none);
    EXPECT_EQ(t.g.facing, k.facing);
    EXPECT_EQ(t.g.worm_x, 150.0f + k.dx);
    EXPECT_EQ(t.g.worm_y, 105.0f + k.dy);
  }
}

TEST(PlayKeys, OtherKeysDoNothing) {
  const std::vector<std::string> keys = {
      "x", "e", "1", "\r", "\t", std::string("\0H", 2) /* up arrow */, std::string("\0M", 2) /* right arrow */,
      "",  // no key at all
  };
  for (const std::string& key : keys) {
    SCOPED_TRACE(testing::PrintToString(key));
    TestMachine t;
    fill_screen(t.m, kPlainColour);
    t.g.worm_x = 150, t.g.worm_y = 105, t.g.facing = 1, t.g.ground_colour = 9;
    draw_worm(t.m, t.g);
    const std::vector<std::uint8_t> before = t.m.play_screen.pixels;
    if (!key.empty()) push_key_press(t.m, key);
    EXPECT_EQ(read_play_key(t.m, t.g), Outcome::none);
    EXPECT_EQ(t.g.worm_x, 150.0f);
    EXPECT_EQ(t.g.worm_y, 105.0f);
    EXPECT_EQ(t.g.facing, 1.0f);
    EXPECT_TRUE(t.m.play_screen.pixels == before);
    EXPECT_TRUE(t.host.sound().empty());
    EXPECT_TRUE(t.m.keys.empty());  // the key was read all the same
  }
}

// Where Space lands the worm from (150, 105) for each facing.
struct JumpCase {
  float facing;
  float x, y;
};
const JumpCase kJumps[] = {
    {1, 170, 105},  // east
    {2, 130, 105},  // west
    {3, 170, 85},   // north-east: both coordinates at once
    {4, 130, 125},  // south-west
};

TEST(PlayKeys, SpaceJumpsTwoStepsWithItsSound) {
  for (const JumpCase& j : kJumps) {
    SCOPED_TRACE(testing::Message() << "facing " << j.facing);
    TestMachine t;
    fill_screen(t.m, kPlainColour);
    t.g.worm_x = 150, t.g.worm_y = 105, t.g.facing = j.facing, t.g.ground_colour = 9;
    draw_worm(t.m, t.g);
    push_key_press(t.m, " ");
    EXPECT_EQ(read_play_key(t.m, t.g), Outcome::none);
    EXPECT_EQ(t.g.worm_x, j.x);
    EXPECT_EQ(t.g.worm_y, j.y);
    EXPECT_EQ(t.g.facing, j.facing);
    EXPECT_EQ(t.at(150, 105), 9);  // erased where it took off
    // The jump sound starts three octaves down from the power-on octave:
    // its first C at octave 1, and it leaves the music in the background.
    ASSERT_FALSE(t.host.sound().empty());
    EXPECT_EQ(t.host.sound().front().frequency, 131);
    EXPECT_TRUE(t.m.background);
  }
}

TEST(PlayKeys, TurningOnWaterChangesTheSlide) {
  // The worm slides east over water; a turn north-east in the same frame
  // sends the next frame's slide north-east.
  TestMachine t;
  fill_screen(t.m, kPlainColour);
  fill_box(t.m, 15, 15, 305, 185, 9);
  t.g.worm_x = 100, t.g.worm_y = 105, t.g.facing = 1;
  t.g.pellet_x = 200, t.g.pellet_y = 40;
  push_key_press(t.m, "q");
  EXPECT_EQ(play_frame(t.m, t.g), Outcome::none);
  EXPECT_EQ(t.g.worm_x, 110.0f);
  EXPECT_EQ(t.g.facing, 3.0f);
  EXPECT_EQ(play_frame(t.m, t.g), Outcome::none);
  EXPECT_EQ(t.g.worm_x, 120.0f);
  EXPECT_EQ(t.g.worm_y, 95.0f);
}

// ---------------------------------------------------------------------------
// The frame: edges, drawing order, endings

// A move made by a key in one frame, and where the worm stands after the
// next frames have held it (or not) at the edges.
struct EdgeCase {
  const char* what;
  float x, y, facing;
  const char* key;
  float held_x, held_y;
};
const EdgeCase kEdgeCases[] = {
    {"east onto 310", 300, 105, 1, "p", 300, 105},
    {"west onto 10", 20, 105, 2, "o", 20, 105},
    {"south-west onto 195", 150, 185, 4, "a", 140, 185},
    {"north-east onto 310", 300, 105, 3, "q", 300, 95},
    {"jump east past 310", 300, 105, 1, " ", 320, 105},
    {"jump west past 10", 20, 105, 2, " ", 0, 105},
    {"jump south-west past 195", 150, 185, 4, " ", 130, 205},
    {"north-east over the top", 150, 15, 3, "q", 160, 5},  // the top is not held
};

TEST(PlayFrame, WormIsHeldAtThreeEdgesOnlyOnExactlyThoseValues) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.what);
    TestMachine t;
    grass_board(t);
    t.g.worm_x = c.x, t.g.worm_y = c.y, t.g.facing = c.facing;
    t.g.pellet_x = 150, t.g.pellet_y = 40;
    push_key_press(t.m, c.key);
    EXPECT_EQ(play_frame(t.m, t.g), Outcome::none);
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(play_frame(t.m, t.g), Outcome::none);
      EXPECT_EQ(t.g.worm_x, c.held_x);
      EXPECT_EQ(t.g.worm_y, c.held_y);
    }
  }
}

TEST(PlayFrame, StepOntoTheRightEdgeIsUndoneBeforeAnythingIsDrawn) {
  TestMachine t;
  grass_board(t);
  t.g.worm_x = 300, t.g.worm_y = 105, t.g.facing = 1, t.g.ground_colour = 2;
  t.g.pellet_x = 150, t.g.pellet_y = 40;
  push_key_press(t.m, "p");
  play_frame(t.m, t.g);
  EXPECT_EQ(t.g.worm_x, 310.0f);
  play_frame(t.m, t.g);
  // The frame where x = 310 would have put the body shows none of it; the
  // worm is back at 300.
  for (int y = 103; y <= 107; ++y) {
    for (int x = 307; x <= 313; ++x) EXPECT_NE(t.at(x, y), 11) << x << ", " << y;
  }
  EXPECT_EQ(t.at(300, 105), 11);
}

TEST(PlayFrame, PelletFrameAndWormAreDrawnOverTheBoardEachFrame) {
  TestMachine t;
  grass_board(t);
  t.g.worm_x = 100, t.g.worm_y = 105, t.g.facing = 1;
  t.g.pellet_x = 150, t.g.pellet_y = 60;
  fill_box(t.m, 0, 0, 14, 199, 2);  // something painted over the frame
  EXPECT_EQ(play_frame(t.m, t.g), Outcome::none);
  // The pellet: a solid disc of colour 5 over the radius-3 footprint.
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      const bool corner = (dx == -3 || dx == 3) && (dy == -2 || dy == 2);
      EXPECT_EQ(t.at(150 + dx, 60 + dy), corner ? 2 : 5) << dx << ", " << dy;
    }
  }
  // The frame repaired: grey, grey, white bands from the left edge in.
  EXPECT_EQ(t.at(0, 100), 8);
  EXPECT_EQ(t.at(4, 100), 7);
  EXPECT_EQ(t.at(7, 100), 15);
  EXPECT_EQ(t.at(100, 105), 11);  // the worm
}

TEST(PlayLoop, EscClearsTheScreenAndQuitsWithoutATune) {
  TestMachine t;
  limit_keyboard_calls(t, 50);
  grass_board(t);
  t.g.worm_x = 100, t.g.worm_y = 105, t.g.facing = 1, t.g.level_index = 4;
  t.g.pellet_x = 150, t.g.pellet_y = 60;
  push_key_press(t.m, "\x1b");
  push_key_press(t.m, "p");
  EXPECT_EQ(run_play_loop(t.m, t.g), Outcome::quit);
  EXPECT_EQ(t.g.level_index, 4.0f);
  EXPECT_EQ(t.g.worm_x, 100.0f);
  EXPECT_TRUE(t.host.sound().empty());
  for (std::uint8_t p : t.m.play_screen.pixels) ASSERT_EQ(p, 0);
  ASSERT_EQ(t.m.keys.size(), 1u);  // the key after Esc is for the title
}

TEST(PlayLoop, WalksFrameByFrameToThePellet) {
  // Two steps east bring the probe onto the pellet; the third frame ends
  // the attempt before its key read.
  TestMachine t;
  limit_keyboard_calls(t, 50);
  grass_board(t);
  t.g.worm_x = 100, t.g.worm_y = 105, t.g.facing = 1;
  t.g.pellet_x = 124, t.g.pellet_y = 101;
  push_key_press(t.m, "p");
  push_key_press(t.m, "p");
  EXPECT_EQ(run_play_loop(t.m, t.g), Outcome::pellet_reached);
  EXPECT_EQ(t.g.worm_x, 120.0f);
  EXPECT_EQ(t.host.keyboard_calls(), 2);
}

// How an attempt ends when the ground decides: the tune (its first note),
// the change to the level index.
struct Ending {
  const char* what;
  int probe_colour;
  Outcome outcome;
  float level_after;
  int first_frequency;
};
const Ending kEndings[] = {
    // the victory tune starts on A two octaves down; level 15 leads to 16
    {"pellet", 5, Outcome::pellet_reached, 16, 440},
    // the death tune starts on E at octave 0
    {"lava", 4, Outcome::worm_died, 15, 82},
    {"gap", 0, Outcome::worm_died, 15, 82},
};

TEST(PlayLoop, EndingPlaysItsTuneClearsTheScreenAndLeavesTheKey) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.what);
    TestMachine t;
    limit_keyboard_calls(t, 50);
    grass_board(t);
    t.g.worm_x = 100, t.g.worm_y = 65, t.g.facing = 1, t.g.level_index = 15;
    t.g.pellet_x = 200, t.g.pellet_y = 60;
    if (e.probe_colour == 5) t.g.pellet_x = 104, t.g.pellet_y = 61;  // under the probe
    else fill_box(t.m, 99, 56, 108, 65, e.probe_colour);
    push_key_press(t.m, "p");

    EXPECT_EQ(run_play_loop(t.m, t.g), e.outcome);
    EXPECT_EQ(t.g.level_index, e.level_after);
    ASSERT_FALSE(t.host.sound().empty());
    EXPECT_EQ(t.host.sound().front().frequency, e.first_frequency);
    for (std::uint8_t p : t.m.play_screen.pixels) ASSERT_EQ(p, 0);
    // The ground ended the attempt before any key was read.
    EXPECT_EQ(t.host.keyboard_calls(), 0);
    ASSERT_EQ(t.m.keys.size(), 1u);
    EXPECT_EQ(t.m.keys.front(), "p");
  }
}

}  // namespace
}  // namespace wumple
