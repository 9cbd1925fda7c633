// The level catalogue: for every level index, the file that holds its board,
// where the worm starts, where the pellet lies, where the marker tile goes,
// and whether the level carries the ramp scenery or the hazard band; and the
// one row that the random game takes its file and worm start from.
#include <stdexcept>
#include <string>

#include "level/level.h"

namespace wumple {
namespace {

// Which ramp structures a level shows over its board.
enum class Ramp { none, triangle, triangle_and_box };

struct LevelRow {
  const char* file;
  Point worm_start;
  Point pellet;
  Point marker;
  Ramp ramp;
  bool hazard_band;
};

// Everything that differs from level to level apart from the board itself,
// one row per level index 0 to 15.
constexpr LevelRow kLevels[] = {
    {"l1.txt",   {50, 105},  {43, 20}, {290, 140}, Ramp::triangle_and_box, false},  // 0
    {"le1.iso",  {50, 175},  {73, 20}, {290, 140}, Ramp::none,             false},  // 1
    {"le2.iso",  {100, 175}, {43, 20}, {290, 140}, Ramp::none,             false},  // 2
    {"le4.iso",  {50, 175},  {43, 20}, {290, 140}, Ramp::none,             false},  // 3
    {"le5.iso",  {200, 175}, {43, 20}, {290, 140}, Ramp::none,             false},  // 4
    {"le6.iso",  {200, 175}, {43, 20}, {290, 140}, Ramp::none,             false},  // 5
    {"ll7.iso",  {60, 185},  {43, 20}, {290, 140}, Ramp::none,             false},  // 6
    {"zub.iso",  {50, 175},  {43, 20}, {290, 140}, Ramp::triangle,         false},  // 7
    {"s.iso",    {200, 105}, {43, 20}, {290, 140}, Ramp::none,             false},  // 8
    {"ll9.iso",  {50, 175},  {43, 20}, {140, 110}, Ramp::none,             false},  // 9
    {"ll10.iso", {50, 175},  {43, 20}, {290, 140}, Ramp::none,             false},  // 10
    {"ll11.iso", {50, 175},  {43, 20}, {290, 140}, Ramp::none,             false},  // 11
    {"l12.iso",  {290, 135}, {43, 20}, {290, 140}, Ramp::none,             false},  // 12
    {"ll12.iso", {50, 175},  {43, 20}, {290, 140}, Ramp::none,             true},   // 13
    {"ll12.iso", {50, 175},  {43, 20}, {290, 140}, Ramp::none,             true},   // 14
    {"s.iso",    {50, 175},  {43, 20}, {290, 140}, Ramp::none,             true},   // 15
};

// The random game: its board is generated anew for every attempt and it is
// played at level index 0, whose pellet, marker and ramps it shows; only the
// file and the worm start come from here.
constexpr LevelRow kRandomGame =
    {kRandomLevelFile, {200, 105}, {43, 20}, {290, 140}, Ramp::triangle_and_box, false};

constexpr int kLevelCount = sizeof kLevels / sizeof kLevels[0];
static_assert(kLevelCount == 16);

// The lookups below answer a random game from level index 0; its row must
// agree with that one on everything but the file and the worm start.
static_assert(kRandomGame.pellet.x == kLevels[0].pellet.x && kRandomGame.pellet.y == kLevels[0].pellet.y);
static_assert(kRandomGame.marker.x == kLevels[0].marker.x && kRandomGame.marker.y == kLevels[0].marker.y);
static_assert(kRandomGame.ramp == kLevels[0].ramp && kRandomGame.hazard_band == kLevels[0].hazard_band);

// The row of a level index, or nothing for an index outside the campaign.
const LevelRow* find_row(float level_index) {
  for (int i = 0; i < kLevelCount; ++i) {
    if (level_index == static_cast<float>(i)) return &kLevels[i];
  }
  return nullptr;
}

const LevelRow& row(float level_index) {
  const LevelRow* r = find_row(level_index);
  if (r == nullptr) {
    throw std::out_of_range("no level with index " + std::to_string(level_index));
  }
  return *r;
}

}  // namespace

const char* level_file_name(float level_index) { return row(level_index).file; }

Point worm_start(float level_index, float game_mode) {
  if (game_mode == 2) return kRandomGame.worm_start;
  return row(level_index).worm_start;
}

Point pellet_position(float level_index) { return row(level_index).pellet; }

Point marker_anchor(float level_index) { return row(level_index).marker; }

bool has_ramp_triangle(float level_index) {
  const LevelRow* r = find_row(level_index);
  return r != nullptr && r->ramp != Ramp::none;
}

bool has_ramp_box(float level_index) {
  const LevelRow* r = find_row(level_index);
  return r != nullptr && r->ramp == Ramp::triangle_and_box;
}

bool has_hazard_band(float level_index) {
  const LevelRow* r = find_row(level_index);
  return r != nullptr && r->hazard_band;
}

}  // namespace wumple
