// The colour-vision palettes: the colours each one moves, and the screen's
// palette with them put in.
#include "host/common/picture/colour_vision.h"

#include <cctype>

namespace wumple {

namespace {

// Red-weak eyes (protan) see red dark and close to brown and dark green:
// the path turns orange and the lava a deeper, clearer red than the
// path's, the dark grass darker, the gravel warmer, and the pellet pale
// enough to stand off the water.
constexpr PaletteChange kProtan[] = {
    {4, {174, 28, 5}},     // lava, the band's red
    {12, {247, 0, 28}},    // lava of the other checker
    {5, {215, 151, 194}},  // the pellet
    {6, {224, 133, 34}},   // path
    {192, {0, 32, 23}},    // grass of the other checker
    {7, {174, 167, 152}},  // gravel
};

// Green-weak eyes (deutan) see red, brown and green all as olive: the
// lava stays red but darker than the path, which turns orange, and the
// grass brighter; the pellet pinker, the greys a little apart from it.
constexpr PaletteChange kDeutan[] = {
    {4, {193, 7, 10}},     // lava, the band's red
    {12, {177, 85, 83}},   // lava of the other checker
    {5, {211, 0, 142}},    // the pellet
    {6, {241, 123, 12}},   // path
    {2, {55, 198, 5}},     // grass, the band's green
    {7, {177, 173, 165}},  // gravel
    {8, {75, 73, 69}},     // gravel of the other checker
};

// Blue-weak eyes (tritan) see brown close to red and the water's blue
// close to dark green and grey: the path turns a greyer tan and the water
// a brighter blue; the pellet moves a little off the path.
constexpr PaletteChange kTritan[] = {
    {5, {158, 4, 156}},   // the pellet
    {6, {144, 121, 92}},  // path
    {1, {0, 56, 251}},    // water
};

}  // namespace

std::string palette_name(ColourPalette p) {
  switch (p) {
    case ColourPalette::protan:
      return "protan";
    case ColourPalette::deutan:
      return "deutan";
    case ColourPalette::tritan:
      return "tritan";
    case ColourPalette::classic:
      break;
  }
  return "classic";
}

std::optional<ColourPalette> parse_palette(std::string_view text) {
  std::string v;
  for (char c : text) v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (ColourPalette p : kColourPalettes) {
    if (palette_name(p) == v) return p;
  }
  return std::nullopt;
}

ColourPalette next_palette(ColourPalette p) {
  switch (p) {
    case ColourPalette::classic:
      return ColourPalette::protan;
    case ColourPalette::protan:
      return ColourPalette::deutan;
    case ColourPalette::deutan:
      return ColourPalette::tritan;
    case ColourPalette::tritan:
      break;
  }
  return ColourPalette::classic;
}

std::span<const PaletteChange> palette_changes(ColourPalette p) {
  switch (p) {
    case ColourPalette::protan:
      return kProtan;
    case ColourPalette::deutan:
      return kDeutan;
    case ColourPalette::tritan:
      return kTritan;
    case ColourPalette::classic:
      break;
  }
  return {};
}

std::vector<Rgb> shown_colours(const Screen& screen, ColourPalette p) {
  std::vector<Rgb> colours;
  if (!screen.palette) return colours;
  colours.assign(screen.palette, screen.palette + screen.colours);
  if (screen.mode != ScreenMode::play) return colours;
  for (const PaletteChange& change : palette_changes(p)) {
    if (change.index < screen.colours) colours[change.index] = change.colour;
  }
  return colours;
}

}  // namespace wumple
