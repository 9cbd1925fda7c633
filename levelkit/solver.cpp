// The level solver. It searches the worm's states frame by frame, breadth
// first, and learns what each frame does by running the game's own
// play_frame on a copy of the machine.
#include "levelkit/solver.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/host.h"
#include "platform/key_names.h"
#include "level/level.h"
#include "levelkit/board_file.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "play/play.h"
#include "shell/game.h"

namespace wumple {

namespace {

// A host for the search: time only moves when the game waits, and nothing
// is kept of the speaker, so that millions of frames cost no memory.
class SearchHost : public Host {
 public:
  double clock = 0;
  double now() override { return clock; }
  void wait_until(Machine&, double t, bool) override { clock = std::max(clock, t); }
  void speaker(const SpeakerEntry&) override {}
  void speaker_silence(double) override {}
};

// The places the worm can be. Every start of the catalogue has x a multiple
// of 10 and y an odd multiple of 5, and every move keeps them so; the
// search keeps to a sane area around the screen.
constexpr int kLeftmost = -100, kRightmost = 420;
constexpr int kTopmost = -95, kBottommost = 295;
constexpr int kColumns = (kRightmost - kLeftmost) / 10 + 1;  // 53
constexpr int kRows = (kBottommost - kTopmost) / 10 + 1;     // 40
constexpr int kFacings = 4;

bool grid_place(float x, float y, int& column, int& row) {
  if (!(x >= kLeftmost && x <= kRightmost && y >= kTopmost && y <= kBottommost)) return false;
  const int xi = static_cast<int>(x), yi = static_cast<int>(y);
  if (static_cast<float>(xi) != x || static_cast<float>(yi) != y) return false;
  if ((xi - kLeftmost) % 10 != 0 || (yi - kTopmost) % 10 != 0) return false;
  column = (xi - kLeftmost) / 10;
  row = (yi - kTopmost) / 10;
  return true;
}

float place_x(int column) { return static_cast<float>(kLeftmost + 10 * column); }
float place_y(int row) { return static_cast<float>(kTopmost + 10 * row); }

// What a route can do in a frame: no key, the four turn keys, the jump, as
// the keyboard buffer holds them; a route names them as a script does.
constexpr std::string_view kKeyChoices[] = {
    "",         // no key
    "p",        // east
    "o",        // west
    "q",        // north-east
    "a",        // south-west
    kKeySpace,  // jump
};
constexpr int kKeyChoiceCount = sizeof kKeyChoices / sizeof kKeyChoices[0];

// The worm's state between frames, packed: column, row, facing, ramp flag
// and the frames a person still has to wait before the next key.
struct WormState {
  int column, row, facing, ramp, wait;
};
std::uint32_t pack(const WormState& s) {
  return static_cast<std::uint32_t>(((((s.column * kRows + s.row) * kFacings + (s.facing - 1)) * 2 + s.ramp) * kPersonKeyEvery) +
                                    s.wait);
}
WormState unpack(std::uint32_t v) {
  WormState s;
  s.wait = static_cast<int>(v % kPersonKeyEvery);
  v /= kPersonKeyEvery;
  s.ramp = static_cast<int>(v % 2);
  v /= 2;
  s.facing = static_cast<int>(v % kFacings) + 1;
  v /= kFacings;
  s.row = static_cast<int>(v % kRows);
  s.column = static_cast<int>(v / kRows);
  return s;
}
constexpr std::uint32_t kWormStates = kColumns * kRows * kFacings * 2 * kPersonKeyEvery;

// The hazard band as it stands before a frame: the timer and phase, and
// which picture the strip shows (0 the board as built, else an index into
// the band pictures). `paint` is the picture the frame's band update
// paints, or 0 when it paints nothing.
struct BandMoment {
  float timer, phase;
  int strip, paint;
};

// The pictures the band's strip can show: the board as built and each band
// colour over it.
constexpr std::size_t kStripPictures = 4;

// The outcome of one frame from one state with one key, as the search
// remembers it: dead, the pellet, or the worm's new place.
constexpr std::uint32_t kUnknown = 0, kDead = 1, kPellet = 2, kAlive = 4;

class Search {
 public:
  Search(const Machine& start, const GameState& g, Pace pace) : start_g_(g), pace_(pace) {
    copy_machine(m_, start, host_);
    host_.clock = start.host ? start.host->now() : 0;
    start_time_ = host_.clock;
    g_ = g;
    find_clock_cells();
    pictures_.push_back(start.play_screen.pixels);
    plan_band();
  }

  Route run();

 private:
  friend class wumple::FrameModel;
  void find_clock_cells();
  void plan_band();
  std::size_t band_index(long long depth) const {
    const std::size_t n = band_.size();
    const auto d = static_cast<std::size_t>(depth);
    return d < n ? d : band_loop_ + (d - band_loop_) % (n - band_loop_);
  }
  bool on_clock(float x, float y) const {
    const long long px = to_pixel(x), py = to_pixel(y);
    if (px < 0 || py < 0 || px >= 320 || py >= 200) return false;
    return clock_cells_[static_cast<std::size_t>(py * 320 + px)] != 0;
  }
  // The clock's cells change every second: a place whose probe pixel lies
  // there (or, while the ramp holds the worm, whose below pixel does) is
  // taken as deadly, whatever the clock shows at the moment.
  bool on_clock_cells(float x, float y, float ramp_flag) const {
    return on_clock(x + 4, y - 4) || (ramp_flag == 1 && on_clock(x + 4, y + 4));
  }
  std::uint32_t frame(const WormState& s, int key, const BandMoment& band);

  Machine m_;
  SearchHost host_;
  GameState g_;
  const GameState start_g_;
  Pace pace_;
  double start_time_ = 0;
  std::vector<std::uint8_t> clock_cells_;
  // The board as built, and the board with each band picture over it.
  std::vector<std::vector<std::uint8_t>> pictures_;
  std::vector<std::uint8_t> picture_colours_ = {0};
  std::vector<BandMoment> band_;
  std::size_t band_loop_ = 0;
  std::vector<std::uint32_t> outcomes_;
  long long frames_played_ = 0;
};

// The clock's text cells: every pixel that showing the clock paints over a
// screen of one plain colour (each character cell is painted whole).
void Search::find_clock_cells() {
  SearchHost h;
  h.clock = host_.clock;
  Machine scratch;
  copy_machine(scratch, m_, h);
  std::fill(scratch.play_screen.pixels.begin(), scratch.play_screen.pixels.end(), kPlainColour);
  show_level_clock(scratch, g_);
  clock_cells_.assign(scratch.play_screen.pixels.size(), 0);
  for (std::size_t i = 0; i < clock_cells_.size(); ++i) clock_cells_[i] = scratch.play_screen.pixels[i] != kPlainColour;
}

// The band's timer and phase before every frame from the level's start,
// until they repeat, with what each frame's band update paints: learnt by
// running the game's band update on a blank screen.
void Search::plan_band() {
  SearchHost h;
  Machine scratch;
  copy_machine(scratch, m_, h);
  GameState bg = g_;
  std::map<std::tuple<std::uint32_t, std::uint32_t, int>, std::size_t> seen;
  int strip = 0;
  constexpr std::size_t kLongestPlan = 100000;
  for (;;) {
    const auto key = std::make_tuple(std::bit_cast<std::uint32_t>(bg.band_timer),
                                     std::bit_cast<std::uint32_t>(bg.band_phase), strip);
    if (auto it = seen.find(key); it != seen.end()) {
      band_loop_ = it->second;
      return;
    }
    if (band_.size() >= kLongestPlan) {
      band_loop_ = band_.size() - 1;  // never met: the plan holds its last moment
      return;
    }
    seen[key] = band_.size();
    BandMoment moment{bg.band_timer, bg.band_phase, strip, 0};
    std::vector<std::uint8_t>& px = scratch.play_screen.pixels;
    std::fill(px.begin(), px.end(), 0);
    update_hazard_band(scratch, bg);
    const auto painted = std::find_if(px.begin(), px.end(), [](std::uint8_t c) { return c != 0; });
    if (painted != px.end()) {
      const std::uint8_t colour = *painted;
      auto known = std::find(picture_colours_.begin(), picture_colours_.end(), colour);
      if (known == picture_colours_.end()) {
        // The band has two colours; the outcomes table has room for four
        // pictures of the strip.
        if (pictures_.size() >= kStripPictures) throw std::logic_error("the band paints more colours than the search knows");
        // A new band picture: the board with this band over it.
        std::vector<std::uint8_t> picture = pictures_[0];
        for (std::size_t i = 0; i < px.size(); ++i)
          if (px[i] != 0) picture[i] = px[i];
        pictures_.push_back(std::move(picture));
        picture_colours_.push_back(colour);
        known = picture_colours_.end() - 1;
      }
      moment.paint = static_cast<int>(known - picture_colours_.begin());
      strip = moment.paint;
    }
    band_.push_back(moment);
  }
}

// One real frame of play from state `s` with key choice `key`, remembered
// per state, key and band picture: the board's pixels that the frame reads
// are the same for every such frame, since the worm's own drawing and
// erasing only ever touch its 31 pixels, which hold no other place's probe.
std::uint32_t Search::frame(const WormState& s, int key, const BandMoment& band) {
  const int shown = band.paint != 0 ? band.paint : band.strip;
  const std::size_t slot =
      ((((static_cast<std::size_t>(s.column) * kRows + s.row) * kFacings + (s.facing - 1)) * 2 + s.ramp) * kKeyChoiceCount +
       key) * kStripPictures + static_cast<std::size_t>(shown);
  if (outcomes_.empty())
    outcomes_.assign(static_cast<std::size_t>(kColumns) * kRows * kFacings * 2 * kKeyChoiceCount * kStripPictures, kUnknown);
  if (outcomes_[slot] != kUnknown) return outcomes_[slot];

  // The machine as the level's set-up left it, with the band picture the
  // strip shows before this frame.
  std::copy(pictures_[band.strip].begin(), pictures_[band.strip].end(), m_.play_screen.pixels.begin());
  host_.clock = start_time_;
  m_.last_poll = start_time_ - 1;
  m_.drawing_debt = 0;
  m_.keys.clear();
  m_.speaker_queue.clear();
  m_.speaker_free_at = start_time_;
  g_.worm_x = place_x(s.column);
  g_.worm_y = place_y(s.row);
  g_.facing = static_cast<float>(s.facing);
  g_.ramp_flag = static_cast<float>(s.ramp);
  g_.ground_colour = start_g_.ground_colour;
  g_.band_timer = band.timer;
  g_.band_phase = band.phase;
  if (key != 0) push_key_press(m_, std::string(kKeyChoices[key]));
  const Outcome outcome = play_frame(m_, g_);
  ++frames_played_;

  std::uint32_t result = kDead;
  int column, row;
  if (outcome == Outcome::pellet_reached) {
    result = kPellet;
  } else if (outcome == Outcome::none && grid_place(g_.worm_x, g_.worm_y, column, row) &&
             (g_.facing == 1 || g_.facing == 2 || g_.facing == 3 || g_.facing == 4) &&
             (g_.ramp_flag == 0 || g_.ramp_flag == 1)) {
    if (!on_clock_cells(g_.worm_x, g_.worm_y, g_.ramp_flag)) {
      const WormState next{column, row, static_cast<int>(g_.facing), static_cast<int>(g_.ramp_flag), 0};
      result = kAlive | (pack(next) << 3);
    }
  }
  outcomes_[slot] = result;
  return result;
}

Route Search::run() {
  Route route;
  int column, row;
  if (!grid_place(start_g_.worm_x, start_g_.worm_y, column, row)) return route;
  const int facing = static_cast<int>(start_g_.facing);
  if (facing < 1 || facing > 4 || static_cast<float>(facing) != start_g_.facing) return route;
  if (start_g_.ramp_flag != 0 && start_g_.ramp_flag != 1) return route;
  if (on_clock_cells(start_g_.worm_x, start_g_.worm_y, start_g_.ramp_flag)) return route;

  const bool person = pace_ == Pace::person;
  const std::size_t band_count = band_.size();
  std::vector<std::uint8_t> visited(band_count * kWormStates, 0);

  struct Node {
    std::uint32_t parent;
    std::uint32_t state;
    std::uint8_t key;
  };
  std::vector<Node> nodes;
  const WormState first{column, row, facing, static_cast<int>(start_g_.ramp_flag), 0};
  nodes.push_back({0, pack(first), 0});
  visited[band_index(0) * kWormStates + pack(first)] = 1;

  std::size_t layer_begin = 0;
  for (long long depth = 0;; ++depth) {
    const std::size_t layer_end = nodes.size();
    if (layer_begin == layer_end) break;
    const BandMoment& band = band_[band_index(depth)];
    const std::size_t next_band = band_index(depth + 1);
    for (std::size_t i = layer_begin; i < layer_end; ++i) {
      const WormState s = unpack(nodes[i].state);
      const int choices = s.wait == 0 ? kKeyChoiceCount : 1;
      for (int key = 0; key < choices; ++key) {
        const std::uint32_t outcome = frame(s, key, band);
        if (outcome == kPellet) {
          // Found: this frame's probe reads the pellet before any key.
          route.found = true;
          route.frames = static_cast<int>(depth) + 1;
          std::vector<std::size_t> path;
          for (std::size_t n = i; n != 0; n = nodes[n].parent) path.push_back(n);
          std::reverse(path.begin(), path.end());
          for (std::size_t n : path) {
            const WormState w = unpack(nodes[n].state);
            route.keys.push_back(nodes[n].key == 0 ? "" : *key_name(kKeyChoices[nodes[n].key]));
            route.track.push_back({place_x(w.column), place_y(w.row), static_cast<float>(w.facing), static_cast<float>(w.ramp)});
            const float px = place_x(w.column) + 4, py = place_y(w.row) - 4;
            if (px < 0 || px >= 320 || py < 0 || py >= 200) route.off_screen_frames.push_back(static_cast<int>(route.track.size()));
          }
          route.states = static_cast<long long>(nodes.size());
          route.frames_played = frames_played_;
          return route;
        }
        if (!(outcome & kAlive)) continue;
        WormState next = unpack(outcome >> 3);
        next.wait = !person ? 0 : key != 0 ? kPersonKeyEvery - 1 : std::max(s.wait - 1, 0);
        const std::uint32_t packed = pack(next);
        std::uint8_t& seen = visited[next_band * kWormStates + packed];
        if (seen) continue;
        seen = 1;
        nodes.push_back({static_cast<std::uint32_t>(i), packed, static_cast<std::uint8_t>(key)});
      }
    }
    layer_begin = layer_end;
  }
  route.states = static_cast<long long>(nodes.size());
  route.frames_played = frames_played_;
  return route;
}

}  // namespace

Route find_route(const Machine& start, const GameState& g, Pace pace) { return Search(start, g, pace).run(); }

// ---------------------------------------------------------------------------
// The frames of one level, for other searches

struct FrameModel::Impl {
  Search search;
};

FrameModel::FrameModel(const Machine& start, const GameState& g) : impl_(new Impl{Search(start, g, Pace::free)}) {
  int column, row;
  const int facing = static_cast<int>(g.facing);
  if (!grid_place(g.worm_x, g.worm_y, column, row) || facing < 1 || facing > 4 || static_cast<float>(facing) != g.facing ||
      (g.ramp_flag != 0 && g.ramp_flag != 1) || impl_->search.on_clock_cells(g.worm_x, g.worm_y, g.ramp_flag))
    return;
  start_place_ = static_cast<int>(pack({column, row, facing, static_cast<int>(g.ramp_flag), 0}) / kPersonKeyEvery);
}

FrameModel::~FrameModel() = default;

std::string FrameModel::key_name(int key) { return key == 0 ? "" : *wumple::key_name(kKeyChoices[key]); }

std::string FrameModel::key_chars(int key) { return std::string(kKeyChoices[key]); }

int FrameModel::key_of(const std::string& name) {
  for (int k = 1; k < kKeyChoiceCount; ++k)
    if (name == key_name(k)) return k;
  return 0;
}

int FrameModel::places() { return static_cast<int>(kWormStates / kPersonKeyEvery); }

int FrameModel::moments() const { return static_cast<int>(impl_->search.band_.size()); }

int FrameModel::next_moment(int moment) const { return static_cast<int>(impl_->search.band_index(moment + 1)); }

int FrameModel::frame(int place, int key, int moment) {
  const std::uint32_t outcome =
      impl_->search.frame(unpack(static_cast<std::uint32_t>(place) * kPersonKeyEvery), key, impl_->search.band_[static_cast<std::size_t>(moment)]);
  if (outcome == kPellet) return kReachesPellet;
  if (!(outcome & kAlive)) return kDies;
  return static_cast<int>((outcome >> 3) / kPersonKeyEvery);
}

WormPlace FrameModel::where(int place) {
  const WormState s = unpack(static_cast<std::uint32_t>(place) * kPersonKeyEvery);
  return {place_x(s.column), place_y(s.row), static_cast<float>(s.facing), static_cast<float>(s.ramp)};
}

int FrameModel::probe_colour(int place, int moment) const {
  const WormState s = unpack(static_cast<std::uint32_t>(place) * kPersonKeyEvery);
  const long long px = to_pixel(place_x(s.column) + 4), py = to_pixel(place_y(s.row) - 4);
  if (px < 0 || py < 0 || px >= 320 || py >= 200) return -1;
  const BandMoment& band = impl_->search.band_[static_cast<std::size_t>(moment)];
  const int shown = band.paint != 0 ? band.paint : band.strip;
  return impl_->search.pictures_[static_cast<std::size_t>(shown)][static_cast<std::size_t>(py * 320 + px)];
}

long long FrameModel::frames_played() const { return impl_->search.frames_played_; }

int key_count(const Route& r) {
  return static_cast<int>(std::count_if(r.keys.begin(), r.keys.end(), [](const std::string& k) { return !k.empty(); }));
}

std::string route_summary(const Route& r) {
  std::string out;
  std::string last;
  int run = 0;
  auto flush = [&] {
    if (run == 0) return;
    if (!out.empty()) out += ", ";
    out += last;
    if (run > 1) out += " x" + std::to_string(run);
  };
  for (const std::string& k : r.keys) {
    if (k.empty()) continue;
    if (k == last) {
      ++run;
      continue;
    }
    flush();
    last = k;
    run = 1;
  }
  flush();
  return out.empty() ? "no keys" : out;
}

}  // namespace wumple
