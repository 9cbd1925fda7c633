// The screens of text: instructions and story from the menu, and the
// completion screen with the closing credits after the last level.
#include <string_view>

#include "platform/screen.h"
#include "platform/services.h"
#include "shell/game.h"

namespace wumple {

namespace {

// What the instructions screen says, line by line, blanks included.
constexpr std::string_view kInstructions[] = {
    " Q, A, O & P are NE, SW, W & E.",
    " Space is jump, you jump the way ",
    " that you are facing at the time.",
    " The level is 1 isometric screen",
    " You are a small green circular",
    " worm. Your first tast is to spot",
    " where you start, then find and ",
    " collect the purple slug pelet.",
    " once you've done this you go to the",
    " next level. There are 16 levels,",
    " Walk on grass, path, gravle and",
    " tarmack, don't step on lava or gaps",
    " in the floor, water will make you",
    " slide straight across, make sure ",
    " nothing harmful is on the other",
    " side!",
    " Good Luck!",
};

// The story, twelve lines of at most 40 characters; the thirteenth is
// printed in pieces around a number.
constexpr std::string_view kStory[] = {
    " Twice Wumple saved his family of slugs",
    " and worms. Then he slimmed down and",
    " squeezed through a small hole in a wall",
    " and learned that his whole life is an",
    " experiment: he and the other fat worms",
    " are prototype mutant warriors. He heard",
    " his creator plan to make the ultimate",
    " life form and take over the Earth. Now",
    " he must escape from the mutation labs",
    " and warn the wise old snail, who will",
    " gather an elite team of six. But first",
    " Wumple has to come out of his",
};

// The one number of the program that is never given a value.
constexpr float kNeverSet = 0;

void show_text_screen(Machine& m, void (*print)(Machine&)) {
  // The text screen is already shown: selecting it again changes nothing.
  select_screen(m, ScreenMode::text);
  print(m);
  wait_key(m, 0);
  select_screen(m, ScreenMode::play);
}

}  // namespace

void show_instructions(Machine& m) {
  show_text_screen(m, [](Machine& mm) {
    for (std::string_view line : kInstructions) print_line(mm, line);
  });
}

void show_story(Machine& m) {
  show_text_screen(m, [](Machine& mm) {
    for (std::string_view line : kStory) print_line(mm, line);
    print_text(mm, " shell ");
    print_number(mm, kNeverSet);
    print_line(mm, " this!");
  });
}

// The closing credits: each line in its own text colour.
struct CreditLine {
  int colour;
  std::string_view text;
};
constexpr CreditLine kCredits[] = {
    {15, "Game, Level, Character, and Graphics Design = the Wumple team."},
    {6, "Wumple's Name Design = the Wumple team."},
    {9, "Music and Programming = the Wumple team"},
    {2, "Additional Level design = the Wumple team"},
    {12, "Game Testing = the Wumple team, our friends,"},
};
constexpr CreditLine kLaterCredits[] = {
    {5, "Story & Sprites = the Wumple team"},
    {8, "Supplys = the Wumple team"},
    {4, "Special Thanks to = everyone who tried it,"},
    {3, "& All You Players! "},
};

constexpr const char* kCompletionTune = "<a8a8b8>c4<a8a8b8>c4<b8>e8<b8>e16c16d16c16<b16a8";

void show_completion(Machine& m) {
  print_line(m, "CONGRATS! You Completed The Entire Game!");
  print_line(m, "=========================================");
  print_line(m, "");
  for (const CreditLine& c : kCredits) {
    set_text_colour(m, c.colour);
    print_line(m, c.text);
  }
  // The testers' second line, around the never-set number.
  print_text(m, "and the ");
  print_number(m, kNeverSet);
  print_line(m, " bugs they found.");
  for (const CreditLine& c : kLaterCredits) {
    set_text_colour(m, c.colour);
    print_line(m, c.text);
  }
  print_line(m, "");
  for (int i = 0; i < 3; ++i) play_music(m, kCompletionTune);
}

}  // namespace wumple
