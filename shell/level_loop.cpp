// The spine of the program: from the title to the levels and back, the
// level loop with its attempts, and the level set-up in its fixed order.
#include "level/level.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "play/play.h"
#include "shell/game.h"

namespace wumple {

void run_game(Machine& m, GameState& g) {
  for (;;) {
    run_title_loop(m, g);
    if (run_level_loop(m, g)) return;
  }
}

bool run_level_loop(Machine& m, GameState& g) {
  for (;;) {
    if (g.level_index > 15) {
      // The last attempt's ending has cleared the play screen.
      show_completion(m);
      run_command(m, kOutsideCommand);
      return true;
    }
    // A random game ends after its one level.
    if (g.level_index > 0 && g.game_mode == 2) {
      clear_screen(m);
      return false;
    }
    set_up_level(m, g);
    if (run_play_loop(m, g) == Outcome::quit) return false;
  }
}

void set_up_level(Machine& m, GameState& g, bool with_starfield) {
  const Point pellet = pellet_position(g.level_index);
  g.pellet_x = pellet.x;
  g.pellet_y = pellet.y;
  g.facing = 1;
  g.tile_step = kTileStep;
  g.tile_slant = kTileSlant;
  if (g.game_mode == 2) {
    // A fresh copy of the game has no random level yet: there is nothing
    // to delete then, and the game goes on to make one.
    if (file_exists(kRandomLevelFile)) delete_file(m, kRandomLevelFile);
    generate_random_level(m);
    open_for_reading(m, kRandomLevelFile);
  } else {
    open_for_reading(m, level_file_name(g.level_index));
  }
  g.cursor_y = kBoardCursorStart.y;
  g.cursor_x = kBoardCursorStart.x;
  const Point start = worm_start(g.level_index, g.game_mode);
  g.worm_x = start.x;
  g.worm_y = start.y;
  clear_screen(m);
  if (with_starfield) draw_starfield(m, 0, 15);
  build_board(m, g);
  draw_marker_tile(m, g, marker_anchor(g.level_index));
  start_level_clock(m, g);
  draw_ramp_scenery(m, g.level_index);
}

}  // namespace wumple
