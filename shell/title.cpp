// The title screen and the main menu: the lettering, the emblem, the pause
// and the menu poll with its dispatch.
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "platform/services.h"
#include "shell/game.h"

namespace wumple {

namespace {

// The title's lettering, "Wumple" five rows high with the p's descender
// below and the underline bar; '#' marks a block. Each row starts after the
// 8-column margin. Every stroke is at least four blocks wide, so that after
// its three shades it shows a full block.
constexpr std::string_view kLettering[7] = {
    "####......####.####.####.##############.#########.####..######",
    "####......####.####.####.####.####.####.####.####.####..####..",
    "####.####.####.####.####.####.####.####.#########.####..#####.",
    "####.####.####.####.####.####.####.####.####......####..####..",
    "##############.#########.####.####.####.####......#####.######",
    "........................................####..................",
    ".#############################################################",
};

// The emblem beside the title words: "ISO" for the board's slant.
constexpr std::string_view kEmblem[5] = {
    "####.#########.#########",
    "####.####......####.####",
    "####.#########.####.####",
    "####......####.####.####",
    "####.#########.#########",
};

// The words beside the emblem, from column 64.
constexpr std::string_view kTitleWords[5] = {"Wumple", "the", "isometric", "worm", "======"};

constexpr std::string_view kMenu =
    "    1) Play   2) Instructions  3) Story  4) Random Generated Level  5) Exit";
constexpr std::string_view kAfterPause = "        Steer the worm to the purple pellet on all sixteen boards!";

constexpr char kLightShade = static_cast<char>(176), kMediumShade = static_cast<char>(177),
               kDarkShade = static_cast<char>(178), kFullBlock = static_cast<char>(219);

// Every horizontal run of blocks gets a graded left edge: light, medium and
// dark shade, then full blocks.
std::string shade_runs(std::string_view pattern) {
  std::string out(pattern.size(), ' ');
  size_t run = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    run = pattern[i] == '#' ? run + 1 : 0;
    if (run == 0) continue;
    out[i] = run == 1 ? kLightShade : run == 2 ? kMediumShade : run == 3 ? kDarkShade : kFullBlock;
  }
  return out;
}

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

void draw_title(Machine& m) {
  select_screen(m, ScreenMode::text);
  set_text_colour(m, 5);
  print_line(m, std::string(80, '-'));
  print_line(m, "");
  for (std::string_view row : kLettering) print_line(m, padded(std::string(8, ' ') + shade_runs(row), 70));
  print_line(m, "");
  print_line(m, "");
  for (int i = 0; i < 5; ++i)
    print_line(m, padded(std::string(8, ' ') + shade_runs(kEmblem[i]), 63) + std::string(kTitleWords[i]));
  print_line(m, "");
  wait_key(m, 1);
  print_line(m, kAfterPause);
  print_line(m, "");
  print_line(m, "");
  print_line(m, "");
  print_line(m, kMenu);
}

}  // namespace

void run_title_loop(Machine& m, GameState& g) {
  for (;;) {
    draw_title(m);
    for (;;) {
      const std::string key = poll_key(m);
      if (key == "1" || key == "4") {
        g.game_mode = key == "1" ? 1 : 2;
        select_screen(m, ScreenMode::play);
        g.level_index = 0;
        return;
      }
      if (key == "2" || key == "3") {
        clear_screen(m);
        if (key == "2") show_instructions(m); else show_story(m);
        break;
      }
      if (key == "5") run_command(m, kOutsideCommand);
    }
  }
}

}  // namespace wumple
