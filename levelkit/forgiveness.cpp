// Forgiving routes, watching windows and the jitter measure. A level's
// frames come from the solver's frame model; the search first learns every
// worm place and band moment the worm can reach, then which of them still
// lead to the pellet at a person's pace, and then looks for the route whose
// keys lie deepest inside their windows. The jitter measure plays the real
// game with the route's keys moved at random.
#include "levelkit/forgiveness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <queue>
#include <sstream>
#include <thread>
#include <utility>

#include "level/level.h"
#include "platform/host.h"
#include "platform/services.h"
#include "play/play.h"

namespace wumple {

namespace {

// The longest wait without a key the search considers after a key: more
// than a whole band cycle on the slowest band (200 frames).
constexpr int kLongestWait = 400;
constexpr int kInfinite = std::numeric_limits<int>::max() / 4;

// What a key costs the forgiving route (in the units of kFrameCost below)
// when it lies nearer than kEnoughMargin to an edge of the frames that leave
// the rest of the route as it is: each frame less of margin weighs a hundred
// times more, so that no detour or wait is too long to keep one key further
// inside. A key nearer to an edge of its watching window costs a little, so
// that among keys that must be pressed in one frame the route takes the
// middle of the frames a watching player has.
long long steady_cost(int margin) {
  if (margin >= kEnoughMargin) return 0;
  long long cost = 1000000;
  for (int m = kEnoughMargin - 1; m > std::max(margin, 0); --m) cost *= 100;
  return cost;
}
long long watching_cost(int margin) {
  const long long short_by = std::max(kEnoughMargin - margin, 0);
  return 320 * short_by * short_by;
}
// The route's length counts first (a frame costs kFrameCost), then its keys:
// of two routes as long, the one with fewer keys.
constexpr long long kFrameCost = 8, kKeyCost = 1;

// A pair is a worm place at a band moment. A chain is the wait without keys
// from one: the pair before each of its frames.
struct Chain {
  std::vector<int> pairs;  // the pair before each frame of the wait; pairs[0] the start
  // How the wait ends: the pellet read in frame `end` (counted from 0), a
  // death there, a loop (from `end` on the pairs repeat those from
  // `loop_from` on), or the worm resting on one place for as long as was
  // asked (the search looks no further: it waits on from there).
  enum class End { pellet, death, loop, rested, too_long } how = End::too_long;
  int end = 0;
  int loop_from = 0;
  int at(int j) const {
    if (how == End::loop && j >= end) return pairs[static_cast<std::size_t>(loop_from + (j - loop_from) % (end - loop_from))];
    return pairs[static_cast<std::size_t>(j)];
  }
  // Frames in which a key may be pressed and looked at.
  int presses() const { return how == End::loop ? end + kEnoughMargin + 1 : end; }
  // Whether a run of good frames that reaches the last press stays good for
  // ever (a loop), or the wait's end closes it: a death closes it, the
  // pellet does not (no key is needed any more).
  bool open_at_end() const { return how == End::loop || how == End::pellet || how == End::rested; }
};

// A run of frames, within a wait, at which one key works.
struct Run {
  int lo, hi;  // first and last frame of the wait, inclusive
};

// Where the worm comes to rest from a pair when no key is pressed: a place
// it stays on for a frame, its death, or the pellet, and the frames until
// then.
struct Settling {
  enum class Kind : std::uint8_t { unknown, rest, death, pellet, never } kind = Kind::unknown;
  int place = -1;
  int frames = 0;
};

class Analysis {
 public:
  Analysis(const Machine& start, const GameState& g);
  bool ok() const { return start_pair_ >= 0; }
  Route forgiving_route();
  std::vector<KeyWindow> windows(const Route& route);

 private:
  // The frame of one pair with one key: the next pair, or kDies /
  // kReachesPellet.
  int next(int pair, int key) const { return succ_[static_cast<std::size_t>(pair) * FrameModel::kKeys + key]; }
  bool wins(int pair, int wait) const { return (win_[static_cast<std::size_t>(pair)] >> wait) & 1; }
  void explore();
  void find_winning();
  // The wait from a pair; with `rest` > 0 it stops once the worm has stood
  // on one place for `rest` frames.
  Chain wait_from(int pair, int rest = 0);
  // Whether key `key` pressed in frame j of the wait works: the worm lives
  // and a person can still reach the pellet from there.
  bool works(const Chain& c, int j, int key) const {
    const int t = next(c.at(j), key);
    return t >= 0 && wins(t, kPersonKeyEvery - 1);
  }
  std::vector<Run> runs(const Chain& c, int key) const;
  int margin(const Chain& c, const Run& r, int j) const;
  const Settling& settling(int pair);
  // Whether pressing `key` in frame `other` of the wait instead of frame `j`
  // leaves the rest of a route as it is: a press moved in time while the
  // worm stands still, or one after which the worm comes to rest on the same
  // place no later than the move in time would bring it.
  bool same_outcome(const Chain& c, int key, int j, int other);
  // The frames around `j`, within its run and at most kEnoughMargin away,
  // at which the press has the same outcome.
  Run steady_run(const Chain& c, const Run& r, int key, int j);
  // How far the whole route up to a key could be moved in time and still
  // leave the worm, just after the key, on a pair that wins: the band's
  // clock is the only one that moves; kInfinite on a level without it.
  int band_margin(int pair);
  int shifted_moment(int moment, int by) const;
  Route route_from_keys(const std::vector<int>& keys, int frames);
  std::string where(int pair, int key, int after) const;

  FrameModel model_;
  int places_;
  int start_pair_ = -1;
  // Dense numbers for the pairs the worm can reach (a key in any frame):
  // the place and moment of each, and the number of each place at a moment.
  std::vector<int> pair_place_, pair_moment_;
  std::vector<int> pair_of_;  // moment * places + place -> pair, or -1
  std::vector<int> succ_;     // pair * kKeys + key -> the next pair
  // Bit w: from this pair, with w frames still to wait before a key, a
  // person can reach the pellet.
  std::vector<std::uint8_t> win_;
  std::vector<int> stamp_;  // scratch for wait_from
  int stamp_now_ = 0;
  std::vector<Settling> settling_;
  std::vector<int> previous_moment_;  // -1 before the level's first frame
};

Analysis::Analysis(const Machine& start, const GameState& g) : model_(start, g), places_(FrameModel::places()) {
  if (model_.start_place() < 0) return;
  // Each band moment's predecessor; the moment the plan loops back to is
  // taken as following the plan's last, as it does for every later round.
  previous_moment_.assign(static_cast<std::size_t>(model_.moments()), -1);
  for (int m = 0; m < model_.moments(); ++m) {
    const int n = model_.next_moment(m);
    if (n > m || previous_moment_[static_cast<std::size_t>(n)] < 0 || m > previous_moment_[static_cast<std::size_t>(n)])
      previous_moment_[static_cast<std::size_t>(n)] = m;
  }
  explore();
  find_winning();
}

void Analysis::explore() {
  pair_of_.assign(static_cast<std::size_t>(model_.moments()) * places_, -1);
  auto pair_at = [&](int place, int moment) {
    int& id = pair_of_[static_cast<std::size_t>(moment) * places_ + place];
    if (id < 0) {
      id = static_cast<int>(pair_place_.size());
      pair_place_.push_back(place);
      pair_moment_.push_back(moment);
    }
    return id;
  };
  start_pair_ = pair_at(model_.start_place(), 0);
  for (std::size_t i = 0; i < pair_place_.size(); ++i) {
    const int place = pair_place_[i], moment = pair_moment_[i];
    const int after = model_.next_moment(moment);
    for (int key = 0; key < FrameModel::kKeys; ++key) {
      const int r = model_.frame(place, key, moment);
      succ_.push_back(r >= 0 ? pair_at(r, after) : r);
    }
  }
}

// Backwards from the pellet: a pair wins with wait w when a person's move
// from it (any key when w is 0, else none) reaches the pellet or a winning
// pair, where a key leaves kPersonKeyEvery - 1 frames to wait and a frame
// without one a frame less.
void Analysis::find_winning() {
  const std::size_t n = pair_place_.size();
  constexpr int kKeys = FrameModel::kKeys;
  constexpr int kAfterKey = kPersonKeyEvery - 1;
  // The frames into each pair, by their source and key.
  std::vector<int> into_begin(n + 1, 0);
  for (std::size_t u = 0; u < n; ++u)
    for (int k = 0; k < kKeys; ++k)
      if (const int v = next(static_cast<int>(u), k); v >= 0) ++into_begin[static_cast<std::size_t>(v) + 1];
  for (std::size_t v = 0; v < n; ++v) into_begin[v + 1] += into_begin[v];
  std::vector<int> into(static_cast<std::size_t>(into_begin[n]));
  std::vector<int> fill(into_begin.begin(), into_begin.end() - 1);
  for (std::size_t u = 0; u < n; ++u)
    for (int k = 0; k < kKeys; ++k)
      if (const int v = next(static_cast<int>(u), k); v >= 0) into[static_cast<std::size_t>(fill[static_cast<std::size_t>(v)]++)] = static_cast<int>(u) * kKeys + k;

  win_.assign(n, 0);
  std::vector<std::pair<int, int>> queue;  // (pair, wait) that win
  auto mark = [&](int pair, int wait) {
    std::uint8_t& w = win_[static_cast<std::size_t>(pair)];
    if (w & (1 << wait)) return;
    w = static_cast<std::uint8_t>(w | (1 << wait));
    queue.emplace_back(pair, wait);
  };
  for (std::size_t u = 0; u < n; ++u)
    if (next(static_cast<int>(u), 0) == FrameModel::kReachesPellet)
      for (int w = 0; w <= kAfterKey; ++w) mark(static_cast<int>(u), w);
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const auto [v, wv] = queue[q];
    for (int e = into_begin[static_cast<std::size_t>(v)]; e < into_begin[static_cast<std::size_t>(v) + 1]; ++e) {
      const int u = into[static_cast<std::size_t>(e)] / kKeys, k = into[static_cast<std::size_t>(e)] % kKeys;
      if (k != 0) {
        if (wv == kAfterKey) mark(u, 0);
      } else if (wv < kAfterKey) {
        mark(u, wv + 1);
        if (wv == 0) mark(u, 0);
      }
    }
  }
}

Chain Analysis::wait_from(int pair, int rest) {
  if (stamp_.empty()) stamp_.assign(pair_place_.size(), -1);
  ++stamp_now_;
  Chain c;
  int p = pair;
  int still = 0;  // frames the worm has stood on the place of p
  for (;;) {
    if (rest > 0 && still >= rest) {
      c.how = Chain::End::rested;
      c.end = static_cast<int>(c.pairs.size());
      break;
    }
    if (static_cast<int>(c.pairs.size()) > kLongestWait) {
      c.how = Chain::End::too_long;
      c.end = static_cast<int>(c.pairs.size());
      break;
    }
    c.pairs.push_back(p);
    stamp_[static_cast<std::size_t>(p)] = stamp_now_;
    const int n = next(p, 0);
    if (n == FrameModel::kReachesPellet || n == FrameModel::kDies) {
      c.how = n == FrameModel::kReachesPellet ? Chain::End::pellet : Chain::End::death;
      c.end = static_cast<int>(c.pairs.size()) - 1;
      break;
    }
    if (stamp_[static_cast<std::size_t>(n)] == stamp_now_) {
      c.how = Chain::End::loop;
      c.end = static_cast<int>(c.pairs.size());
      c.loop_from = static_cast<int>(std::find(c.pairs.begin(), c.pairs.end(), n) - c.pairs.begin());
      break;
    }
    still = pair_place_[static_cast<std::size_t>(n)] == pair_place_[static_cast<std::size_t>(p)] ? still + 1 : 0;
    p = n;
  }
  return c;
}

std::vector<Run> Analysis::runs(const Chain& c, int key) const {
  std::vector<Run> out;
  const int n = c.presses();
  for (int j = 0; j < n; ++j) {
    if (!works(c, j, key)) continue;
    if (!out.empty() && out.back().hi == j - 1)
      out.back().hi = j;
    else
      out.push_back({j, j});
  }
  return out;
}

// How far inside its run a press in frame j of the wait lies, on the sides
// that the board closes; kInfinite when neither is closed.
int Analysis::margin(const Chain& c, const Run& r, int j) const {
  const int below = r.lo == 0 ? kInfinite : j - r.lo;
  const int above = r.hi == c.presses() - 1 && c.open_at_end() ? kInfinite : r.hi - j;
  return std::min(below, above);
}

const Settling& Analysis::settling(int pair) {
  if (settling_.empty()) settling_.assign(pair_place_.size(), Settling{});
  if (settling_[static_cast<std::size_t>(pair)].kind != Settling::Kind::unknown) return settling_[static_cast<std::size_t>(pair)];
  // Down the wait until a pair whose settling is known or decided here,
  // then back up, a frame more at each step.
  std::vector<int> path;
  int p = pair;
  Settling end;
  for (;;) {
    const Settling& known = settling_[static_cast<std::size_t>(p)];
    if (known.kind != Settling::Kind::unknown) {
      end = known;
      break;
    }
    if (static_cast<int>(path.size()) > kLongestWait) {
      end = {Settling::Kind::never, -1, 0};
      break;
    }
    const int n = next(p, 0);
    if (n == FrameModel::kDies || n == FrameModel::kReachesPellet) {
      settling_[static_cast<std::size_t>(p)] = {n == FrameModel::kDies ? Settling::Kind::death : Settling::Kind::pellet, -1, 0};
      end = settling_[static_cast<std::size_t>(p)];
      break;
    }
    if (pair_place_[static_cast<std::size_t>(n)] == pair_place_[static_cast<std::size_t>(p)]) {
      settling_[static_cast<std::size_t>(p)] = {Settling::Kind::rest, pair_place_[static_cast<std::size_t>(p)], 0};
      end = settling_[static_cast<std::size_t>(p)];
      break;
    }
    path.push_back(p);
    p = n;
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    ++end.frames;
    settling_[static_cast<std::size_t>(*it)] = end;
  }
  return settling_[static_cast<std::size_t>(pair)];
}

bool Analysis::same_outcome(const Chain& c, int key, int j, int other) {
  if (other == j) return true;
  const int lo = std::min(j, other), hi = std::max(j, other);
  const int place = pair_place_[static_cast<std::size_t>(c.at(lo))];
  bool still = true;
  for (int t = lo + 1; t <= hi && still; ++t) still = pair_place_[static_cast<std::size_t>(c.at(t))] == place;
  if (still) return true;
  const int a = next(c.at(j), key), b = next(c.at(other), key);
  if (a < 0 || b < 0) return false;
  const Settling sa = settling(a), sb = settling(b);
  if (sa.kind != sb.kind) return false;
  if (sa.kind == Settling::Kind::pellet) return true;
  if (sa.kind != Settling::Kind::rest || sa.place != sb.place) return false;
  const int arrival_a = j + sa.frames, arrival_b = other + sb.frames;
  return std::abs(arrival_a - arrival_b) <= hi - lo;
}

Run Analysis::steady_run(const Chain& c, const Run& r, int key, int j) {
  Run s{j, j};
  while (s.lo > r.lo && j - s.lo < kEnoughMargin && same_outcome(c, key, j, s.lo - 1)) --s.lo;
  while (s.hi < r.hi && s.hi - j < kEnoughMargin && same_outcome(c, key, j, s.hi + 1)) ++s.hi;
  return s;
}

int Analysis::shifted_moment(int moment, int by) const {
  for (; by > 0 && moment >= 0; --by) moment = model_.next_moment(moment);
  for (; by < 0 && moment >= 0; ++by) moment = previous_moment_[static_cast<std::size_t>(moment)];
  return moment;
}

int Analysis::band_margin(int pair) {
  if (model_.moments() <= 1) return kInfinite;
  const int place = pair_place_[static_cast<std::size_t>(pair)], moment = pair_moment_[static_cast<std::size_t>(pair)];
  for (int d = 1; d <= kEnoughMargin; ++d) {
    for (const int by : {-d, d}) {
      const int m = shifted_moment(moment, by);
      if (m < 0) continue;  // before the level began: a key pressed then is read in its first frame
      const int q = pair_of_[static_cast<std::size_t>(m) * places_ + place];
      if (q < 0 || !wins(q, kPersonKeyEvery - 1)) return d - 1;
    }
  }
  return kInfinite;
}

Route Analysis::forgiving_route() {
  Route route;
  if (!ok()) return route;
  // The decision points: the pair right after a key (kPersonKeyEvery - 1
  // frames to wait), numbered as the pairs; the level's start; and a pair
  // on which the worm has stood for longer than kEnoughMargin frames (no
  // frames to wait), numbered after them. From a key the search looks at
  // every frame of the wait until the worm has stood still that long, and
  // then waits on a frame at a time.
  const int n = static_cast<int>(pair_place_.size());
  const int start = n, goal = n + 1, resting = n + 2;
  constexpr long long kUnreached = std::numeric_limits<long long>::max();
  std::vector<long long> cost(2 * static_cast<std::size_t>(n) + 2, kUnreached);
  constexpr int kWait = -1;  // a step that only waits
  struct Step {
    int from = -1, key = 0, wait = 0;
  };
  std::vector<Step> step(2 * static_cast<std::size_t>(n) + 2);
  using Entry = std::pair<long long, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  cost[static_cast<std::size_t>(start)] = 0;
  open.push({0, start});
  while (!open.empty()) {
    const long long c0 = open.top().first;
    const int d = open.top().second;
    open.pop();
    if (c0 != cost[static_cast<std::size_t>(d)]) continue;
    if (d == goal) break;
    const bool rests = d >= resting;
    const int pair = d == start ? start_pair_ : rests ? d - resting : d;
    const int first_press = d == start || rests ? 0 : kPersonKeyEvery - 1;
    // A resting decision looks at one press; the others at every frame
    // until the worm has rested, kEnoughMargin frames ahead of the last.
    const Chain c = wait_from(pair, rests ? kEnoughMargin : 2 * kEnoughMargin + 1);
    const int last_press = rests ? 0 : c.how == Chain::End::rested ? c.end - kEnoughMargin - 1 : kInfinite;
    auto offer = [&](int to, long long add, int key, int wait) {
      const long long total = c0 + add;
      if (total >= cost[static_cast<std::size_t>(to)]) return;
      cost[static_cast<std::size_t>(to)] = total;
      step[static_cast<std::size_t>(to)] = {d, key, wait};
      open.push({total, to});
    };
    if (c.how == Chain::End::pellet) offer(goal, kFrameCost * (c.end + 1), 0, c.end);
    if (c.how == Chain::End::rested) {
      // Wait on: a frame more from a resting decision, else to the frame
      // where the worm has rested long enough.
      const int wait = rests ? 1 : last_press;
      offer(resting + c.at(wait), kFrameCost * wait, kWait, wait);
    }
    for (int key = 1; key < FrameModel::kKeys; ++key) {
      for (const Run& r : runs(c, key)) {
        for (int j = std::max(r.lo, first_press); j <= std::min(r.hi, last_press); ++j) {
          const int to = next(c.at(j), key);
          const Run steady = steady_run(c, r, key, j);
          // The steady frames reach as far as the run on a side the board
          // leaves open, or kEnoughMargin frames.
          const int below = steady.lo == r.lo && r.lo == 0 ? kInfinite : j - steady.lo;
          const bool run_open_above = r.hi == c.presses() - 1 && c.open_at_end();
          const int above = steady.hi == r.hi && run_open_above ? kInfinite : steady.hi - j;
          const int steady_margin = std::min({below, above, band_margin(to)});
          offer(to, kFrameCost * (j + 1) + kKeyCost + steady_cost(steady_margin) + watching_cost(margin(c, r, j)), key, j);
        }
      }
    }
  }
  if (cost[static_cast<std::size_t>(goal)] == kUnreached) return route;

  // The keys back from the goal, each in its frame.
  std::vector<std::pair<int, int>> presses;  // (wait, key), last first
  int d = goal;
  while (d != start) {
    const Step& s = step[static_cast<std::size_t>(d)];
    presses.emplace_back(s.wait, s.key);
    d = s.from;
  }
  std::reverse(presses.begin(), presses.end());
  std::vector<int> keys;
  for (const auto& [wait, key] : presses) {
    keys.insert(keys.end(), static_cast<std::size_t>(wait), 0);
    if (key != kWait) keys.push_back(key);
  }
  // The last entry is the goal's: the pellet is read in that frame.
  keys.pop_back();
  return route_from_keys(keys, static_cast<int>(keys.size()) + 1);
}

// A route from its keys, frame by frame, with the worm's track: what the
// solver's routes hold.
Route Analysis::route_from_keys(const std::vector<int>& keys, int frames) {
  Route route;
  int pair = start_pair_;
  for (std::size_t f = 0; f < keys.size(); ++f) {
    pair = next(pair, keys[f]);
    if (pair < 0) return Route{};
    const WormPlace w = FrameModel::where(pair_place_[static_cast<std::size_t>(pair)]);
    route.keys.push_back(FrameModel::key_name(keys[f]));
    route.track.push_back(w);
    const float px = w.x + 4, py = w.y - 4;
    if (px < 0 || px >= 320 || py < 0 || py >= 200) route.off_screen_frames.push_back(static_cast<int>(f) + 1);
  }
  if (next(pair, 0) != FrameModel::kReachesPellet) return Route{};
  route.found = true;
  route.frames = frames;
  route.states = static_cast<long long>(pair_place_.size());
  route.frames_played = model_.frames_played();
  return route;
}

std::string Analysis::where(int pair, int key, int after) const {
  const int place = pair_place_[static_cast<std::size_t>(pair)];
  const WormPlace w = FrameModel::where(place);
  const int colour = model_.probe_colour(place, pair_moment_[static_cast<std::size_t>(pair)]);
  auto on_band_rows = [&](const WormPlace& p) { return model_.moments() > 1 && p.y - 4 >= 100 && p.y - 4 <= 120; };
  const WormPlace then = after >= 0 ? FrameModel::where(pair_place_[static_cast<std::size_t>(after)]) : w;
  const int then_colour = after >= 0 ? model_.probe_colour(pair_place_[static_cast<std::size_t>(after)], pair_moment_[static_cast<std::size_t>(after)]) : -1;
  const bool water = colour == 1 || colour == 9, water_after = then_colour == 1 || then_colour == 9;
  const int facing = key == 1 ? 1 : key == 2 ? 2 : key == 3 ? 3 : key == 4 ? 4 : 0;
  const std::string action = key == 5 ? "jump" : static_cast<float>(facing) == w.facing ? "step" : "turn";
  if (on_band_rows(w)) return action + " on the band";
  if (on_band_rows(then)) return action + " onto the band";
  if (water) return action + (key == 5 ? " off water" : " on water");
  if (w.ramp_flag == 1 || colour == 185) return action + " on the ramp";
  if (water_after) return action + " onto water";
  return action;
}

std::vector<KeyWindow> Analysis::windows(const Route& route) {
  std::vector<KeyWindow> out;
  if (!ok() || !route.found) return out;
  std::vector<int> before;  // the pair before each frame, from frame 1
  int pair = start_pair_;
  for (const std::string& k : route.keys) {
    before.push_back(pair);
    pair = next(pair, FrameModel::key_of(k));
    if (pair < 0) return out;
  }
  int previous = 0;  // the frame of the previous key, 0 for none
  for (std::size_t f = 0; f < route.keys.size(); ++f) {
    const int key = FrameModel::key_of(route.keys[f]);
    if (key == 0) continue;
    const int frame = static_cast<int>(f) + 1;
    const Chain c = wait_from(before[static_cast<std::size_t>(previous)]);
    const int j0 = frame - previous - 1;
    KeyWindow w;
    w.frame = frame;
    w.key = route.keys[f];
    w.before = FrameModel::where(pair_place_[static_cast<std::size_t>(before[f])]);
    w.where = where(before[f], key, next(before[f], key));
    w.earliest = 1;  // empty unless the route's own frame works
    w.latest = 0;
    for (const Run& r : runs(c, key)) {
      if (j0 < r.lo || j0 > r.hi) continue;
      w.earliest = r.lo - j0;
      w.latest = r.hi - j0;
      w.from_previous = r.lo == 0;
      w.open_ended = r.hi == c.presses() - 1 && c.open_at_end();
    }
    out.push_back(w);
    previous = frame;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Replays with moved keys

// A host for replays: time moves only when the game waits, the keys of the
// replay enter the buffer at their frames' polls, and nothing is kept of
// the speaker.
class ReplayHost : public Host {
 public:
  explicit ReplayHost(double clock) : clock_(clock) {}
  double now() override { return clock_; }
  void wait_until(Machine&, double t, bool) override { clock_ = std::max(clock_, t); }
  void keyboard_call(Machine& m) override {
    ++polls_;
    while (next_ < presses_.size() && presses_[next_].first <= polls_) push_key_press(m, presses_[next_++].second);
  }
  void speaker(const SpeakerEntry&) override {}
  void speaker_silence(double) override {}
  // (frame, characters), in the order they are pressed.
  std::vector<std::pair<int, std::string>> presses_;

 private:
  double clock_;
  long long polls_ = 0;
  std::size_t next_ = 0;
};

constexpr int kOvertimeFrames = 90;

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

int KeyWindow::margin() const {
  const int below = from_previous ? kInfinite : -earliest;
  const int above = open_ended ? kInfinite : latest;
  return std::min(below, above);
}

Route find_forgiving_route(const Machine& start, const GameState& g) { return Analysis(start, g).forgiving_route(); }

std::vector<KeyWindow> watching_windows(const Machine& start, const GameState& g, const Route& route) {
  return Analysis(start, g).windows(route);
}

int tightest_window(const std::vector<KeyWindow>& windows) {
  int best = -1;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const KeyWindow& w = windows[i];
    const int length = w.open_ended ? kInfinite : w.length();
    const int best_length = best < 0 ? kInfinite + 1
                            : windows[static_cast<std::size_t>(best)].open_ended ? kInfinite
                                                                                  : windows[static_cast<std::size_t>(best)].length();
    if (length < best_length) best = static_cast<int>(i);
  }
  return best;
}

bool replay_shifted(const Machine& start, const GameState& g, const Route& route, const std::vector<int>& shifts) {
  ReplayHost host(start.host ? start.host->now() : 0);
  std::size_t i = 0;
  int last = 1;
  for (std::size_t f = 0; f < route.keys.size(); ++f) {
    const int key = FrameModel::key_of(route.keys[f]);
    if (key == 0) continue;
    const int shift = i < shifts.size() ? shifts[i] : 0;
    ++i;
    last = std::max({last, static_cast<int>(f) + 1 + shift, 1});
    host.presses_.emplace_back(last, FrameModel::key_chars(key));
  }
  Machine m;
  copy_machine(m, start, host);
  close_files(m);  // the level file is closed once the board is built
  GameState state = g;
  for (int frame = 1; frame <= route.frames + kOvertimeFrames; ++frame) {
    const Outcome o = play_frame(m, state);
    if (o == Outcome::pellet_reached) return true;
    if (o != Outcome::none) return false;
  }
  return false;
}

JitterResult jitter_success(const Machine& start, const GameState& g, const Route& route, int spread, int trials,
                            std::uint64_t seed, int jobs) {
  JitterResult result;
  result.spread = spread;
  result.trials = trials;
  const int keys = key_count(route);
  std::atomic<int> next_trial{0}, successes{0};
  auto work = [&] {
    for (int t; (t = next_trial++) < trials;) {
      std::uint64_t state = seed ^ (static_cast<std::uint64_t>(g.level_index) << 40) ^ (static_cast<std::uint64_t>(spread) << 32) ^
                            static_cast<std::uint64_t>(t);
      splitmix64(state);
      std::vector<int> shifts(static_cast<std::size_t>(keys));
      const std::uint64_t width = static_cast<std::uint64_t>(2 * spread + 1);
      for (int& s : shifts) s = static_cast<int>(splitmix64(state) % width) - spread;
      if (replay_shifted(start, g, route, shifts)) ++successes;
    }
  };
  std::vector<std::thread> threads;
  for (int j = 1; j < std::max(jobs, 1); ++j) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  result.successes = successes;
  return result;
}

}  // namespace wumple
