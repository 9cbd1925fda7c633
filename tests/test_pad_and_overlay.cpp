// Tests of two small host pieces without a display: the gamepad's stick
// as four held directions, and the host's words laid out in glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/picture/overlay.h"
#include "host/common/input/pad_stick.h"

namespace wumple {
namespace {

TEST(PadStick, HoldsTheLargerAxisPastHalfWayAndLetsGoUnderAThird) {
  struct Step {
    double x, y;
    StickDirection held;
  };
  const Step steps[] = {
      {0.0, 0.0, StickDirection::none},    {0.45, 0.0, StickDirection::none},   // not yet half way
      {0.6, 0.2, StickDirection::right},   {0.4, 0.1, StickDirection::right},   // held on above a third
      {0.3, 0.0, StickDirection::none},    {0.0, -0.9, StickDirection::up},
      {0.55, -0.6, StickDirection::up},    {0.8, -0.6, StickDirection::right},  // turns with the larger axis
      {-0.7, 0.7, StickDirection::left},   {0.1, 0.95, StickDirection::down},
      {0.0, 0.2, StickDirection::none},
  };
  PadStick stick;
  for (const Step& s : steps) EXPECT_EQ(stick.move(s.x, s.y), s.held) << s.x << ", " << s.y;
}

TEST(Overlay, LinesBreakAtBlanksAndGlyphsLightTheirCells) {
  const OverlayText one = lay_out_overlay("Paused", 40);
  EXPECT_EQ(one.width, 6 * 8);
  EXPECT_EQ(one.height, 14);
  // Each character's cell holds lit pixels of its glyph.
  for (int c = 0; c < 6; ++c) {
    int lit = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = c * 8; x < c * 8 + 8; ++x) lit += one.at(x, y);
    EXPECT_GT(lit, 5) << "character " << c;
  }
  const OverlayText broken = lay_out_overlay("le4.iso is not in /home/me/.local/share/wumple\nStart again", 20);
  // "le4.iso is not in" / "/home/me/.local/shar" / "e/wumple" / "Start again"
  EXPECT_EQ(broken.height, 4 * 14);
  EXPECT_EQ(broken.width, 20 * 8);
}

}  // namespace
}  // namespace wumple
