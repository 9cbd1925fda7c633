// How forgiving a level is to a person's timing: the forgiving route (the
// way to the pellet whose keys have the widest timing windows, each key
// pressed in the middle of its window), each key's window for a player who
// watches the screen, and how often the route still reaches the pellet when
// every key is pressed a few frames early or late.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "levelkit/solver.h"
#include "level/game_state.h"
#include "platform/machine.h"

namespace wumple {

// The forgiving route presses a key at least this many frames inside each
// edge of its window where the window allows (a fifth of a second); a key
// whose window is narrower is pressed in its middle.
inline constexpr int kEnoughMargin = 6;

// One key of a route and the frames at which a player who watches the
// screen may press it: pressed at any of them, with the earlier keys as the
// route has them and the rest of the way planned anew afterwards, the worm
// still reaches the pellet at a person's pace.
struct KeyWindow {
  int frame = 0;          // the frame that reads the key, from 1
  std::string key;        // as a script names it
  WormPlace before{};     // the worm when the frame begins
  int earliest = 0;       // the window, in frames from `frame`: earliest <= 0 <= latest
  int latest = 0;
  // The window reaches back to the frame after the previous key (or to the
  // level's first frame): the board does not close it on that side.
  bool from_previous = false;
  // Pressing it later still works as far as the search looks: the board
  // does not close it on that side either.
  bool open_ended = false;
  // What the worm is doing: "ground", "water", "ramp" or "band", and
  // whether the key turns, steps or jumps: "turn on water", "jump on band".
  std::string where;
  // The frames, around `frame` and at most kEnoughMargin away, at which
  // pressing it with every other key where the route has it still reaches
  // the pellet (measure_forgiveness, levelkit/forgiveness_report.h, fills
  // these in).
  int replay_earliest = 0, replay_latest = 0;
  // Frames in the window; open-ended windows count as long as the search
  // looked.
  int length() const { return latest - earliest + 1; }
  // How far the key lies inside its window on the side the board closes.
  int margin() const;
};

// The forgiving route from a level as its set-up leaves it (the board
// drawn, no frame played): among all person-paced routes to the pellet the
// one that presses no key nearer than kEnoughMargin frames to an edge of its
// window unless it must, and then as few and as far inside as can be; the
// shortest in frames among those. `found` is false when there is no way.
Route find_forgiving_route(const Machine& start, const GameState& g);

// Each key's window on a route that reaches the pellet from this start.
std::vector<KeyWindow> watching_windows(const Machine& start, const GameState& g, const Route& route);

// The key of a route whose window is the narrowest (the first of equals);
// -1 for a route without keys.
int tightest_window(const std::vector<KeyWindow>& windows);

// Plays the level on the real game from this start with the route's keys,
// key i pressed `shifts[i]` frames from its frame. A person keeps the keys
// in order: a key moved onto or before the frame of the key before it is
// pressed in that same frame, and the keyboard buffer hands it to the game
// one frame later, as it does any two keys pressed together; a key moved
// before the first frame is pressed before the level begins and read in
// the first. True when the worm reaches the pellet within 90 frames of the
// route's own last frame.
bool replay_shifted(const Machine& start, const GameState& g, const Route& route, const std::vector<int>& shifts);

struct JitterResult {
  int spread = 0;     // every key moved by a whole number of frames in -spread..spread
  int trials = 0;
  int successes = 0;
  double rate() const { return trials > 0 ? static_cast<double>(successes) / trials : 0; }
};

// `trials` replays with every key moved at random, each by its own uniform
// draw from -spread..spread. The draws come from `seed` (with the level and
// the spread mixed in) and trial i always gets the same ones, however many
// threads (`jobs`) share the work: the figures are the same on every run.
JitterResult jitter_success(const Machine& start, const GameState& g, const Route& route, int spread, int trials,
                            std::uint64_t seed, int jobs);

}  // namespace wumple
