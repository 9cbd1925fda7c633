// The colour-vision palettes: the game's own colours (classic) or a set in
// which the colours a player must tell apart (deadly from safe ground, the
// band's two phases, the worm and the pellet from the tiles) stay apart
// for red-weak (protan, deutan) or blue-weak (tritan) eyes. Only the
// colours that would run together move; the rest keep the game's look. A
// palette is applied only where a host turns the screen's colour indices
// into pixels: the machine's screens and pixel reads never see it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace wumple {

enum class ColourPalette { classic, protan, deutan, tritan };

inline constexpr ColourPalette kColourPalettes[] = {ColourPalette::classic, ColourPalette::protan,
                                                   ColourPalette::deutan, ColourPalette::tritan};

// "classic", "protan", "deutan", "tritan", and back (any case).
std::string palette_name(ColourPalette p);
std::optional<ColourPalette> parse_palette(std::string_view text);
// The next palette after `p`, back to classic after the last.
ColourPalette next_palette(ColourPalette p);

// One colour index the palette shows in another colour.
struct PaletteChange {
  int index;
  Rgb colour;
};
// What `p` changes on the play screen; nothing for classic.
std::span<const PaletteChange> palette_changes(ColourPalette p);

// The colours `screen` is shown in under `p`: its own palette, with the
// palette's changes put in on the play screen (the board is there; the
// text screens keep the game's colours, nothing on them to tell apart).
std::vector<Rgb> shown_colours(const Screen& screen, ColourPalette p);

}  // namespace wumple
