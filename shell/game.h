// The game shell: title loop, menu, level loop and level set-up, and the
// information screens. `run_game` is the whole program on a machine.
#pragma once

#include "platform/machine.h"
#include "level/game_state.h"

namespace wumple {

// The program: title loop, menu, levels, completion. Returns when the
// program ends after the completion screen; failures and quits unwind as
// PlatformFailure and QuitRequest.
void run_game(Machine& m, GameState& g);

// Title screen and menu; returns the menu key chosen ("1" or "4") after
// dispatching "2", "3" and "5" itself.
void run_title_loop(Machine& m, GameState& g);
// Level loop from the current level index; returns to the title (false)
// or ends the program after the completion screen (true).
bool run_level_loop(Machine& m, GameState& g);
// The level set-up, in its fixed order, for the current level index and
// mode. The level makers' picture of a board leaves the starfield out.
void set_up_level(Machine& m, GameState& g, bool with_starfield = true);

void show_instructions(Machine& m);
void show_story(Machine& m);
void show_completion(Machine& m);

// The outside command of the menu and the end of the campaign.
inline constexpr const char* kOutsideCommand = "gof.exe";

}  // namespace wumple
