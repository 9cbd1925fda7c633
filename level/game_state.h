// The GameState record: every play variable of the game, one instance for
// the whole run. All numbers are single-precision reals, 0 at start; the
// game compares them for exact equality.
#pragma once

#include <string>

namespace wumple {

struct GameState {
  float worm_x = 0, worm_y = 0;        // the worm's centre, play-screen pixels
  float facing = 0;                    // 1 east, 2 west, 3 north-east, 4 south-west
  float level_index = 0;               // 0 to 15 in play; 16 after the last level
  float game_mode = 0;                 // 1 campaign, 2 random game, 0 before the menu
  float pellet_x = 0, pellet_y = 0;    // centre of the pellet
  float tile_step = 0;                 // 10: tile height and pitch of the board cursor
  float tile_slant = 0;                // 10: offset between a tile's top and bottom edge
  float cursor_x = 0, cursor_y = 0;    // board cursor: anchor of the tile being drawn
  float checker_phase = 0;             // 0 or 1; never reset
  std::string tile_code;               // the level file item read last
  float tile_colour = 0;               // colour of the tile being drawn; never reset
  float level_clock_start = 0;         // time of day the attempt's clock started
  float ground_colour = 0;             // colour the worm is erased in
  float ramp_flag = 0;                 // 1 while the ramp has the worm
  float band_timer = 0, band_phase = 0;  // the hazard band's frame count and colour
};

}  // namespace wumple
