// The level makers' board file: a board as the items of its level file, 32
// to a row in the order of the board walk. It reads a level file's text
// with the game's own item reader and writes one as the game's files are
// written (an item a line, CR LF, the end marker last), and reads and
// writes the maps of tools/levels (a glyph a tile, a row a line). The
// tools, the check of the shipped level files against their maps and the
// tests' fixture boards all build on it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/game_state.h"
#include "level/level.h"
#include "platform/machine.h"

namespace wumple {

// Tiles in a row of the board walk: the cursor reaches the anchor x = 320
// before it wraps.
inline constexpr int kTilesPerRow = 32;

// A board as its level file holds it.
struct BoardFile {
  // The items in the order of the board walk, left to right and top to
  // bottom. The end marker is not one of them: writing adds it.
  std::vector<std::string> items;

  // `tiles` tiles of one tile code.
  static BoardFile filled(std::size_t tiles, const std::string& code);

  // Rows the items fill, the last perhaps in part.
  int rows() const;
  // The item of the tile in row `row` and column `column`, both from 0;
  // std::out_of_range past the items.
  std::string& at(int row, int column);
  const std::string& at(int row, int column) const;

  // The level file: every item on a line of its own, each line ended by CR
  // LF, the end marker's line last.
  std::string level_text() const;

  bool operator==(const BoardFile&) const = default;
};

// The tile anchor at which the board walk draws item `index` (from 0), from
// where the level set-up starts the cursor and the tile step.
Point tile_anchor(std::size_t index);
// The index of the item drawn at `anchor`, or nothing when no item is.
std::optional<std::size_t> tile_index(Point anchor);

// A board walk as the level set-up starts one: the tile geometry set and
// the board cursor at its start. The checker phase and the tile colour stay
// as the walk before left them.
void start_board_walk(GameState& g);

// Opens `bytes` as the machine's file for reading, as open_for_reading
// opens one on disk (the file open before is closed), so that the game's
// item reader and board walk read text that is not on disk. The file has
// no name: a copy of the machine has it closed. The bytes must stay as they
// are until the file is closed.
void open_bytes_for_reading(Machine& m, std::string_view bytes);

// One item as the game's reader reads it from a level file's bytes.
struct ItemRead {
  std::string text;
  std::size_t begin = 0;  // its first byte, past the blanks and line feeds the reader skips first
  std::size_t end = 0;    // where the reader stopped after it
};

// A level file's bytes as the game reads them.
struct LevelRead {
  // Every item the game reads, the end marker last when there is one.
  std::vector<ItemRead> items;
  // Whether the reading met the end marker; the game's board walk reads
  // past the end of a file without one and stops with a failure.
  bool end_marker = false;
  // The board: the items before the end marker.
  BoardFile board() const;
};
LevelRead read_level_text(std::string_view bytes);

// --- Maps ---

// A character of a map and the tile code it stands for.
struct MapGlyph {
  char glyph;
  const char* tile_code;
};

// The glyphs of the maps. Terrains first, one for each tile code: a map is
// written with these. Then marks that only help the reader of a map, read
// as path.
inline constexpr MapGlyph kMapGlyphs[] = {
    {'.', "0"},  // gap: the starfield shows through; the worm falls
    {'=', "6"},  // path
    {',', "2"},  // grass
    {':', "7"},  // gravel
    {'~', "1"},  // water: slides the worm on the way it faces
    {'^', "4"},  // lava
    {'@', "6"},  // where a worm starts
    {'*', "6"},  // the tile of the pellet
    {'M', "6"},  // the marker tile
};

// A map read: its board, or why it is not one.
struct MapRead {
  BoardFile board;
  std::string error;  // "" when the map reads
  bool ok() const { return error.empty(); }
};

// A map: one glyph a tile, 32 a line, one line a board row, top row first.
// Lines that are empty or start with "#" (comments) are passed over; the
// last row may be short, as a board's last row may.
MapRead read_map(std::string_view text);
// The board as a map, a line ended by a line feed for each row; nothing
// when an item is not a tile code, which no glyph stands for.
std::optional<std::string> map_text(const BoardFile& board);

// --- Fixtures painted straight on the screen ---

// A colour that no terrain rule reacts to (the ramp lets go of the worm on
// it): the background of the boards that the tests and the solver paint on
// the play screen themselves.
inline constexpr int kPlainColour = 3;

}  // namespace wumple
