// wumple-workshop: the level kit for the workshop page, as a WebAssembly
// module without a main of its own. The page and its workers call these
// entry points (host/web/workshop/kit.js): a session of the
// sixteen slots' files (the campaign's own embedded at /campaign), a slot's
// board as the game reads it with the check's findings, its first frame
// without stars, the scenery that covers the board, and the solve, a level
// at a time. Texts go in and out as bytes; the answers with parts are JSON,
// every byte outside printable ASCII written as \u00XX, so that the page's
// strings hold one byte a character.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "level/level.h"
#include "levelkit/board_file.h"
#include "levelkit/workshop.h"
#include "platform/machine.h"
#include "platform/palette.h"

using namespace wumple;

namespace {

// Where the session keeps its files, and where the campaign's own are.
constexpr const char* kSessionFolder = "/wumple-campaign";
constexpr const char* kCampaignFolder = "/campaign";

std::unique_ptr<Workshop> session;
std::unique_ptr<CampaignSolve> solving;
// The last answer, read by the page through ws_result and ws_result_size.
std::string answer;
std::vector<std::uint8_t> picture_rgba;

const char* give(std::string text) {
  answer = std::move(text);
  return answer.c_str();
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

std::string check_json(const SlotCheck& c) {
  std::string out = "{\"report\":" + json_string(c.report) + ",\"ok\":" + (c.ok ? "true" : "false") + ",\"findings\":[";
  for (std::size_t i = 0; i < c.findings.size(); ++i) {
    const Finding& f = c.findings[i];
    if (i) out += ",";
    out += "{\"line\":" + std::to_string(f.line) + ",\"tile\":" + std::to_string(f.tile) + ",\"text\":" + json_string(f.text) + "}";
  }
  return out + "]}";
}

void copy_rgba(const Screen& s) {
  picture_rgba.resize(s.pixels.size() * 4);
  for (std::size_t i = 0; i < s.pixels.size(); ++i) {
    const Rgb& c = s.palette[s.pixels[i]];
    picture_rgba[i * 4 + 0] = c.r;
    picture_rgba[i * 4 + 1] = c.g;
    picture_rgba[i * 4 + 2] = c.b;
    picture_rgba[i * 4 + 3] = 255;
  }
}

}  // namespace

extern "C" {

const char* ws_result() { return answer.data(); }
int ws_result_size() { return static_cast<int>(answer.size()); }

// A new session, every slot with the campaign's own file.
int ws_start() {
  session = std::make_unique<Workshop>(kSessionFolder);
  return session->open_campaign(kCampaignFolder) ? 1 : 0;
}

void ws_open(int level, const char* bytes, int size) { session->open(level, std::string(bytes, static_cast<std::size_t>(size))); }

const char* ws_text(int level) { return give(session->text(level)); }

// The campaign's own file of a slot.
const char* ws_campaign_text(int level) {
  std::ifstream in(std::string(kCampaignFolder) + "/" + level_file_name(static_cast<float>(level)), std::ios::binary);
  return give(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The slot's board as the game reads it, and the check of its file:
// {"items":[...],"endMarker":bool,"check":{...}}.
const char* ws_slot(int level) {
  const LevelRead read = read_level_text(session->text(level));
  std::string out = "{\"items\":[";
  const BoardFile board = read.board();
  for (std::size_t i = 0; i < board.items.size(); ++i) out += (i ? "," : "") + json_string(board.items[i]);
  out += std::string("],\"endMarker\":") + (read.end_marker ? "true" : "false");
  out += ",\"check\":" + check_json(session->check(level)) + "}";
  return give(std::move(out));
}

// The level file of `count` items, given one after another, each ended by
// a line feed (which no item the game reads holds).
const char* ws_board_text(const char* bytes, int size, int count) {
  BoardFile board;
  std::string_view rest(bytes, static_cast<std::size_t>(size));
  for (int i = 0; i < count; ++i) {
    const std::size_t end = rest.find('\n');
    board.items.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return give(board.level_text());
}

const char* ws_mend(const char* bytes, int size) { return give(mend_level_text(std::string_view(bytes, static_cast<std::size_t>(size)))); }

int ws_item_ok(const char* bytes, int size) { return item_keeps_its_line(std::string(bytes, static_cast<std::size_t>(size))) ? 1 : 0; }

// The slot's first frame without stars as RGBA, 320 by 200; or null, with
// the error as the answer.
const std::uint8_t* ws_picture(int level) {
  HeadlessHost host;
  Machine m;
  const std::string error = session->picture(level, m, host);
  give(error);
  if (!error.empty()) return nullptr;
  copy_rgba(m.play_screen);
  return picture_rgba.data();
}

// The pixels of the slot's first frame that the board does not show (the
// frame, the ramps, the band, the clock, the marker, the pellet, the
// worm): those that come out alike over two boards with no colour in
// common. 320 by 200 bytes, 1 for covered; null when the slot cannot be
// drawn.
const std::uint8_t* ws_cover(int level) {
  static std::vector<std::uint8_t> cover;
  std::vector<std::uint8_t> first;
  for (const char* code : {"6", "4"}) {
    Workshop alone(std::string(kSessionFolder) + "-cover");
    for (int slot = 0; slot < kLevelSlots; ++slot) alone.open(slot, BoardFile::filled(kTilesPerRow * 20, code).level_text());
    HeadlessHost host;
    Machine m;
    if (!alone.picture(level, m, host).empty()) return nullptr;
    if (first.empty()) {
      first = m.play_screen.pixels;
      continue;
    }
    cover.resize(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) cover[i] = first[i] == m.play_screen.pixels[i] ? 1 : 0;
  }
  return cover.data();
}

// The terrain colour table as the grid shows it: for each tile code, its
// palette index at checker phase 1 and 0, and the play screen's palette:
// {"codes":{"6":[6,184],...},"palette":[[r,g,b],...]}.
const char* ws_colours() {
  std::string out = "{\"codes\":{";
  bool first = true;
  for (const MapGlyph& g : kMapGlyphs) {
    const std::string code = g.tile_code;
    if (out.find("\"" + code + "\"") != std::string::npos) continue;
    out += (first ? "" : ",") + json_string(code) + ":[" + std::to_string(*terrain_colour(code, 1)) + "," +
           std::to_string(*terrain_colour(code, 0)) + "]";
    first = false;
  }
  out += "},\"palette\":[";
  for (std::size_t i = 0; i < kPlayPalette.size(); ++i) {
    const Rgb& c = kPlayPalette[i];
    out += (i ? ",[" : "[") + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "]";
  }
  return give(out + "]}");
}

// The catalogue: a row a slot.
const char* ws_catalogue() {
  std::string out = "[";
  for (int level = 0; level < kLevelSlots; ++level) {
    const float l = static_cast<float>(level);
    const Point worm = worm_start(l, 1), pellet = pellet_position(l), marker = marker_anchor(l);
    if (level) out += ",";
    out += "{\"file\":" + json_string(level_file_name(l)) + ",\"worm\":[" + number(worm.x) + "," + number(worm.y) + "],\"pellet\":[" +
           number(pellet.x) + "," + number(pellet.y) + "],\"marker\":[" + number(marker.x) + "," + number(marker.y) +
           "],\"rampTriangle\":" + (has_ramp_triangle(l) ? "true" : "false") + ",\"rampBox\":" + (has_ramp_box(l) ? "true" : "false") +
           ",\"band\":" + (has_hazard_band(l) ? "true" : "false") + "}";
  }
  return give(out + "]");
}

// The solve of `level` as `wumple-level solve --level N` runs it (with
// `free`, --free), level by level: ws_solve_step solves the next level and
// says whether another follows.
void ws_solve_begin(int level, int free) {
  solving = std::make_unique<CampaignSolve>(*session, level, free ? Pace::free : Pace::person);
}
int ws_solve_next_level() { return solving->next_level(); }
int ws_solve_step() { return solving->step() ? 1 : 0; }

// The run: {"output":..., "complete":bool, "failure":..., "levels":[{level,
// file, found, frames, keys, states, framesTried, summary}], "route":{
// "start":[x,y], "keys":[...], "track":[[x,y,facing],...]}} with the route
// of the last level solved.
const char* ws_solve_result() {
  const CampaignRun& run = solving->run();
  std::string out = "{\"output\":" + json_string(solving->output()) + ",\"complete\":" + (run.complete ? "true" : "false") +
                    ",\"failure\":" + json_string(run.failure) + ",\"levels\":[";
  for (std::size_t i = 0; i < run.levels.size(); ++i) {
    const LevelRun& lr = run.levels[i];
    const Route& r = lr.route;
    if (i) out += ",";
    out += "{\"level\":" + std::to_string(lr.level) + ",\"file\":" + json_string(lr.file) + ",\"found\":" + (r.found ? "true" : "false") +
           ",\"frames\":" + std::to_string(r.frames) + ",\"keys\":" + std::to_string(key_count(r)) +
           ",\"states\":" + std::to_string(r.states) + ",\"framesTried\":" + std::to_string(r.frames_played) +
           ",\"summary\":" + json_string(route_summary(r)) + "}";
  }
  out += "],\"route\":";
  if (run.levels.empty() || !run.levels.back().route.found) {
    out += "null";
  } else {
    const LevelRun& lr = run.levels.back();
    out += "{\"start\":[" + number(lr.start_x) + "," + number(lr.start_y) + "],\"keys\":[";
    for (std::size_t f = 0; f < lr.route.keys.size(); ++f) out += (f ? "," : "") + json_string(lr.route.keys[f]);
    out += "],\"track\":[";
    for (std::size_t f = 0; f < lr.route.track.size(); ++f) {
      const WormPlace& w = lr.route.track[f];
      out += (f ? ",[" : "[") + number(w.x) + "," + number(w.y) + "," + number(w.facing) + "]";
    }
    out += "]}";
  }
  return give(out + "}");
}

}  // extern "C"
