// Levels and board: the level catalogue, the level file reader and board
// builder, the tile painter, the random level generator and the scenery.
#pragma once

#include <optional>
#include <string>

#include "platform/machine.h"
#include "level/game_state.h"

namespace wumple {

// --- Level catalogue ---
struct Point {
  float x, y;
};
// The level file that holds the board of a campaign level.
const char* level_file_name(float level_index);
// Where the worm starts; 200, 105 in a random game (game mode 2).
Point worm_start(float level_index, float game_mode);
Point pellet_position(float level_index);
Point marker_anchor(float level_index);
bool has_ramp_triangle(float level_index);
bool has_ramp_box(float level_index);
bool has_hazard_band(float level_index);
inline constexpr const char* kRandomLevelFile = "ran.iso";

// --- Board builder ---
// The tile geometry and where the board cursor starts, as the level set-up
// gives them to every board walk: a tile's height and the cursor's pitch,
// the offset between a tile's top and bottom edge, and the cursor before
// the first tile (the walk steps it on before it draws).
inline constexpr float kTileStep = 10;
inline constexpr float kTileSlant = 10;
inline constexpr Point kBoardCursorStart = {0, 20};
// Palette index for a tile code and checker phase, or nothing when the item
// is not a tile code.
std::optional<int> terrain_colour(const std::string& tile_code, float checker_phase);
// Walks the open level file to its end marker, drawing the frame before
// every tile, then closes the file.
void build_board(Machine& m, GameState& g);

// --- Tile painter ---
void paint_tile(Machine& m, const GameState& g, float x, float y, float colour);

// --- Scenery ---
void draw_frame(Machine& m);
void draw_starfield(Machine& m, int size, int colour);
void draw_marker_tile(Machine& m, const GameState& g, Point anchor);
void draw_ramp_scenery(Machine& m, float level_index);
inline constexpr int kRampColour = 185;

// --- Random level generator ---
// Writes a new "ran.iso": 639 tile codes and the end marker.
void generate_random_level(Machine& m);

// --- Level file format ---
// The item that ends a level file; its own tile is still drawn.
inline constexpr const char* kEndMarker = "*";

}  // namespace wumple
