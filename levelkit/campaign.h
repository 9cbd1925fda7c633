// The campaign player: it reaches every level as the real program does (the
// title, then level after level by their solved routes, shortest or
// forgiving) and writes the whole run as a wumple-headless script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "level/game_state.h"
#include "levelkit/solver.h"
#include "platform/machine.h"

namespace wumple {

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
