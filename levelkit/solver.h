// The level solver: the shortest way from the worm's start to the pellet,
// found by playing the real game's frames on the real pixels, the route it
// gives and the frame model other searches over a level start from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "level/game_state.h"

namespace wumple {

// How often the route may press a key: a person manages one key every third
// frame at most (ten a second at 30 frames a second); `free` presses one in
// any frame.
enum class Pace { person, free };
inline constexpr int kPersonKeyEvery = 3;

// Where the worm is after one frame of a route.
struct WormPlace {
  float x, y, facing, ramp_flag;
};

struct Route {
  bool found = false;
  // The frame, counted from 1, whose ground probe reads the pellet. That
  // frame reads no key; every earlier one reads exactly one keyboard poll.
  int frames = 0;
  // The key of frames 1 to frames - 1 as the script names it ("p", "o", "q",
  // "a", "space"), empty for a frame without a key.
  std::vector<std::string> keys;
  // The worm after each of frames 1 to frames - 1.
  std::vector<WormPlace> track;
  // Frames of the route (counted from 1) that end with the worm's probe
  // pixel off the screen, where no terrain rule applies.
  std::vector<int> off_screen_frames;
  // What the search did: states reached and real play frames run.
  long long states = 0;
  long long frames_played = 0;
};

// The shortest route in frames from the machine and state as a level's
// set-up leaves them (the board drawn, no frame played yet), under the
// game's own rules: every step of the search is one real play_frame on a
// copy of the machine. States whose probe pixel lies on the level clock's
// cells (their pixels change every second) count as deadly, and so does any
// place outside x -100..420, y -100..300.
Route find_route(const Machine& start, const GameState& g, Pace pace);

// The frames of one level as the solver learns them, for searches of other
// kinds over the same level: a worm place (column, row, facing and ramp
// flag on the solver's grid), a key choice and a band moment give what one
// real play_frame does. Places and moments are small numbers; the band
// moments run from the level's first frame and loop once they repeat.
class FrameModel {
 public:
  FrameModel(const Machine& start, const GameState& g);
  ~FrameModel();
  FrameModel(const FrameModel&) = delete;
  FrameModel& operator=(const FrameModel&) = delete;

  // Key choices: 0 none, then "p", "o", "q", "a", "space".
  static constexpr int kKeys = 6;
  static std::string key_name(int key);
  // What the keyboard buffer holds for a key choice.
  static std::string key_chars(int key);
  // The choice a script's key name stands for; 0 for none.
  static int key_of(const std::string& name);

  static int places();
  // The worm's place before the first frame, or -1 when the search cannot
  // hold it (off the grid, on the clock's cells).
  int start_place() const { return start_place_; }
  int moments() const;
  int next_moment(int moment) const;

  // What a frame does: the worm's place afterwards, or one of these.
  static constexpr int kDies = -1, kReachesPellet = -2;
  int frame(int place, int key, int moment);

  static WormPlace where(int place);
  // The colour the worm's probe pixel shows at a place before the frame's
  // drawing (the board with the band as it stands at the moment); -1 off
  // the screen.
  int probe_colour(int place, int moment) const;
  long long frames_played() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int start_place_ = -1;
};

// The number of keys a route presses.
int key_count(const Route& r);
// The keys in order, runs folded: "q, space x4, o, space x4, o".
std::string route_summary(const Route& r);

}  // namespace wumple
