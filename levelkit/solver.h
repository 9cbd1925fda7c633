// The level solver: the shortest way from the worm's start to the pellet,
// found by playing the real game's frames on the real pixels, and the
// campaign player that reaches every level as the real program does (the
// title, then level after level by their solved routes) and writes the
// whole run as a wumple-headless script.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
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

// One level of a campaign run.
struct LevelRun {
  int level = 0;
  std::string file;
  Route route;
  // Keyboard calls the program has made before the level's first frame.
  long long calls_before = 0;
  // The first frame's worm start, for the script's comments.
  float start_x = 0, start_y = 0;
  // Attempts that died in their first frame before the one the route plays
  // (a ramp's hold carried in from an earlier level kills a worm that
  // starts below row 180; the fall lets go of it, and the level is set up
  // again as after any death).
  int deaths = 0;
};

// Which routes a campaign player plays: the shortest, or the forgiving
// ones (levelkit/forgiveness.h).
enum class Routes { shortest, forgiving };

// The real program from the title: "1" at the first menu poll, then each
// level set up by the game's own set_up_level, solved, and played to its
// pellet by the game's own run_play_loop with the route's keys, so that
// every later level starts from exactly the state (starfield, checker
// phase, tile colour, ground colour, ramp flag, band) the real run gives
// it. Works in the current directory.
class CampaignPlayer {
 public:
  explicit CampaignPlayer(Pace pace, Routes routes = Routes::shortest);
  CampaignPlayer(const CampaignPlayer&) = delete;
  CampaignPlayer& operator=(const CampaignPlayer&) = delete;

  // Sets up the current level (the level index in state()).
  void set_up();
  // Solves the level just set up, by the player's kind of route.
  Route solve() const;
  // Plays the level just set up with the route's keys; true when the
  // pellet is reached in the route's last frame, after the victory tune
  // (the level index is then one higher).
  bool play(const Route& route);
  // Whether the level just set up kills the worm in its first frame,
  // whatever key it is given.
  bool dies_at_once() const;
  // Plays such an attempt to its death; true when it died in frame 1. The
  // level is then to be set up again.
  bool die();

  Machine& machine() { return m_; }
  GameState& state() { return g_; }
  const Machine& machine() const { return m_; }
  const GameState& state() const { return g_; }
  HeadlessHost& host() { return host_; }
  Pace pace() const { return pace_; }
  Routes routes() const { return routes_; }

 private:
  Pace pace_;
  Routes routes_;
  HeadlessHost host_;
  Machine m_;
  GameState g_;
};

struct CampaignRun {
  Pace pace = Pace::person;
  Routes routes = Routes::shortest;
  std::vector<LevelRun> levels;  // the levels solved and played, from 0
  bool complete = false;         // every level up to the last asked for
  std::string failure;           // why not, when not
  // Keyboard calls made before the first frame of the level after the last.
  long long calls_after = 0;
};

// Solves and plays levels 0 to last_level in the current directory. Stops
// at the first level without a way (or whose route does not replay). A
// level whose attempt dies in its first frame is let die and set up again,
// as the real program does, before it is solved.
CampaignRun solve_campaign(int last_level, Pace pace);
// The same on a player that has just started (at the title's "1"); the
// player then stands where the real program stands after the last level's
// victory tune, ready to set up the next.
// `before_play`, when given, is told of each level once its route is found,
// with the player standing at the level's set-up, before the route is
// played.
using LevelObserver = std::function<void(const CampaignPlayer&, const LevelRun&)>;
CampaignRun solve_campaign(CampaignPlayer& player, int last_level, const LevelObserver& before_play = {});

// The campaign run as a wumple-headless script: polls 2 and key 1 start the
// campaign at the first menu poll, then every key at its frame's poll;
// `#` comments name each level, its route and frames. It ends at the first
// poll of the level after the last (after the last level of all, the
// program ends by itself at the completion screen). `made_by` is the
// command line that made it, written at the top.
std::string campaign_script(const CampaignRun& run, const std::string& made_by);

}  // namespace wumple
