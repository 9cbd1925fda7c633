// Tests of the two other ways the picture fills a window: whole pixels
// only (each screen pixel one same block, as near 4:3 as blocks allow) and
// smooth (scaled linearly from the screen itself), without a display.
#include <gtest/gtest.h>

#include <vector>

#include "host/common/picture/scaler.h"

namespace wumple {
namespace {

TEST(ScalingModes, WholePixelsGiveTheLargestBlocksNearFourByThreeInTheMiddle) {
  struct Case {
    int window_w, window_h, screen_w, screen_h;
    PictureRect picture;
  };
  const Case cases[] = {
      // Near 4:3 needs taller blocks than wide: 5 by 6 for the play screen.
      {1920, 1200, 320, 200, {160, 0, 1600, 1200}},
      {1920, 1080, 320, 200, {320, 40, 1280, 1000}},  // 4 by 5
      // No blocks near 4:3 fit: the largest square ones.
      {960, 720, 320, 200, {0, 60, 960, 600}},
      {960, 720, 640, 350, {160, 185, 640, 350}},
      {1920, 1080, 640, 350, {320, 15, 1280, 1050}},  // 2 by 3
      // Not even one pixel a pixel: the 4:3 picture, as sharp scaling has it.
      {400, 300, 640, 350, {0, 0, 400, 300}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whole_picture_in_window(c.window_w, c.window_h, c.screen_w, c.screen_h), c.picture)
        << c.screen_w << "x" << c.screen_h << " in " << c.window_w << "x" << c.window_h;
  }
}

TEST(ScalingModes, SmoothTapsBlendAcrossEveryPixelWhereSharpOnesKeepBlocks) {
  // 320 columns into 800: sharp repeats each pixel three times and blends
  // at most one output pixel between two; smooth blends nearly everywhere.
  const std::vector<Tap> sharp = make_taps(320, 800);
  const std::vector<Tap> smooth = make_taps(320, 800, true);
  int sharp_blends = 0, smooth_blends = 0;
  for (const Tap& t : sharp) sharp_blends += t.w != 0;
  for (const Tap& t : smooth) smooth_blends += t.w != 0;
  EXPECT_LT(sharp_blends, 320);
  EXPECT_GT(smooth_blends, 600);
  // Both run across the whole source, in order.
  EXPECT_EQ(smooth.front().a, 0);
  EXPECT_EQ(smooth.back().a, 319);
  for (std::size_t i = 1; i < smooth.size(); ++i) EXPECT_GE(smooth[i].a, smooth[i - 1].a);
}

}  // namespace
}  // namespace wumple
