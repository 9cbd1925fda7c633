// The board builder: the terrain colour of each tile code in both checker
// shades, and the board walk that reads the open level file item by item and
// paints one tile for each, left to right and top to bottom, until the end
// marker. Once drawn, the pixels are the board; nothing else remembers it.
#include <optional>
#include <string>

#include "level/level.h"
#include "platform/services.h"

namespace wumple {
namespace {

struct TerrainRow {
  const char* code;
  int phase_1;  // colour of a tile at checker phase 1
  int phase_0;  // colour of a tile at checker phase 0
};

// The colour of each tile code; the two shades make the checkerboard.
constexpr TerrainRow kTerrain[] = {
    {"6", 6, 184},  // path
    {"2", 2, 192},  // grass
    {"0", 0, 0},    // gap
    {"4", 4, 12},   // lava
    {"1", 1, 9},    // water
    {"7", 7, 8},    // gravel
};

float flipped(float phase) { return phase == 0 ? 1.0f : 0.0f; }

}  // namespace

std::optional<int> terrain_colour(const std::string& tile_code, float checker_phase) {
  for (const TerrainRow& row : kTerrain) {
    if (tile_code == row.code) return checker_phase == 1 ? row.phase_1 : row.phase_0;
  }
  return std::nullopt;
}

void build_board(Machine& m, GameState& g) {
  for (;;) {
    draw_frame(m);
    g.checker_phase = flipped(g.checker_phase);
    // A row holds 32 tiles: the cursor reaches 320 before it wraps. The
    // first tile of a row keeps the shade of the last one above it.
    if (g.cursor_x > 310) {
      g.cursor_x = 0;
      g.cursor_y = g.cursor_y + g.tile_step;
      g.checker_phase = flipped(g.checker_phase);
    }
    g.cursor_x = g.cursor_x + g.tile_step;
    g.tile_code = read_item(m);
    // An item that is not a tile code is drawn in the colour of the tile
    // before it.
    if (std::optional<int> colour = terrain_colour(g.tile_code, g.checker_phase)) {
      g.tile_colour = static_cast<float>(*colour);
    }
    paint_tile(m, g, g.cursor_x, g.cursor_y, g.tile_colour);
    if (g.tile_code == kEndMarker) {
      close_files(m);
      return;
    }
  }
}

}  // namespace wumple
