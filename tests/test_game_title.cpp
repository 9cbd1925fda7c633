// Tests of the window's title as the game goes from the title to levels,
// deaths, finished levels, random games and the completion screen, each
// moment set on a machine as the game leaves it and the title read then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/game_title.h"
#include "test_support.h"

namespace wumple {
namespace {

// One moment of a run: the screen shown, the level and game mode, and
// whether a level file has just been opened; then the title expected.
struct Moment {
  ScreenMode shown;
  float level_index, game_mode;
  bool opened;
  const char* title;
};

TEST(GameTitle, NamesTheLevelAndCountsTheAttempts) {
  const Moment run[] = {
      {ScreenMode::text, 0, 0, false, "Wumple"},
      {ScreenMode::play, 0, 1, false, "Wumple"},  // "1" pressed, the file not yet open
      {ScreenMode::play, 0, 1, true, "Wumple: level 1 of 16"},
      {ScreenMode::play, 0, 1, false, "Wumple: level 1 of 16"},
      {ScreenMode::play, 0, 1, true, "Wumple: level 1 of 16, attempt 2"},  // died
      {ScreenMode::play, 1, 1, false, "Wumple: level 1 of 16, attempt 2"},  // the pellet: the victory tune
      {ScreenMode::play, 1, 1, true, "Wumple: level 2 of 16"},
      // Levels 13 and 14 share a board: finishing 13 is not a death.
      {ScreenMode::play, 12, 1, true, "Wumple: level 13 of 16"},
      {ScreenMode::play, 13, 1, true, "Wumple: level 14 of 16"},
      {ScreenMode::play, 13, 1, true, "Wumple: level 14 of 16, attempt 2"},
      {ScreenMode::text, 13, 1, false, "Wumple"},  // Esc: the title
      {ScreenMode::play, 0, 2, true, "Wumple: random level"},
      {ScreenMode::play, 0, 2, true, "Wumple: random level, attempt 2"},
      {ScreenMode::text, 1, 2, false, "Wumple"},
      {ScreenMode::play, 0, 1, true, "Wumple: level 1 of 16"},
      {ScreenMode::play, 16, 1, false, "Wumple: all 16 levels done"},
  };
  TestMachine t;
  GameTitle title(t.g);
  for (const Moment& at : run) {
    t.m.shown = at.shown;
    t.g.level_index = at.level_index;
    t.g.game_mode = at.game_mode;
    if (at.opened) ++t.m.reading_opens;
    EXPECT_EQ(title(t.m), at.title) << "level index " << at.level_index << ", mode " << at.game_mode;
  }
}

}  // namespace
}  // namespace wumple
