// The campaign player drives the real title, level set-up and play loop
// with the routes the solver (or the forgiving search) finds, so that every
// level starts as it does in a real run, and writes the run as a script.
#include "levelkit/campaign.h"

#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "level/level.h"
#include "levelkit/forgiveness.h"
#include "platform/key_names.h"
#include "platform/services.h"
#include "play/play.h"
#include "shell/game.h"

namespace wumple {

namespace {
// The first menu poll is the program's second keyboard call: the first is
// the title's pause.
constexpr long long kFirstMenuPoll = 2;
// Thrown from the keyboard when a route's level goes on past its last frame.
struct RouteOverrun {};

// One attempt with the host's keyboard hook in place: its outcome, or none
// when the hook stopped it for running past its route. The hook is taken
// away afterwards.
Outcome play_attempt(Machine& m, GameState& g, HeadlessHost& host) {
  Outcome outcome = Outcome::none;
  try {
    outcome = run_play_loop(m, g);
  } catch (const RouteOverrun&) {
    outcome = Outcome::none;
  }
  host.on_keyboard_call = nullptr;
  return outcome;
}
}  // namespace

CampaignPlayer::CampaignPlayer(Pace pace, Routes routes) : pace_(pace), routes_(routes) {
  init_machine(m_, host_, kNoon);
  host_.on_keyboard_call = [this](Machine& m) {
    if (host_.keyboard_calls() == kFirstMenuPoll) push_key_press(m, "1");
  };
  run_title_loop(m_, g_);
  host_.on_keyboard_call = nullptr;
}

void CampaignPlayer::set_up() { set_up_level(m_, g_); }

Route CampaignPlayer::solve() const {
  return routes_ == Routes::forgiving ? find_forgiving_route(m_, g_) : find_route(m_, g_, pace_);
}

bool CampaignPlayer::play(const Route& route) {
  if (!route.found) return false;
  const long long before = host_.keyboard_calls();
  host_.on_keyboard_call = [this, &route, before](Machine& m) {
    const long long frame = host_.keyboard_calls() - before;
    if (frame > route.frames - 1) throw RouteOverrun{};
    const std::string& key = route.keys[static_cast<std::size_t>(frame - 1)];
    if (key.empty()) return;
    if (const std::optional<std::string> chars = key_named(key)) push_key_press(m, *chars);
  };
  const Outcome outcome = play_attempt(m_, g_, host_);
  return outcome == Outcome::pellet_reached && host_.keyboard_calls() - before == route.frames - 1;
}

bool CampaignPlayer::dies_at_once() const {
  HeadlessHost scratch_host;
  Machine scratch;
  copy_machine(scratch, m_, scratch_host);
  GameState g = g_;
  return play_frame(scratch, g) == Outcome::worm_died;
}

bool CampaignPlayer::die() {
  const long long before = host_.keyboard_calls();
  host_.on_keyboard_call = [](Machine&) { throw RouteOverrun{}; };
  return play_attempt(m_, g_, host_) == Outcome::worm_died && host_.keyboard_calls() == before;
}

CampaignRun solve_campaign(int last_level, Pace pace) {
  CampaignPlayer player(pace);
  return solve_campaign(player, last_level);
}

CampaignRun solve_campaign(CampaignPlayer& player, int last_level, const LevelObserver& before_play) {
  CampaignRun run;
  run.pace = player.pace();
  run.routes = player.routes();
  for (int level = static_cast<int>(player.state().level_index); level <= last_level; ++level) {
    LevelRun lr;
    lr.level = level;
    lr.file = level_file_name(static_cast<float>(level));
    // The level set up; false, with the run's failure said, when it cannot be.
    const auto set_up = [&] {
      try {
        player.set_up();
        return true;
      } catch (const PlatformFailure& e) {
        run.failure = "level " + std::to_string(level) + " (" + lr.file + "): " + e.what();
        return false;
      }
    };
    if (!set_up()) return run;
    lr.route = player.solve();
    // The real program sets a level up again after a death in its first
    // frame; the next attempt may live (the ramp's fall lets go of the worm).
    constexpr int kMostFirstFrameDeaths = 3;
    while (!lr.route.found && lr.deaths < kMostFirstFrameDeaths && player.dies_at_once()) {
      if (!player.die()) break;
      ++lr.deaths;
      if (!set_up()) return run;
      lr.route = player.solve();
    }
    lr.calls_before = player.host().keyboard_calls();
    lr.start_x = player.state().worm_x;
    lr.start_y = player.state().worm_y;
    if (!lr.route.found) {
      run.failure = "level " + std::to_string(level) + " (" + lr.file + "): no way";
      run.levels.push_back(std::move(lr));
      return run;
    }
    if (before_play) before_play(player, lr);
    if (!player.play(lr.route)) {
      run.failure = "level " + std::to_string(level) + " (" + lr.file + "): the route found does not replay";
      run.levels.push_back(std::move(lr));
      return run;
    }
    run.levels.push_back(std::move(lr));
  }
  run.calls_after = player.host().keyboard_calls();
  run.complete = true;
  return run;
}

namespace {

std::string number(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// "stays on the screen", or the frames whose probe is off it: "frames 20-24, 31".
std::string screen_note(const Route& r) {
  if (r.off_screen_frames.empty()) return "stays on the screen";
  std::string out = "leaves the screen in frame";
  if (r.off_screen_frames.size() > 1) out += "s";
  out += " ";
  std::size_t i = 0;
  bool first = true;
  while (i < r.off_screen_frames.size()) {
    std::size_t j = i;
    while (j + 1 < r.off_screen_frames.size() && r.off_screen_frames[j + 1] == r.off_screen_frames[j] + 1) ++j;
    if (!first) out += ", ";
    first = false;
    out += std::to_string(r.off_screen_frames[i]);
    if (j > i) out += "-" + std::to_string(r.off_screen_frames[j]);
    i = j + 1;
  }
  return out;
}

}  // namespace

std::string campaign_script(const CampaignRun& run, const std::string& made_by) {
  std::ostringstream out;
  const int last = run.levels.empty() ? -1 : run.levels.back().level;
  if (run.routes == Routes::forgiving)
    out << "# Wumple: the campaign from the title through level index " << last << ", each level by its\n"
        << "# forgiving route (the keys with the widest timing windows, each pressed in the middle\n"
        << "# of its window; a key at most every third frame, as a person plays) to the pellet,\n"
        << "# at 30 frames a second.\n";
  else
    out << "# Wumple: the campaign from the title through level index " << last << ", each level by its\n"
        << "# shortest route (" << (run.pace == Pace::person ? "a key at most every third frame, as a person plays" : "a key in any frame")
        << ") to the pellet, at 30 frames a second.\n";
  if (!made_by.empty()) out << "# Made by: " << made_by << "\n# (run it again whenever the level files change)\n";
  out << "# Play it: wumple-headless --dir DATA SCRIPT  (DATA: the folder of the level files)\n"
      << "# Keyboard calls 1 and 2 are the title's pause and the first menu poll; then every\n"
      << "# frame of play polls the keyboard once, except the frame that reaches the pellet.\n"
      << "polls " << kFirstMenuPoll << "\n"
      << "key 1\n";
  long long call = kFirstMenuPoll;
  for (const LevelRun& lr : run.levels) {
    const Route& r = lr.route;
    out << "#\n# level " << lr.level << " (" << lr.file << "), the worm from (" << number(lr.start_x) << ", " << number(lr.start_y)
        << "): pellet in frame " << r.frames << " (" << std::fixed;
    out.precision(2);
    out << r.frames / 30.0 << " s), " << key_count(r) << " keys, " << screen_note(r) << "\n";
    out.unsetf(std::ios::floatfield);
    if (lr.deaths > 0)
      out << "# the first " << (lr.deaths > 1 ? std::to_string(lr.deaths) + " attempts die" : std::string("attempt dies"))
          << " in the first frame, without a key; the route is the next attempt's\n";
    out << "# route: " << route_summary(r) << "\n";
    for (std::size_t f = 0; f < r.keys.size(); ++f) {
      if (r.keys[f].empty()) continue;
      const long long target = lr.calls_before + static_cast<long long>(f) + 1;
      out << "polls " << (target - call) << "\n" << "key " << r.keys[f] << "\n";
      call = target;
    }
  }
  const long long next = run.calls_after + 1;
  if (last >= 15)
    out << "#\n# After the last pellet the completion screen shows, the program runs gof.exe and\n"
        << "# ends by itself: this poll never comes.\n";
  else
    out << "#\n# The first frame of level " << last + 1 << ", whose board is now being played.\n";
  out << "polls " << (next - call) << "\n";
  return out.str();
}

}  // namespace wumple
