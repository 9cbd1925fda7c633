// The forgiveness figures of whole levels: each level reached by the
// campaign player on its forgiving route, its keys' windows and the jitter
// measure, and the report and table `wumple-level forgiveness` prints.
#include "levelkit/forgiveness_report.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

#include "levelkit/campaign.h"

namespace wumple {

std::vector<LevelForgiveness> measure_forgiveness(int first, int last, int trials, std::uint64_t seed, int jobs,
                                                  std::string& failure) {
  std::vector<LevelForgiveness> out;
  // The player searches for forgiving routes, so the exact play that carries the state from one
  // level to the next uses the same routes that are measured.
  CampaignPlayer player(Pace::person, Routes::forgiving);
  const auto began = std::chrono::steady_clock::now();
  auto since = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  };
  auto level_began = began;
  const CampaignRun run = solve_campaign(player, last, [&](const CampaignPlayer& p, const LevelRun& lr) {
    // Levels before `first` are still solved, because what they leave behind is part of the start
    // of later ones; they are just not measured.
    if (lr.level >= first) {
      LevelForgiveness lf;
      lf.level = lr.level;
      lf.file = lr.file;
      lf.route = lr.route;
      lf.windows = watching_windows(p.machine(), p.state(), lr.route);
      // Each key's range grows outwards from 0 and stops at the first shift that fails, so it has
      // no gaps: if -1 and -2 work and -3 fails, replay_earliest is -2 and -4 is not tried. With
      // kEnoughMargin at 6 this costs at most 12 replays a key.
      for (std::size_t i = 0; i < lf.windows.size(); ++i) {
        // The shifts start from zero for every key, since `works` leaves the last one tried, often
        // a failing one, in its slot.
        std::vector<int> shifts(lf.windows.size(), 0);
        KeyWindow& w = lf.windows[i];
        auto works = [&](int by) {
          shifts[i] = by;
          return replay_shifted(p.machine(), p.state(), lr.route, shifts);
        };
        while (w.replay_earliest > -kEnoughMargin && works(w.replay_earliest - 1)) --w.replay_earliest;
        while (w.replay_latest < kEnoughMargin && works(w.replay_latest + 1)) ++w.replay_latest;
      }
      // The order matters: forgiveness_table puts these results under its +-1, +-2 and +-3
      // headings by position.
      for (int spread = 1; spread <= 3; ++spread)
        lf.jitter.push_back(jitter_success(p.machine(), p.state(), lr.route, spread, trials, seed, jobs));
      lf.seconds = since(level_began);
      out.push_back(std::move(lf));
    }
    // Restarted after skipped levels too, so the seconds of the first measured level do not
    // include the ones before it.
    level_began = std::chrono::steady_clock::now();
  });
  // `failure` is left untouched by a complete run, so a caller that tests it must pass it in
  // empty. Levels measured before a stop are still returned.
  if (!run.complete) failure = run.failure;
  return out;
}

namespace {

std::string percent(const JitterResult& j) {
  // A rate lies between 0 and 1, so the longest text, "100.0%", fits easily; 2 successes in 3
  // trials give "66.7%".
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f%%", 100.0 * j.rate());
  return buffer;
}

// "-2..+3", "-2..+3 (from the previous key)", "-4.. (open)".
std::string window_text(const KeyWindow& w) {
  if (w.earliest > w.latest) return "none";
  std::string out = std::to_string(w.earliest) + "..";
  out += w.open_ended ? std::string(" and later") : "+" + std::to_string(w.latest);
  if (w.from_previous) out += ", from the previous key";
  return out;
}

// The tightest window as the table shows it: "5 (turn on water, frame 40)".
std::string tightest_text(const std::vector<KeyWindow>& windows) {
  const int t = tightest_window(windows);
  // -1 must be caught before the cast below, which would turn it into a huge index.
  if (t < 0) return "no keys";
  const KeyWindow& w = windows[static_cast<std::size_t>(t)];
  // The length of an open window only says how far the search looked, so no number is shown.
  if (w.open_ended) return "open";
  return std::to_string(w.length()) + " (" + w.where + ", frame " + std::to_string(w.frame) + ")";
}

std::string number(float v) {
  // A stream drops trailing zeros: 12 prints as "12" and 12.5 as "12.5".
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

// `speed` must be above 0. At 50 per cent a frame lasts twice as long, so 3 frames take 200 ms.
double real_milliseconds(double frames, int speed) { return frames * kPollInterval * 1000.0 * 100.0 / speed; }

namespace {

// " (NNN ms)" at a speed below full, else nothing.
std::string in_ms(double frames, int speed) {
  if (speed == 100) return "";
  // Rounding comes after multiplying: 5 frames at 50 per cent give 333 ms, not five times a
  // rounded 67.
  return " (" + std::to_string(static_cast<int>(std::lround(real_milliseconds(frames, speed)))) + " ms)";
}

// The tightest window's length in real milliseconds, when it is closed.
std::string tightest_in_ms(const std::vector<KeyWindow>& windows, int speed) {
  const int t = tightest_window(windows);
  // These are the cases where tightest_text gives no length, so no milliseconds follow "no keys"
  // or "open".
  if (t < 0 || windows[static_cast<std::size_t>(t)].open_ended) return "";
  return in_ms(windows[static_cast<std::size_t>(t)].length(), speed);
}

}  // namespace

std::string forgiveness_report(const LevelForgiveness& lf, int speed) {
  std::ostringstream out;
  if (speed != 100) {
    out << "at " << speed << "% speed: a frame lasts " << std::lround(real_milliseconds(1, speed)) << " ms\n";
  }
  out << "level " << lf.level << " (" << lf.file << "): forgiving route, pellet in frame " << lf.route.frames << ", "
      << key_count(lf.route) << " keys: " << route_summary(lf.route) << "\n";
  for (const KeyWindow& w : lf.windows) {
    out << "  frame " << w.frame << " " << w.key << " at (" << number(w.before.x) << ", " << number(w.before.y) << "), "
        << w.where << ": window " << window_text(w) << " ("
        << (w.open_ended ? "open" : std::to_string(w.length()) + " frames" + in_ms(w.length(), speed)) << "); alone, as the route plays on: " << w.replay_earliest << "..+" << w.replay_latest << "\n";
  }
  out << "  tightest window: " << tightest_text(lf.windows) << tightest_in_ms(lf.windows, speed)
      << "\n  keys moved at random:";
  for (const JitterResult& j : lf.jitter)
    out << " +-" << j.spread << in_ms(j.spread, speed) << " " << percent(j) << " (" << j.successes << "/" << j.trials
        << ")";
  out << "\n";
  return out.str();
}

std::string forgiveness_table(const std::vector<LevelForgiveness>& levels, int speed) {
  std::ostringstream out;
  out << "| level | file | frames | keys | tightest window | +-1" << in_ms(1, speed) << " | +-2" << in_ms(2, speed)
      << " | +-3" << in_ms(3, speed) << " |\n"
      << "|---|---|---|---|---|---|---|---|\n";
  for (const LevelForgiveness& lf : levels) {
    out << "| " << lf.level << " | " << lf.file << " | " << lf.route.frames << " | " << key_count(lf.route) << " | "
        << tightest_text(lf.windows) << tightest_in_ms(lf.windows, speed) << " |";
    // One cell is written per result without looking at its spread, so a row fits the heading only
    // with exactly three results, in rising order.
    for (const JitterResult& j : lf.jitter) out << " " << percent(j) << " |";
    out << "\n";
  }
  return out.str();
}

}  // namespace wumple
