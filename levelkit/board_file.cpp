// The level makers' board file: a board's items, its level file text read
// by the game's own item reader and written with CR LF lines and the end
// marker, and its map in glyphs, both ways.
#include "levelkit/board_file.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/services.h"

namespace wumple {

namespace {

constexpr char kComment = '#';

// The glyph a map writes for a tile code: the first one that stands for it.
std::optional<char> glyph_of(const std::string& item) {
  // Several glyphs share the code "6", so table order decides: '=' comes before '@', '*' and 'M',
  // and a map that is read and written again has plain '=' where those marks stood.
  for (const MapGlyph& g : kMapGlyphs)
    if (item == g.tile_code) return g.glyph;
  return std::nullopt;
}

const char* tile_code_of(char glyph) {
  // Here '*' is an ordinary glyph that gives "6"; it has nothing to do with the end marker "*" of
  // a level file.
  for (const MapGlyph& g : kMapGlyphs)
    if (glyph == g.glyph) return g.tile_code;
  return nullptr;
}

std::size_t item_index(int row, int column) {
  // The column must be checked here, because column 32 of row 0 would otherwise quietly become
  // index 32, the first tile of row 1. A row that is too large is left to the callers' items.at,
  // which throws the same exception type.
  if (row < 0 || column < 0 || column >= kTilesPerRow) throw std::out_of_range("no such tile");
  return static_cast<std::size_t>(row) * kTilesPerRow + static_cast<std::size_t>(column);
}

}  // namespace

BoardFile BoardFile::filled(std::size_t tiles, const std::string& code) {
  return BoardFile{std::vector<std::string>(tiles, code)};
}

// Rounds up, so a partly filled row counts: 33 items give (33 + 31) / 32 = 2 rows, and no items
// give 0.
int BoardFile::rows() const { return static_cast<int>((items.size() + kTilesPerRow - 1) / kTilesPerRow); }

std::string& BoardFile::at(int row, int column) { return items.at(item_index(row, column)); }
const std::string& BoardFile::at(int row, int column) const { return items.at(item_index(row, column)); }

// Items are written unchecked. None may equal the end marker, or a reader would stop there and
// drop the rest.
std::string BoardFile::level_text() const {
  std::string out;
  for (const std::string& item : items) {
    out += item;
    out += kLineEnd;
  }
  out += kEndMarker;
  out += kLineEnd;
  return out;
}

Point tile_anchor(std::size_t index) {
  const auto row = static_cast<float>(index / kTilesPerRow), column = static_cast<float>(index % kTilesPerRow);
  // The column gets one extra step because the walk moves the cursor before it paints: index 33 is
  // row 1, column 1, anchored at (20, 30).
  return {kBoardCursorStart.x + kTileStep * (column + 1), kBoardCursorStart.y + kTileStep * row};
}

std::optional<std::size_t> tile_index(Point anchor) {
  const float column = (anchor.x - kBoardCursorStart.x) / kTileStep - 1;
  const float row = (anchor.y - kBoardCursorStart.y) / kTileStep;
  // An anchor between tiles gives a fraction and is refused: x = 25 makes column 1.5. Rows have no
  // upper limit, so the index may lie past the end of a particular board.
  if (column < 0 || column >= kTilesPerRow || row < 0 || column != std::floor(column) || row != std::floor(row))
    return std::nullopt;
  return static_cast<std::size_t>(row) * kTilesPerRow + static_cast<std::size_t>(column);
}

void start_board_walk(GameState& g) {
  g.tile_step = kTileStep;
  g.tile_slant = kTileSlant;
  g.cursor_x = kBoardCursorStart.x;
  g.cursor_y = kBoardCursorStart.y;
}

void open_bytes_for_reading(Machine& m, std::string_view bytes) {
  close_files(m);
  // A stream in memory needs a byte at least: an empty file is one byte
  // already read.
  static char nothing = 0;
  std::FILE* f = bytes.empty() ? fmemopen(&nothing, 1, "rb") : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (!f) throw PlatformFailure(kOutOfMemory);
  if (bytes.empty()) std::fgetc(f);
  m.file.reset(f);
  m.file_mode = FileMode::reading;
}

LevelRead read_level_text(std::string_view bytes) {
  LevelRead read;
  Machine reader;  // only its file is used
  open_bytes_for_reading(reader, bytes);
  for (;;) {
    ItemRead item;
    item.begin = static_cast<std::size_t>(std::ftell(reader.file.get()));
    try {
      item.text = read_item(reader);
    } catch (const PlatformFailure&) {
      // The failed item is dropped and end_marker stays false, which is how a caller tells such a
      // file from a complete one.
      break;  // past the end of the bytes
    }
    item.end = static_cast<std::size_t>(std::ftell(reader.file.get()));
    // The reader skips these before an item begins.
    while (item.begin < bytes.size() && (bytes[item.begin] == kBlank || bytes[item.begin] == kLineFeed)) ++item.begin;
    const bool marker = item.text == kEndMarker;
    read.items.push_back(std::move(item));
    if (marker) {
      read.end_marker = true;
      break;
    }
  }
  close_files(reader);
  return read;
}

BoardFile LevelRead::board() const {
  BoardFile board;
  // The last item is left out only if it is the marker; without one, every item is a tile.
  for (std::size_t i = 0; i < items.size() && !(end_marker && i + 1 == items.size()); ++i) board.items.push_back(items[i].text);
  return board;
}

MapRead read_map(std::string_view text) {
  MapRead read;
  int line_number = 0;
  bool short_row = false;
  while (!text.empty()) {
    const std::size_t end = text.find(kLineFeed);
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    // Without this a full row from a CR LF file would measure 33 and be refused.
    if (!line.empty() && line.back() == kCarriageReturn) line.remove_suffix(1);
    // Skipped lines have already been counted, so error messages give the line number in the file.
    if (line.empty() || line.front() == kComment) continue;
    const std::string where = "line " + std::to_string(line_number);
    // Items carry no row breaks, so tiles after a short row would slide up to fill it and shift
    // the rest of the board.
    if (short_row) {
      read.error = where + ": a row after a short one";
      return read;
    }
    if (line.size() > static_cast<std::size_t>(kTilesPerRow)) {
      read.error = where + ": " + std::to_string(line.size()) + " tiles, at most " + std::to_string(kTilesPerRow);
      return read;
    }
    short_row = line.size() < static_cast<std::size_t>(kTilesPerRow);
    for (std::size_t column = 0; column < line.size(); ++column) {
      const char* code = tile_code_of(line[column]);
      if (!code) {
        // The board keeps the tiles read before the error, so check ok() before using it.
        read.error = where + " column " + std::to_string(column + 1) + ": unknown tile '" + std::string(1, line[column]) + "'";
        return read;
      }
      read.board.items.push_back(code);
    }
  }
  return read;
}

std::optional<std::string> map_text(const BoardFile& board) {
  std::string out;
  for (std::size_t i = 0; i < board.items.size(); ++i) {
    const std::optional<char> glyph = glyph_of(board.items[i]);
    if (!glyph) return std::nullopt;
    out += *glyph;
    // The two conditions share one line feed, so 64 items end in a single one, not an extra empty
    // line.
    if ((i + 1) % kTilesPerRow == 0 || i + 1 == board.items.size()) out += kLineFeed;
  }
  return out;
}

}  // namespace wumple
