// Tests of the colour-vision palettes: the colour difference measured
// right (the published CIEDE2000 test pairs, and the game's own colours
// as they were measured before any palette), every pair of colours a
// player must tell apart at least 20 apart for the eyes its palette is
// made for and no closer than the classic colours for normal vision, and
// the palettes shown only in the picture. Prints the table of every pair
// under every palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/common/picture/colour_difference.h"
#include "host/common/picture/colour_vision.h"
#include "host/common/picture/scaler.h"
#include "level/level.h"
#include "platform/palette.h"

namespace wumple {
namespace {

TEST(ColourDifference, TheFormulaGivesThePublishedTestPairs) {
  // The 34 pairs of Sharma, Wu and Dalal (2005): L*a*b* of each colour
  // and ΔE00 to four places. They reach every branch of the formula: hue
  // angles on both sides of 0 and 180 degrees, a grey against a colour.
  const double pairs[][7] = {
      {50.0000, 2.6772, -79.7751, 50.0000, 0.0000, -82.7485, 2.0425},
      {50.0000, 3.1571, -77.2803, 50.0000, 0.0000, -82.7485, 2.8615},
      {50.0000, 2.8361, -74.0200, 50.0000, 0.0000, -82.7485, 3.4412},
      {50.0000, -1.3802, -84.2814, 50.0000, 0.0000, -82.7485, 1.0000},
      {50.0000, -1.1848, -84.8006, 50.0000, 0.0000, -82.7485, 1.0000},
      {50.0000, -0.9009, -85.5211, 50.0000, 0.0000, -82.7485, 1.0000},
      {50.0000, 0.0000, 0.0000, 50.0000, -1.0000, 2.0000, 2.3669},
      {50.0000, -1.0000, 2.0000, 50.0000, 0.0000, 0.0000, 2.3669},
      {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0009, 7.1792},
      {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0010, 7.1792},
      {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0011, 7.2195},
      {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0012, 7.2195},
      {50.0000, -0.0010, 2.4900, 50.0000, 0.0009, -2.4900, 4.8045},
      {50.0000, -0.0010, 2.4900, 50.0000, 0.0010, -2.4900, 4.8045},
      {50.0000, -0.0010, 2.4900, 50.0000, 0.0011, -2.4900, 4.7461},
      {50.0000, 2.5000, 0.0000, 50.0000, 0.0000, -2.5000, 4.3065},
      {50.0000, 2.5000, 0.0000, 73.0000, 25.0000, -18.0000, 27.1492},
      {50.0000, 2.5000, 0.0000, 61.0000, -5.0000, 29.0000, 22.8977},
      {50.0000, 2.5000, 0.0000, 56.0000, -27.0000, -3.0000, 31.9030},
      {50.0000, 2.5000, 0.0000, 58.0000, 24.0000, 15.0000, 19.4535},
      {50.0000, 2.5000, 0.0000, 50.0000, 3.1736, 0.5854, 1.0000},
      {50.0000, 2.5000, 0.0000, 50.0000, 3.2972, 0.0000, 1.0000},
      {50.0000, 2.5000, 0.0000, 50.0000, 1.8634, 0.5757, 1.0000},
      {50.0000, 2.5000, 0.0000, 50.0000, 3.2592, 0.3350, 1.0000},
      {60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644},
      {63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.2630},
      {61.2901, 3.7196, -5.3901, 61.4292, 2.2480, -4.9620, 1.8731},
      {35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645},
      {22.7233, 20.0904, -46.6940, 23.0331, 14.9730, -42.5619, 2.0373},
      {36.4612, 47.8580, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146},
      {90.8027, -2.0831, 1.4410, 91.1528, -1.6435, 0.0447, 1.4441},
      {90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381},
      {6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377},
      {2.0776, 0.0795, -1.1350, 0.9033, -0.0636, -0.5514, 0.9082},
  };
  for (const auto& p : pairs) {
    const Lab x{p[0], p[1], p[2]}, y{p[3], p[4], p[5]};
    EXPECT_NEAR(ciede2000(x, y), p[6], 0.00005) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_NEAR(ciede2000(y, x), p[6], 0.00005) << "the other way round";
  }
}

TEST(ColourDifference, SrgbToLabAndTheSimulatedEyesGiveKnownValues) {
  // sRGB white, black and primaries in L*a*b* (D65).
  const struct {
    Rgb c;
    Lab lab;
  } colours[] = {
      {{255, 255, 255}, {100.0, 0.0, 0.0}},
      {{0, 0, 0}, {0.0, 0.0, 0.0}},
      {{255, 0, 0}, {53.2408, 80.0925, 67.2032}},
      {{0, 255, 0}, {87.7347, -86.1827, 83.1793}},
      {{0, 0, 255}, {32.2970, 79.1875, -107.8602}},
  };
  for (const auto& [c, want] : colours) {
    const Lab got = lab_of(c);
    EXPECT_NEAR(got.l, want.l, 0.01) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(got.a, want.a, 0.01) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(got.b, want.b, 0.01) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
  // Greys look the same to every eye (each matrix row sums to 1), and a
  // red and a green a red-green eye cannot tell apart come out alike.
  for (Vision v : {Vision::normal, Vision::protanopia, Vision::deuteranopia, Vision::tritanopia}) {
    const SeenRgb grey = seen_by(v, Rgb{128, 128, 128});
    EXPECT_NEAR(grey.r, 128, 0.6);
    EXPECT_NEAR(grey.g, 128, 0.6);
    EXPECT_NEAR(grey.b, 128, 0.6);
  }
  EXPECT_GT(seen_difference(Vision::normal, {170, 0, 0}, {0, 170, 0}), 70);
  EXPECT_LT(seen_difference(Vision::deuteranopia, {170, 0, 0}, {0, 170, 0}), 20);
}

// A colour the player must tell from others, by its index on the play
// screen and its name.
struct Named {
  int index;
  std::string name;
};

int terrain(const char* code, float phase) { return *terrain_colour(code, phase); }

// Every pair a player must tell apart, from the game's own colours.
std::vector<std::pair<Named, Named>> pairs_to_tell_apart() {
  const std::vector<Named> walkable = {
      {terrain("6", 1), "path"},    {terrain("6", 0), "path'"},   {terrain("2", 1), "grass"},
      {terrain("2", 0), "grass'"},  {terrain("7", 1), "gravel"},  {terrain("7", 0), "gravel'"},
  };
  const std::vector<Named> water = {{terrain("1", 1), "water"}, {terrain("1", 0), "water'"}};
  const std::vector<Named> lava = {{terrain("4", 1), "lava"}, {terrain("4", 0), "lava'"}};
  const Named gap{terrain("0", 1), "gap"};
  // The band is painted in the lava's and the grass's colours; the pellet
  // is a magenta disc, the worm light cyan, the stars white.
  const Named band_red{4, "band red"}, band_green{2, "band green"};
  const Named pellet{5, "pellet"}, worm{11, "worm"}, star{15, "star"};

  std::vector<std::pair<Named, Named>> pairs = {{band_red, band_green}};
  for (const Named& l : lava) {
    for (const Named& t : walkable) pairs.push_back({l, t});
    for (const Named& w : water) pairs.push_back({l, w});
  }
  for (const Named& w : water)
    for (const Named& t : walkable) pairs.push_back({w, t});
  std::vector<Named> tiles = walkable;
  tiles.insert(tiles.end(), water.begin(), water.end());
  tiles.insert(tiles.end(), lava.begin(), lava.end());
  tiles.push_back(gap);
  for (const Named& who : {pellet, worm})
    for (const Named& t : tiles) pairs.push_back({who, t});
  pairs.push_back({star, gap});
  return pairs;
}

Screen play_screen_in(const std::array<Rgb, 256>& palette) {
  Screen s{};
  s.mode = ScreenMode::play;
  s.width = 320;
  s.height = 200;
  s.colours = 256;
  s.palette = palette.data();
  return s;
}

double difference(const std::vector<Rgb>& colours, Vision v, const std::pair<Named, Named>& pair) {
  return seen_difference(v, colours[pair.first.index], colours[pair.second.index]);
}

TEST(ColourVision, TheClassicColoursMeasureAsTheyWereMeasuredBefore) {
  // The game's own colours, as measured when the palettes were made: the
  // closest pair and the red-green pair, for each eye.
  const std::vector<Rgb> classic = shown_colours(play_screen_in(kPlayPalette), ColourPalette::classic);
  const Named lava{4, "lava"}, path{6, "path"}, grass{2, "grass"};
  const struct {
    Named a, b;
    Vision v;
    double de;
  } cases[] = {
      {lava, path, Vision::normal, 18.05},       {lava, path, Vision::deuteranopia, 8.4},
      {lava, path, Vision::protanopia, 13.1},    {lava, path, Vision::tritanopia, 12.5},
      {lava, grass, Vision::normal, 74.5},       {lava, grass, Vision::deuteranopia, 19.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(difference(classic, c.v, {c.a, c.b}), c.de, 0.05) << c.a.name << " / " << c.b.name;
  }
}

Vision made_for(ColourPalette p) {
  switch (p) {
    case ColourPalette::protan:
      return Vision::protanopia;
    case ColourPalette::deutan:
      return Vision::deuteranopia;
    case ColourPalette::tritan:
      return Vision::tritanopia;
    case ColourPalette::classic:
      break;
  }
  return Vision::normal;
}

TEST(ColourVision, EachPaletteKeepsEveryPairApartForTheEyesItIsMadeFor) {
  const Vision eyes[] = {Vision::normal, Vision::protanopia, Vision::deuteranopia, Vision::tritanopia};
  const std::vector<Rgb> classic = shown_colours(play_screen_in(kPlayPalette), ColourPalette::classic);
  const auto pairs = pairs_to_tell_apart();
  double classic_worst_normal = 1e9;
  for (const auto& pair : pairs) classic_worst_normal = std::min(classic_worst_normal, difference(classic, Vision::normal, pair));

  std::string table = "ΔE00 of each pair: normal, protanopia, deuteranopia, tritanopia, for each palette\n";
  table += "pair                      ";
  for (ColourPalette p : kColourPalettes) table += "| " + palette_name(p) + std::string(26 - palette_name(p).size(), ' ');
  table += "\n";
  for (const auto& pair : pairs) {
    char name[32];
    std::snprintf(name, sizeof name, "%-12s %-12s ", pair.first.name.c_str(), pair.second.name.c_str());
    table += name;
    for (ColourPalette p : kColourPalettes) {
      const std::vector<Rgb> colours = shown_colours(play_screen_in(kPlayPalette), p);
      table += "|";
      for (Vision v : eyes) {
        char cell[16];
        std::snprintf(cell, sizeof cell, " %5.1f", difference(colours, v, pair));
        table += cell;
      }
      table += "   ";
      if (p == ColourPalette::classic) continue;
      EXPECT_GE(difference(colours, made_for(p), pair), 20.0)
          << palette_name(p) << ": " << pair.first.name << " / " << pair.second.name;
      // Normal eyes lose nothing: each pair at least as far apart as the
      // classic colours' closest.
      EXPECT_GE(difference(colours, Vision::normal, pair), std::min(classic_worst_normal, difference(classic, Vision::normal, pair)))
          << palette_name(p) << " for normal eyes: " << pair.first.name << " / " << pair.second.name;
    }
    table += "\n";
  }
  std::printf("%s", table.c_str());
}

TEST(ColourVision, OnlyThePictureIsRecolouredAndClassicChangesNothing) {
  // The play screen takes the palette's changes and keeps every other
  // colour; the text screens keep all of theirs; classic changes nothing.
  Screen text{};
  text.mode = ScreenMode::text;
  text.colours = 16;
  text.palette = kTextPalette.data();
  for (ColourPalette p : kColourPalettes) {
    const std::vector<Rgb> on_text = shown_colours(text, p);
    ASSERT_EQ(on_text.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      EXPECT_TRUE(on_text[i].r == kTextPalette[i].r && on_text[i].g == kTextPalette[i].g &&
                  on_text[i].b == kTextPalette[i].b)
          << palette_name(p) << " " << i;
    }
    const std::vector<Rgb> on_play = shown_colours(play_screen_in(kPlayPalette), p);
    ASSERT_EQ(on_play.size(), 256u);
    for (int i = 0; i < 256; ++i) {
      Rgb want = kPlayPalette[i];
      for (const PaletteChange& c : palette_changes(p))
        if (c.index == i) want = c.colour;
      EXPECT_TRUE(on_play[i].r == want.r && on_play[i].g == want.g && on_play[i].b == want.b)
          << palette_name(p) << " " << i;
    }
    EXPECT_EQ(parse_palette(palette_name(p)), p);
  }
  EXPECT_TRUE(palette_changes(ColourPalette::classic).empty());
  EXPECT_EQ(parse_palette("Deutan"), ColourPalette::deutan);
  EXPECT_EQ(parse_palette("red"), std::nullopt);

  // The scaler draws a lava pixel in the palette's red, and the screen it
  // read keeps its index.
  Screen play = play_screen_in(kPlayPalette);
  play.pixels.assign(320 * 200, 4);
  PixelPacking packing;
  PictureScaler scaler;
  scaler.prepare(play, 320, 200, packing, false, ColourPalette::deutan);
  EXPECT_TRUE(scaler.prepared_for(play, ColourPalette::deutan));
  EXPECT_FALSE(scaler.prepared_for(play, ColourPalette::classic));
  scaler.take_changes(play);
  const Rgb red = shown_colours(play, ColourPalette::deutan)[4];
  EXPECT_EQ(scaler.scale_row(play, 0)[0], packing.pack(red.r, red.g, red.b));
  EXPECT_EQ(play.pixels[0], 4);
  scaler.prepare(play, 320, 200, packing, false, ColourPalette::classic);
  scaler.take_changes(play);
  EXPECT_EQ(scaler.scale_row(play, 0)[0], packing.pack(kPlayPalette[4].r, kPlayPalette[4].g, kPlayPalette[4].b));
}

}  // namespace
}  // namespace wumple
