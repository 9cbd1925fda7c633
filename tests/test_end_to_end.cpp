// End-to-end tests of the game itself: wumple in its window on a private
// Xvfb display managed by openbox, keys typed with xdotool, the window read
// back with xwd and the speaker caught by SDL's disk audio driver. The title
// and level 0 played to the pellet on the solver's route; fullscreen and
// back; closing the window in each state; the death tune's notes; SIGINT
// and SIGTERM; running without an audio device.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/common/runs/script.h"
#include "platform/font.h"
#include "recording_support.h"
#include "host/common/picture/colour_vision.h"
#include "platform/palette.h"
#include "scenario_support.h"
#include "window_support.h"

namespace wumple {
namespace {

#if defined(WUMPLE_WINDOWED_HOST) && defined(WUMPLE_WINDOWED)

// The private display; the window opens at its default 960x720 on it.
constexpr int kDisplayWidth = 1280;
constexpr int kDisplayHeight = 1024;

// The sizes of the two screens the picture shows.
constexpr int kTextWidth = 640, kTextHeight = 350;
constexpr int kPlayWidth = 320, kPlayHeight = 200;

// The audio stream the windowed host opens: 48 kHz, mono, 16-bit samples.
constexpr int kSampleRate = 48000;

// How long the sanitizer builds, or a loaded machine, may take to get to a
// state: generous, but the test ends.
constexpr double kPatience = 20.0;

const Colour kTitleColour = colour_of(kTextPalette[5]);   // magenta
const Colour kWormColour = colour_of(kPlayPalette[11]);   // light cyan
const Colour kRampColour = colour_of(kPlayPalette[185]);  // the ramp of level index 0 (and 7)

// Tile colours of the level 0 and 1 boards: grass, lava, path.
const Colour kTileColours[] = {colour_of(kPlayPalette[2]), colour_of(kPlayPalette[4]), colour_of(kPlayPalette[6])};

// The 4:3 picture inside a window's area, laid out as the host does.
struct Picture {
  int x, y, w, h;
};

Picture picture_in(const Screenshot& s) {
  const int w = std::min(s.width, s.height * 4 / 3);
  const int h = w * 3 / 4;
  return {(s.width - w) / 2, (s.height - h) / 2, w, h};
}

// The colour shown in the middle of pixel (sx, sy) of a screen of sw x sh
// pixels.
Colour screen_pixel(const Screenshot& s, const Picture& p, int sx, int sy, int sw, int sh) {
  const int x = p.x + static_cast<int>((sx + 0.5) * p.w / sw);
  const int y = p.y + static_cast<int>((sy + 0.5) * p.h / sh);
  return s.at(std::clamp(x, 0, s.width - 1), std::clamp(y, 0, s.height - 1));
}

// The play screen as the window shows it, one colour a pixel.
std::vector<Colour> play_screen_of(const Screenshot& s) {
  std::vector<Colour> screen;
  if (s.empty()) return screen;
  const Picture p = picture_in(s);
  screen.reserve(kPlayWidth * kPlayHeight);
  for (int y = 0; y < kPlayHeight; ++y) {
    for (int x = 0; x < kPlayWidth; ++x) screen.push_back(screen_pixel(s, p, x, y, kPlayWidth, kPlayHeight));
  }
  return screen;
}

// A picture of the play screen (320x200), one colour a pixel.
std::vector<Colour> colours_of(const Screenshot& picture) {
  std::vector<Colour> screen;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) screen.push_back(picture.at(x, y));
  return screen;
}

int count_tiles(const std::vector<Colour>& screen) {
  return static_cast<int>(std::count_if(screen.begin(), screen.end(), [](const Colour& c) {
    return std::find(std::begin(kTileColours), std::end(kTileColours), c) != std::end(kTileColours);
  }));
}

// Pixels of the worm's colour within 10 pixels of (x, y): the worm there,
// or one step to either side of it.
int worm_pixels_near(const std::vector<Colour>& screen, int x, int y) {
  int n = 0;
  for (int sy = std::max(0, y - 10); sy <= std::min(kPlayHeight - 1, y + 10); ++sy) {
    for (int sx = std::max(0, x - 10); sx <= std::min(kPlayWidth - 1, x + 10); ++sx) {
      n += screen[static_cast<std::size_t>(sy) * kPlayWidth + sx] == kWormColour;
    }
  }
  return n;
}

// Pixels of the worm's colour anywhere on the play screen.
int worm_pixels(const Screenshot& s) {
  const std::vector<Colour> screen = play_screen_of(s);
  return static_cast<int>(std::count(screen.begin(), screen.end(), kWormColour));
}

bool worm_shown_at(const Screenshot& s, int x, int y) {
  const std::vector<Colour> screen = play_screen_of(s);
  return !screen.empty() && worm_pixels_near(screen, x, y) >= 8;
}

// The ramp of level index 0 is drawn after the board and its marker, right
// before the first frame of play.
bool ramp_shown(const std::vector<Colour>& screen) {
  return std::count(screen.begin(), screen.end(), kRampColour) > 1000;
}

// The share of the play screen's pixels that show what `picture` (a
// 320x200 picture of the play screen) shows.
double likeness(const std::vector<Colour>& screen, const Screenshot& picture) {
  if (screen.empty() || picture.width != kPlayWidth || picture.height != kPlayHeight) return 0;
  int same = 0;
  for (int y = 0; y < kPlayHeight; ++y) {
    for (int x = 0; x < kPlayWidth; ++x) same += screen[static_cast<std::size_t>(y) * kPlayWidth + x] == picture.at(x, y);
  }
  return static_cast<double>(same) / (kPlayWidth * kPlayHeight);
}

// The title colour, blended with black where the scaling straddles pixels.
bool title_coloured(const Colour& c) { return c.g <= 40 && c.r >= 60 && c.b >= 60 && std::abs(c.r - c.b) <= 20; }

// How many of the 80 text cells of `row` show something in the title colour.
int lit_cells(const Screenshot& s, int row, int first_column = 0, int last_column = 79) {
  if (s.empty()) return 0;
  const Picture p = picture_in(s);
  int lit = 0;
  for (int col = first_column; col <= last_column; ++col) {
    bool any = false;
    for (int y = row * 14; y < row * 14 + 14 && !any; ++y) {
      for (int x = col * 8; x < col * 8 + 8 && !any; ++x) {
        any = title_coloured(screen_pixel(s, p, x, y, kTextWidth, kTextHeight));
      }
    }
    lit += any;
  }
  return lit;
}

// The whole title: its line of hyphens on top and the menu line, which
// comes after the title's pause.
bool title_shown(const Screenshot& s) { return lit_cells(s, 0) >= 78 && lit_cells(s, 21) >= 50; }

// The instructions: a line of text from the top left, nothing beyond
// column 60 in it, and no menu line.
bool instructions_shown(const Screenshot& s) {
  return lit_cells(s, 0, 0, 59) >= 10 && lit_cells(s, 0, 60, 79) == 0 && lit_cells(s, 21) == 0;
}

int count_colour(const Screenshot& s, const Colour& c) {
  int n = 0;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) n += s.at(x, y) == c;
  }
  return n;
}

// One key of a solver's route and the play frame whose key read takes it
// (frame 1: the first frame of play).
struct RouteKey {
  int frame;
  std::string key;  // as xdotool names it
};

// The keys of a wumple-headless script from the menu key "1" on, at the
// frames its `polls` steps give them.
std::vector<RouteKey> route_keys(const std::string& script) {
  std::vector<RouteKey> keys;
  std::istringstream in(script);
  std::string line;
  bool playing = false;
  int frame = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string step, arg;
    if (!(words >> step >> arg) || step[0] == '#') continue;
    if (!playing) {
      playing = step == "key" && arg == "1";
    } else if (step == "polls") {
      frame += std::stoi(arg);
    } else if (step == "key") {
      const std::string name = arg == "esc" ? "Escape" : arg == "enter" ? "Return" : arg;
      keys.push_back({frame, name});
    }
  }
  return keys;
}

// Samples of the speaker as the disk audio driver wrote them.
std::vector<std::int16_t> read_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto lo = static_cast<unsigned char>(bytes[2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return samples;
}

// A sample this far from zero is sound (the wave peaks near 9800).
constexpr int kSoundLevel = 500;
// Quiet this long parts two notes: the gap after a note is 1/8 of it,
// 7.8 ms for the death tune, while the wave itself is never quiet for more
// than a few samples as it crosses zero.
constexpr int kGapSamples = kSampleRate * 2 / 1000;

struct Note {
  std::size_t begin, end;  // samples [begin, end) from the first to the last loud one
  double frequency;
};

// The notes of a capture, parted by their silences; each note's frequency
// from its zero crossings, away from its ramps in and out.
std::vector<Note> find_notes(const std::vector<std::int16_t>& s) {
  std::vector<Note> notes;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::abs(s[i]) < kSoundLevel) ++i;
    if (i == s.size()) break;
    const std::size_t begin = i;
    std::size_t last_loud = i;
    for (; i < s.size() && i - last_loud < static_cast<std::size_t>(kGapSamples); ++i) {
      if (std::abs(s[i]) >= kSoundLevel) last_loud = i;
    }
    Note note{begin, last_loud + 1, 0.0};
    // Crossings, to a fraction of a sample, between 3 ms in and 3 ms out.
    const std::size_t margin = kSampleRate * 3 / 1000;
    std::vector<double> crossings;
    for (std::size_t k = note.begin + margin + 1; k + margin < note.end; ++k) {
      if ((s[k - 1] < 0) != (s[k] < 0)) {
        crossings.push_back(static_cast<double>(k - 1) + s[k - 1] / static_cast<double>(s[k - 1] - s[k]));
      }
    }
    if (crossings.size() >= 3) {
      note.frequency = (crossings.size() - 1) / (2.0 * (crossings.back() - crossings.front()) / kSampleRate);
    }
    notes.push_back(note);
  }
  return notes;
}

// The last 10 ms of a capture are quiet: the speaker was stopped through
// its short ramp out, not cut off in the middle of a wave (a click).
void expect_ends_quiet(const std::vector<std::int16_t>& sound) {
  const std::size_t tail = kSampleRate / 100;
  ASSERT_GT(sound.size(), tail);
  int loudest = 0;
  for (std::size_t i = sound.size() - tail; i < sound.size(); ++i) loudest = std::max(loudest, std::abs(int{sound[i]}));
  EXPECT_LT(loudest, kSoundLevel) << "the sound was cut off, not ended";
}

// Watches a capture as the disk audio driver writes it, for the first
// loud sample; reads only what has been added since the last look.
class SoundWatch {
 public:
  explicit SoundWatch(std::string path) : path_(std::move(path)) {}
  bool sound_begun() {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    char pair[2];
    while (in.read(pair, 2)) {
      read_ += 2;
      const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(
          static_cast<unsigned char>(pair[0]) | (static_cast<unsigned char>(pair[1]) << 8)));
      if (std::abs(v) >= kSoundLevel) return true;
    }
    return false;
  }
  // Waits until the capture holds sound; whether it did within `seconds`.
  bool wait(double seconds) {
    const double give_up = seconds_now() + seconds;
    while (!sound_begun()) {
      if (seconds_now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  std::string path_;
  std::size_t read_ = 0;
};

// The game on a display of its own, in a scratch copy of the game's data.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "wmctrl", "xdotool", "xwd", "xwininfo", "xprop", "convert"}) {
      if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    display_ = std::make_unique<PrivateDisplay>(kDisplayWidth, kDisplayHeight, true);
    ASSERT_FALSE(display_->name().empty()) << display_->why();
    data_.copy_data();
  }

  void TearDown() override {
    game_.reset();
    display_.reset();
  }

  std::vector<std::string> x_env() const { return {"DISPLAY=" + display_->name()}; }

  // Starts wumple in the scratch folder with `env` and waits for its window
  // to be shown and to have the keyboard.
  void start_game(const std::vector<std::string>& env) {
    // The game's settings file and players' folder are the test's own.
    std::vector<std::string> all = {"DISPLAY=" + display_->name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
                                    "XDG_CONFIG_HOME=" + data_.file("config"),
                                    "XDG_PICTURES_DIR=" + data_.file("pictures"),
                                    "XDG_DATA_HOME=" + data_.file("data-home")};
    all.insert(all.end(), env.begin(), env.end());
    game_ = std::make_unique<Child>(std::vector<std::string>{WUMPLE_WINDOWED}, all, data_.path.string(),
                                    data_.file("game.log"));
    ASSERT_GT(game_->pid(), 0);
    const double give_up = seconds_now() + kPatience;
    while (window_.empty()) {
      ASSERT_LT(seconds_now(), give_up) << "no window; the game said: " << data_.read("game.log")
                                        << "\nthe windows: " << run_tool({"xwininfo", "-root", "-tree"}, x_env()).output;
      ASSERT_FALSE(game_->poll_exit()) << "the game ended: " << data_.read("game.log");
      const ToolRun found = run_tool({"xdotool", "search", "--onlyvisible", "--name", "^Wumple"}, x_env());
      std::istringstream(found.output) >> window_;
      if (window_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // openbox gives a new window the keyboard; make sure of it.
    for (int tries = 0;; ++tries) {
      std::string active;
      std::istringstream(run_tool({"xdotool", "getactivewindow"}, x_env()).output) >> active;
      if (active == window_) break;
      ASSERT_LT(seconds_now(), give_up) << "the window never got the keyboard";
      if (tries % 10 == 5) run_tool({"xdotool", "windowactivate", window_}, x_env());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  Screenshot shot() const { return take_shot(display_->name(), window_); }

  // Screenshots of the window until one satisfies `done`; nothing if none
  // has within `seconds`.
  template <typename Done>
  std::optional<Screenshot> wait_for(Done done, double seconds = kPatience) const {
    const double give_up = seconds_now() + seconds;
    do {
      Screenshot s = shot();
      if (!s.empty() && done(s)) return s;
    } while (seconds_now() < give_up);
    return std::nullopt;
  }

  // Types keys (xdotool's names, blank-separated) into the window that has
  // the keyboard.
  void press(const std::string& keys, int delay_ms = 12) const {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", std::to_string(delay_ms)};
    std::istringstream words(keys);
    for (std::string k; words >> k;) argv.push_back(k);
    const ToolRun run = run_tool(argv, x_env());
    EXPECT_TRUE(run.exited && run.status == 0) << "xdotool key " << keys;
  }

  // The window's size as the X server has it.
  std::pair<int, int> window_size() const {
    const std::string info = run_tool({"xwininfo", "-id", window_}, x_env()).output;
    auto field = [&](const std::string& name) {
      const std::size_t at = info.find(name);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
    };
    return {field("Width:"), field("Height:")};
  }

  bool wait_for_size(int w, int h) const {
    const double give_up = seconds_now() + kPatience;
    while (window_size() != std::pair{w, h}) {
      if (seconds_now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Waits for the game to end; its exit status, or -1 if it did not end by
  // itself within `seconds` or ended otherwise than by exiting.
  int exit_status(double seconds) {
    const std::optional<int> status = game_->wait_for_exit(seconds);
    if (!status) return -1;
    EXPECT_FALSE(WIFSIGNALED(*status)) << "killed by signal " << WTERMSIG(*status);
    EXPECT_FALSE(WCOREDUMP(*status));
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  // Asks the window manager to close the window; seconds from the request
  // to the end of the program, and its exit status in `status`.
  double close_window(int& status) {
    const double asked = seconds_now();
    run_tool({"wmctrl", "-i", "-c", window_}, x_env());
    status = exit_status(5.0);
    return seconds_now() - asked;
  }

  // From the title, "1": the campaign's level 0 until the worm shows at its
  // start. Whether it did.
  bool start_level_zero() {
    if (!wait_for(title_shown)) {
      ADD_FAILURE() << "no title";
      return false;
    }
    press("1");
    if (!wait_for([](const Screenshot& s) { return worm_shown_at(s, 50, 105); })) {
      ADD_FAILURE() << "the worm never showed at its start";
      return false;
    }
    return true;
  }

  // Level 0 from the title; "p" twice walks the worm east off its grass
  // into the gap. Returns once the death tune has begun in `capture`.
  void die_on_level_zero(const std::string& capture) {
    ASSERT_TRUE(start_level_zero());
    SoundWatch watch(capture);
    ASSERT_FALSE(watch.sound_begun()) << "sound before the death";
    press("p p", 100);
    ASSERT_TRUE(watch.wait(kPatience)) << "no death tune";
  }

  // Whether the game says `text` on stderr within a while.
  bool wait_said(const std::string& text) const {
    const double give_up = seconds_now() + kPatience;
    while (data_.read("game.log").find(text) == std::string::npos) {
      if (seconds_now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // A new attempt at the level whose worm starts at (x, y) has begun: after
  // a screen without the worm, the worm at its start.
  bool new_attempt(int x, int y) {
    return wait_for([](const Screenshot& s) { return worm_pixels(s) == 0; }) &&
           wait_for([&](const Screenshot& s) { return worm_shown_at(s, x, y); });
  }

  // The board of level index `level` as the first frame of play shows it.
  Screenshot render_level(int level) const {
    const std::string out = data_.file("level" + std::to_string(level) + ".png");
    const ToolRun run = run_tool({WUMPLE_LEVEL, "render", "--level", std::to_string(level), "--dir",
                                  data_.path.string(), out},
                                 {}, 60.0);
    EXPECT_TRUE(run.exited && run.status == 0) << "wumple-level render --level " << level;
    return read_picture(out);
  }

  ScratchDir data_;
  std::unique_ptr<PrivateDisplay> display_;
  std::unique_ptr<Child> game_;
  std::string window_;
};

TEST_F(EndToEnd, TitleThenLevelZeroPlayedOnTheSolversRouteToLevelOne) {
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  const ToolRun solve =
      run_tool({WUMPLE_LEVEL, "solve", "--level", "0", "--dir", data_.path.string()}, {}, 60.0);
  ASSERT_TRUE(solve.exited && solve.status == 0) << solve.output;
  const std::vector<RouteKey> route = route_keys(solve.output);
  ASSERT_GE(route.size(), 2u);
  ASSERT_EQ(route.front().frame, 1);
  const Screenshot level_one = render_level(1);
  const Screenshot level_zero = render_level(0);
  ASSERT_FALSE(level_one.empty());
  ASSERT_FALSE(level_zero.empty());

  const std::optional<Screenshot> title = wait_for(title_shown);
  ASSERT_TRUE(title) << "no title";
  EXPECT_GT(count_colour(*title, kTitleColour), 5000) << "the title is not in colour 5";

  // "1": the board grows, tile by tile; then the ramp, then the first frame
  // of play with the worm at its start.
  press("1");
  std::vector<int> tiles;
  bool first_key_sent = false;
  std::optional<Screenshot> worm;
  double last_without_worm = 0;
  const double give_up = seconds_now() + kPatience;
  while (!worm && seconds_now() < give_up) {
    const double started = seconds_now();
    Screenshot s = shot();
    if (s.empty()) continue;
    const double grabbed = (started + s.taken) / 2;  // about when xwd read the screen
    const std::vector<Colour> screen = play_screen_of(s);
    const int n = count_tiles(screen);
    if (n == 0) continue;
    // The play screen shows: the menu has taken the "1". The key of the
    // first frame waits in the keyboard buffer while the board is built.
    if (!first_key_sent) {
      press(route.front().key);
      first_key_sent = true;
    }
    if (worm_pixels_near(screen, 50, 105) >= 8) {
      s.taken = grabbed;
      worm = std::move(s);
    } else {
      last_without_worm = grabbed;
      if (!ramp_shown(screen)) tiles.push_back(n);
    }
  }
  ASSERT_TRUE(worm) << "the worm never showed at its start";
  EXPECT_TRUE(ramp_shown(play_screen_of(*worm)));
  // Seen growing: several shots during the build, each later one with at
  // least as many tiles (the marker tile at the end paints over a few).
  ASSERT_GE(tiles.size(), 2u) << "the board was not seen while it was being built";
  int growths = 0;
  for (std::size_t i = 1; i < tiles.size(); ++i) {
    growths += tiles[i] > tiles[i - 1];
    EXPECT_GE(tiles[i], tiles[i - 1] - 100) << ::testing::PrintToString(tiles);
  }
  EXPECT_GE(growths, 2) << ::testing::PrintToString(tiles);
  EXPECT_LT(tiles.front(), tiles.back()) << "the board did not grow";

  // The worm is first shown by the first frame of play, as it reads the
  // keyboard, between the last shot without it and the first with it; from
  // there a frame every 1/30 s. Each key goes in half a frame before its
  // frame reads the keyboard.
  const double first_frame = last_without_worm > 0 ? (last_without_worm + worm->taken) / 2 : worm->taken;
  double latest = 0;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const double at = first_frame + (route[i].frame - 1.5) / 30.0;
    while (seconds_now() < at) std::this_thread::sleep_for(std::chrono::microseconds(200));
    latest = std::max(latest, seconds_now() - at);
    press(route[i].key);
  }
  std::printf("route of %zu keys over %d frames; first frame known to +-%.1f ms; a key at most %.1f ms late\n",
              route.size(), route.back().frame, (worm->taken - last_without_worm) * 500, latest * 1000);

  // Level 1's board, not level 0's: no ramp at the lower right.
  const std::optional<Screenshot> next = wait_for([&](const Screenshot& s) {
    return worm_shown_at(s, 50, 175) && likeness(play_screen_of(s), level_one) > 0.97;
  });
  ASSERT_TRUE(next) << "level 1 never showed";
  const std::vector<Colour> screen = play_screen_of(*next);
  std::printf("the board is %.1f%% like level 1's picture, %.1f%% like level 0's\n",
              likeness(screen, level_one) * 100, likeness(screen, level_zero) * 100);
  EXPECT_LT(likeness(screen, level_zero), 0.9);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), kRampColour), 0);
}

// The text of `count` cells of the play screen's text row `row` from
// column `column` (both from 1), read in the machine's own 8x8 glyphs from
// the pixels of colour `ink`; '?' for a cell that is no glyph.
std::string play_text(const std::vector<Colour>& screen, int row, int column, int count, const Colour& ink) {
  std::string text;
  if (screen.empty()) return text;
  for (int cell = 0; cell < count; ++cell) {
    const int x0 = (column - 1 + cell) * 8, y0 = (row - 1) * 8;
    char found = '?';
    for (int c = 32; c < 127 && found == '?'; ++c) {
      bool same = true;
      for (int y = 0; y < 8 && same; ++y) {
        for (int x = 0; x < 8 && same; ++x) {
          const bool lit = screen[static_cast<std::size_t>(y0 + y) * kPlayWidth + x0 + x] == ink;
          same = lit == ((kGlyphs8x8[c * 8 + y] & (0x80 >> x)) != 0);
        }
      }
      if (same) found = static_cast<char>(c);
    }
    text += found;
  }
  return text;
}

// The level clock as the window shows it (row 3, column 30, in white).
std::string clock_shown(const Screenshot& s) {
  return play_text(play_screen_of(s), 3, 30, 8, colour_of(kPlayPalette[15]));
}

// The outside program an install puts on the game's PATH, as the launcher
// and scripts/play put it there.
std::string path_with_outside_program() {
  const char* path = std::getenv("PATH");
  return std::string("PATH=") + WUMPLE_SOURCE_DIR + "/install/commands:" + (path ? path : "/usr/bin:/bin");
}

TEST_F(EndToEnd, FiveExitsThroughTheInstalledOutsideProgram) {
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy", "COMSPEC", path_with_outside_program()}));
  ASSERT_TRUE(wait_for(title_shown)) << "no title";
  const double pressed = seconds_now();
  press("5");
  EXPECT_EQ(exit_status(kPatience), 0);
  std::printf("\"5\" ended the game %.3f s after the key\n", seconds_now() - pressed);
}


TEST_F(EndToEnd, PauseStopsTheLevelClockDimsThePictureAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_TRUE(start_level_zero());
  ASSERT_TRUE(wait_for([](const Screenshot& s) { return clock_shown(s) == "00:00:01"; })) << "the clock never read 1 s";
  press("Pause");
  // Dimmed: the worm's colour and the clock's white are gone.
  const auto dimmed = [](const Screenshot& s) {
    return count_colour(s, kWormColour) == 0 && clock_shown(s) != "00:00:01" && clock_shown(s) != "00:00:02";
  };
  ASSERT_TRUE(wait_for(dimmed)) << "the picture was not dimmed";
  EXPECT_NE(run_tool({"xdotool", "getwindowname", window_}, x_env()).output.find("(paused)"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(dimmed(shot())) << "the pause ended by itself";
  // A key goes on and is not the game's: "p" would step the worm east.
  press("p");
  const std::optional<Screenshot> back = wait_for([](const Screenshot& s) { return worm_shown_at(s, 50, 105); });
  ASSERT_TRUE(back) << "the game did not go on";
  const std::string clock = clock_shown(*back);
  std::printf("after 3 s paused the clock reads %s\n", clock.c_str());
  EXPECT_TRUE(clock == "00:00:01" || clock == "00:00:02") << clock;
  EXPECT_EQ(run_tool({"xdotool", "getwindowname", window_}, x_env()).output, "Wumple: level 1 of 16\n");
  int status = -1;
  close_window(status);
  EXPECT_EQ(status, 0);
}

TEST_F(EndToEnd, F12SavesTheShownScreenAtItsOwnSizeInThePicturesFolder) {
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_TRUE(start_level_zero());
  const Screenshot before = shot();
  press("F12");
  const std::filesystem::path folder = data_.path / "pictures" / "wumple";
  std::string saved;
  for (const double give_up = seconds_now() + kPatience; saved.empty() && seconds_now() < give_up;) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) saved = e.path().string();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(saved.empty()) << "no screen shot in " << folder;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Screenshot picture = read_picture(saved);
  ASSERT_EQ(picture.width, kPlayWidth);
  ASSERT_EQ(picture.height, kPlayHeight);
  const double like = likeness(play_screen_of(before), picture);
  std::printf("the screen shot is %.1f%% like the window's picture\n", like * 100);
  EXPECT_GT(like, 0.99);
  int status = -1;
  close_window(status);
  EXPECT_EQ(status, 0);
}

TEST_F(EndToEnd, AMissingLevelFileIsExplainedBesideTheMachinesOwnMessage) {
  std::filesystem::remove(data_.path / "l1.txt");
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_TRUE(wait_for(title_shown)) << "no title";
  press("1");
  std::string title;
  for (const double give_up = seconds_now() + kPatience; seconds_now() < give_up;) {
    title = run_tool({"xdotool", "getwindowname", window_}, x_env()).output;
    if (title.find("File not found") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(title, "Wumple: File not found: l1.txt\n");
  press("space");
  EXPECT_EQ(exit_status(kPatience), 1);
  const std::string said = data_.read("game.log");
  EXPECT_NE(said.find("wumple: File not found\n"), std::string::npos) << said;
  const std::string folder = std::filesystem::canonical(data_.path).string();
  EXPECT_NE(said.find("l1.txt in " + folder), std::string::npos) << said;
  EXPECT_NE(said.find("--data DIR"), std::string::npos) << said;
  // Started on a folder of the player's, nothing puts the file back.
  EXPECT_EQ(said.find("put back"), std::string::npos) << said;

  // Each failure once more: a missing file in the folder the launcher
  // fills, then a level file cut short, whose explanation does not begin
  // with the file's name (the window's words capitalise their first letter).
  struct Failure {
    std::string l1;  // empty: missing
    std::string environment;
    const char* said;
    const char* told;
  };
  const Failure failures[] = {
      {"", "WUMPLE_FILLED_DATA=" + data_.path.string(), "Start wumple again to have a missing level file put back",
       "File not found"},
      {file_bytes(std::string(WUMPLE_DATA_DIR) + "/l1.txt").substr(0, 100), "", "wumple: the level file l1.txt in",
       "Input past end of file"},
  };
  for (const Failure& f : failures) {
    if (!f.l1.empty()) data_.write("l1.txt", f.l1);
    game_.reset();
    window_.clear();
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    if (!f.environment.empty()) env.push_back(f.environment);
    ASSERT_NO_FATAL_FAILURE(start_game(env));
    ASSERT_TRUE(wait_for(title_shown)) << "no title";
    press("1");
    for (const double give_up = seconds_now() + kPatience; seconds_now() < give_up;) {
      if (data_.read("game.log").find(f.told) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    press("space");
    EXPECT_EQ(exit_status(kPatience), 1);
    const std::string log = data_.read("game.log");
    EXPECT_NE(log.find(f.said), std::string::npos) << log;
  }
}

TEST_F(EndToEnd, TheSettingsFileIsWrittenReadAndKeepsWhatThePlayerChanged) {
  // The first run writes the file, with its comments. (The window has the
  // game's icon.)
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_TRUE(wait_for(title_shown));
  EXPECT_NE(run_tool({"xprop", "-id", window_, "_NET_WM_ICON"}, x_env()).output.find("Icon (64 x 64)"),
            std::string::npos);
  int status = -1;
  close_window(status);
  const std::string settings = data_.file("config/wumple/settings.conf");
  const std::string written = data_.read("config/wumple/settings.conf");
  ASSERT_NE(written.find("\nwindow = 960x720\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\nkey up = q\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\npad south = space\n"), std::string::npos) << written;

  // A smaller window, a broken line, and the player's own comment.
  data_.write("config/wumple/settings.conf", "# mine\nvolume = loud\nwindow = 800x600\n");
  game_.reset();
  window_.clear();
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_TRUE(wait_for_size(800, 600));
  ASSERT_TRUE(wait_for(title_shown));
  EXPECT_NE(data_.read("game.log").find("settings.conf line 2: volume must be"), std::string::npos)
      << data_.read("game.log");
  // Fullscreen, the volume down and the speed a step slower: remembered;
  // the rest left as it was.
  press("F11 F2 F8");
  ASSERT_TRUE(wait_for_size(kDisplayWidth, kDisplayHeight));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  close_window(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(data_.read("config/wumple/settings.conf"),
            "# mine\nvolume = 90\nwindow = 800x600\nfullscreen = yes\nspeed = 90\n");

  // A file that is no settings file is said, played around and never
  // written over, even when the player changes what would be remembered.
  const std::string damaged("volume = 40\n\0\0\0window = 800x600\n", 32);
  data_.write("config/wumple/settings.conf", damaged);
  game_.reset();
  window_.clear();
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_TRUE(wait_for_size(960, 720));
  ASSERT_TRUE(wait_for(title_shown));
  press("F11 F2");
  ASSERT_TRUE(wait_for_size(kDisplayWidth, kDisplayHeight));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  close_window(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(data_.read("config/wumple/settings.conf"), damaged);
  EXPECT_NE(data_.read("game.log").find("settings.conf (it holds bytes that are not text); the game plays on its defaults"),
            std::string::npos)
      << data_.read("game.log");
}

TEST_F(EndToEnd, AltEnterGoesFullscreenAndBackAndNeverReachesTheGame) {
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_TRUE(wait_for(title_shown)) << "no title";
  EXPECT_EQ(window_size(), (std::pair{960, 720}));

  // Fullscreen: the whole screen, the picture 1280x960 in the middle.
  press("alt+Return");
  ASSERT_TRUE(wait_for_size(kDisplayWidth, kDisplayHeight)) << "no fullscreen";
  const std::optional<Screenshot> full = wait_for([](const Screenshot& s) { return title_shown(s); });
  ASSERT_TRUE(full);
  int x0, y0, x1, y1;
  full->lit_bounds(x0, y0, x1, y1);
  EXPECT_GE(y0, (kDisplayHeight - 960) / 2);
  EXPECT_LT(y1, kDisplayHeight - (kDisplayHeight - 960) / 2);
  EXPECT_GT(x1 - x0, kDisplayWidth * 9 / 10);

  press("alt+Return");
  ASSERT_TRUE(wait_for_size(960, 720)) << "not back from fullscreen";
  // Once the window is drawn again at its old size, the title stays: no key
  // reached the menu, which still takes "2".
  ASSERT_TRUE(wait_for(title_shown)) << "the title is not drawn again";
  for (const double until = seconds_now() + 0.3; seconds_now() < until;) {
    ASSERT_TRUE(title_shown(shot())) << "the toggles reached the menu";
  }
  press("2");
  ASSERT_TRUE(wait_for(instructions_shown, 5.0)) << "\"2\" did not open the instructions";

  // The instructions end at any key press: Alt+Enter is none.
  press("alt+Return");
  ASSERT_TRUE(wait_for_size(kDisplayWidth, kDisplayHeight));
  press("alt+Return");
  ASSERT_TRUE(wait_for_size(960, 720));
  ASSERT_TRUE(wait_for(instructions_shown)) << "the instructions are not drawn again";
  for (const double until = seconds_now() + 0.5; seconds_now() < until;) {
    ASSERT_TRUE(instructions_shown(shot())) << "the toggles reached the game";
  }
  press("space");
  EXPECT_TRUE(wait_for(title_shown)) << "a key after the toggles did not end the instructions";
}

// The states a window may be closed in.
enum class State { menu, board_build, foreground_tune, play };

struct CloseCase {
  const char* name;
  State state;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class EndToEndClose : public EndToEnd, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(EndToEndClose, EndsTheProgramWithinHalfASecond) {
  const State state = GetParam().state;
  std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
  if (state == State::foreground_tune) {
    // Level 0 all path, walked without a jump: the victory tune then plays
    // in the foreground, and it is the first sound of the run.
    data_.write("l1.txt", BoardFile::filled(kTilesPerRow * 19, "6").level_text());
    env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + data_.file("sound.raw")};
  }
  ASSERT_NO_FATAL_FAILURE(start_game(env));
  ASSERT_TRUE(wait_for(title_shown)) << "no title";

  if (state == State::board_build) {
    press("1");
    // A board part built: the worm is not there yet.
    const std::optional<Screenshot> building =
        wait_for([](const Screenshot& s) { return count_tiles(play_screen_of(s)) > 0; });
    ASSERT_TRUE(building);
    ASSERT_FALSE(ramp_shown(play_screen_of(*building))) << "the board was not seen being built";
  } else if (state == State::play) {
    ASSERT_TRUE(start_level_zero());
  } else if (state == State::foreground_tune) {
    ASSERT_TRUE(start_level_zero());
    // North-east to the top row, then west to the pellet; the keys are
    // typed while the game plays them, one a frame.
    Child walk({"xdotool", "key", "--delay", "40", "q", "q", "q", "q", "q", "q", "q", "q", "q", "o", "o", "o", "o",
                "o", "o", "o", "o", "o", "o"},
               x_env());
    ASSERT_TRUE(SoundWatch(data_.file("sound.raw")).wait(kPatience)) << "no victory tune";
  }

  int status = -1;
  const double took = close_window(status);
  std::printf("closed at %s: the program ended %.3f s after the request\n", GetParam().name, took);
  EXPECT_EQ(status, 0) << "the game said: " << data_.read("game.log");
  EXPECT_LT(took, 0.5);

  if (state == State::foreground_tune) {
    // The tune sounds for 0.43 s; the close cut it short.
    const std::vector<std::int16_t> sound = read_samples(data_.file("sound.raw"));
    const std::vector<Note> notes = find_notes(sound);
    ASSERT_FALSE(notes.empty());
    const double heard = static_cast<double>(notes.back().end - notes.front().begin) / kSampleRate;
    std::printf("the victory tune sounded %.3f s of its 0.434 s, %zu of its 14 notes\n", heard, notes.size());
    EXPECT_LT(heard, 0.3);
    EXPECT_LT(notes.size(), 10u);
    expect_ends_quiet(sound);
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndClose,
                         ::testing::Values(CloseCase{"menu", State::menu}, CloseCase{"board_build", State::board_build},
                                           CloseCase{"foreground_tune", State::foreground_tune},
                                           CloseCase{"play", State::play}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The death tune "MBO0L32EFGEFDC": seven notes at octave 0.
constexpr double kDeathTune[] = {82, 87, 98, 82, 87, 73, 65};

TEST_F(EndToEnd, DeathTuneSoundsItsSevenNotes) {
  const std::string capture = data_.file("sound.raw");
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture}));
  ASSERT_NO_FATAL_FAILURE(die_on_level_zero(capture));
  // The tune is over when a quarter of a second has been quiet after it.
  const double give_up = seconds_now() + kPatience;
  for (;;) {
    const std::vector<std::int16_t> sound = read_samples(capture);
    const std::vector<Note> notes = find_notes(sound);
    if (!notes.empty() && sound.size() - notes.back().end > kSampleRate / 4) break;
    ASSERT_LT(seconds_now(), give_up) << "the tune did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int status = -1;
  close_window(status);
  EXPECT_EQ(status, 0);

  const std::vector<Note> notes = find_notes(read_samples(capture));
  ASSERT_EQ(notes.size(), std::size(kDeathTune));
  for (std::size_t i = 0; i < notes.size(); ++i) {
    std::printf("note %zu: %.2f Hz for %.1f ms\n", i + 1, notes[i].frequency,
                (notes[i].end - notes[i].begin) * 1000.0 / kSampleRate);
    EXPECT_NEAR(notes[i].frequency, kDeathTune[i], 3.0) << "note " << i + 1;
  }
}

// The assists from the settings file: at 60% the whole game runs slower in
// real time (the death tune's notes last 1/0.6 as long, at their pitch),
// the deutan colours are in the window's picture and in F12's picture
// (named for them) but never in the machine's screen, the title says so,
// F8 a step slower is noted in the recording, and the run's recording
// replays exactly on the headless host.
TEST_F(EndToEnd, AtSixtyPerCentInDeutanColoursTheGameIsSlowerAndItsRecordingExact) {
  std::filesystem::create_directories(data_.path / "config" / "wumple");
  data_.write("config/wumple/settings.conf", "speed = 60\npalette = deutan\n");
  const std::string capture = data_.file("sound.raw");
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture,
                                      "WUMPLE_SOUND_LOG=" + data_.file("window.log"),
                                      "WUMPLE_LAST_SCREEN=" + data_.file("window.png")}));
  ASSERT_TRUE(start_level_zero());
  const std::string title = run_tool({"xdotool", "getwindowname", window_}, x_env()).output;
  EXPECT_NE(title.find(", speed 60%, deutan colours"), std::string::npos) << title;

  // Level 0's grass in the palette's green, nowhere in the game's own.
  const Colour classic_grass = colour_of(kPlayPalette[2]);
  Colour deutan_grass{};
  for (const PaletteChange& c : palette_changes(ColourPalette::deutan))
    if (c.index == 2) deutan_grass = colour_of(c.colour);
  const std::vector<Colour> shown = play_screen_of(shot());
  EXPECT_GT(std::count(shown.begin(), shown.end(), deutan_grass), 500);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), classic_grass), 0);
  press("F12");
  std::string saved;
  for (const double give_up = seconds_now() + kPatience; saved.empty() && seconds_now() < give_up;) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(data_.path / "pictures" / "wumple", ec))
      saved = e.path().string();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(saved.empty()) << "no screen shot";
  EXPECT_NE(saved.find("-deutan.png"), std::string::npos) << saved;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GT(count_colour(read_picture(saved), deutan_grass), 500);

  // Into the gap: the death tune, then quiet.
  SoundWatch watch(capture);
  press("p p", 100);
  ASSERT_TRUE(watch.wait(kPatience)) << "no death tune";
  for (const double give_up = seconds_now() + 2 * kPatience;;) {
    const std::vector<std::int16_t> sound = read_samples(capture);
    const std::vector<Note> notes = find_notes(sound);
    if (notes.size() >= std::size(kDeathTune) && sound.size() - notes.back().end > kSampleRate / 4) break;
    ASSERT_LT(seconds_now(), give_up) << "the tune did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 50, 105); })) << "no second attempt";
  // A step slower: the title and the recording say so.
  press("F8");
  ASSERT_TRUE(wait_for([&](const Screenshot&) {
    return run_tool({"xdotool", "getwindowname", window_}, x_env()).output.find("speed 50%") != std::string::npos;
  })) << "the title never said 50%";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = -1;
  close_window(status);
  ASSERT_EQ(status, 0) << data_.read("game.log");

  // The tune as heard against the tune as the machine told it.
  const std::vector<Note> notes = find_notes(read_samples(capture));
  ASSERT_EQ(notes.size(), std::size(kDeathTune));
  std::vector<SpeakerEntry> told;
  std::istringstream log(data_.read("window.log"));
  for (SpeakerEntry e{}; log >> e.start >> e.frequency >> e.length;)
    if (e.frequency > 0) told.push_back(e);
  ASSERT_GE(told.size(), std::size(kDeathTune));
  // Each note's length and the step from one note to the next, heard and
  // told: the middle of each (the disk driver's stream runs a little fast
  // and is put back in step now and then, which can stretch one note).
  const auto middle = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::vector<double> heard_lengths, told_lengths, heard_steps, told_steps;
  const std::size_t first = told.size() - std::size(kDeathTune);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    heard_lengths.push_back(static_cast<double>(notes[i].end - notes[i].begin) / kSampleRate);
    told_lengths.push_back(told[first + i].length);
    if (i == 0) continue;
    heard_steps.push_back(static_cast<double>(notes[i].begin - notes[i - 1].begin) / kSampleRate);
    told_steps.push_back(told[first + i].start - told[first + i - 1].start);
  }
  std::printf("the death tune at 60%%: notes of %.1f ms told, %.1f ms heard; one every %.1f ms told, %.1f ms heard\n",
              middle(told_lengths) * 1000, middle(heard_lengths) * 1000, middle(told_steps) * 1000,
              middle(heard_steps) * 1000);
  // A note sounds a 2 ms ramp beyond its end.
  EXPECT_NEAR(middle(heard_lengths), middle(told_lengths) / 0.6 + 0.002, 0.003);
  EXPECT_NEAR(middle(heard_steps), middle(told_steps) / 0.6, 0.002);
  for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_NEAR(notes[i].frequency, kDeathTune[i], 3.0) << "note " << i + 1;

  // The recording, in machine time, replays exactly at the headless host's
  // own pace: the same notes and the same last screen, in the game's own
  // colours.
  std::vector<std::string> runs;
  for (const auto& e : std::filesystem::directory_iterator(data_.file("data-home") + "/wumple/recordings"))
    if (e.path().filename().string().rfind("run-", 0) == 0) runs.push_back(e.path().string());
  ASSERT_EQ(runs.size(), 1u);
  const std::string recording = file_bytes(runs[0]);
  EXPECT_NE(recording.substr(0, recording.find('\n')).find(" speed 60"), std::string::npos) << recording.substr(0, 80);
  EXPECT_NE(recording.find("\n# speed 50\n"), std::string::npos) << recording;
  const ToolRun replay = run_tool({WUMPLE_HEADLESS, "--dir", data_.path.string(), "--final-shot",
                                   data_.file("headless.png"), "--sound-log", data_.file("headless.log"), runs[0]},
                                  {}, 60.0);
  ASSERT_TRUE(replay.exited) << replay.output;
  EXPECT_EQ(replay.status, 0) << replay.output;
  EXPECT_EQ(data_.read("window.log"), data_.read("headless.log")) << "the notes differ";
  const Screenshot window_last = read_picture(data_.file("window.png"));
  EXPECT_TRUE(window_last.rgb == read_picture(data_.file("headless.png")).rgb) << "the last screens differ";
  EXPECT_GT(count_colour(window_last, classic_grass), 500);
  EXPECT_EQ(count_colour(window_last, deutan_grass), 0);
}

class EndToEndSignal : public EndToEnd, public ::testing::WithParamInterface<int> {};

// A signal in the middle of the death tune: the program exits 0 at once.
TEST_P(EndToEndSignal, EndsTheProgramCleanlyWithinASecond) {
  const std::string capture = data_.file("sound.raw");
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture}));
  ASSERT_NO_FATAL_FAILURE(die_on_level_zero(capture));
  const double sent = seconds_now();
  game_->signal(GetParam());
  const std::optional<int> status = game_->wait_for_exit(5.0);
  const double took = seconds_now() - sent;
  std::printf("signal %d: the program ended %.3f s after it\n", GetParam(), took);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_FALSE(WCOREDUMP(*status));
  if (WIFEXITED(*status)) {
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
  EXPECT_LT(took, 1.0);
  expect_ends_quiet(read_samples(capture));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

TEST_F(EndToEnd, WithoutAnAudioDeviceTheGameSaysSoOnceAndPlays) {
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=nonexistent"}));
  ASSERT_TRUE(start_level_zero());
  int status = -1;
  close_window(status);
  EXPECT_EQ(status, 0);
  // One line of the game's own, about the audio (a sanitizer build may add
  // its report).
  const std::string said = data_.read("game.log");
  int own = 0, audio = 0;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    own += line.rfind("wumple:", 0) == 0;
    audio += line.find("audio") != std::string::npos;
  }
  EXPECT_EQ(own, 1) << said;
  EXPECT_EQ(audio, 1) << said;
}

// Recordings of real runs in the window: the player's keys from xdotool,
// the run recorded into the player's folder; replayed headless it gives the
// window's last screen pixel for pixel and the same notes; started again,
// the window offers to go on, and F9 brings the same screen back.
TEST_F(EndToEnd, ARecordedRunReplaysHeadlessToTheWindowsLastScreenAndResumes) {
  // Levels 0 to 3 all path, to be walked at a person's pace whatever the
  // frames: north-east to the top row, then west to the pellet; level 1 has
  // lava just east of the worm's start.
  const BoardFile path = BoardFile::filled(kTilesPerRow * 19, "6");
  BoardFile lava = path;
  lava.items[517] = "4";
  data_.write("l1.txt", path.level_text());
  data_.write("le1.iso", lava.level_text());
  data_.write("le2.iso", path.level_text());
  data_.write("le4.iso", path.level_text());
  auto keys = [](const std::vector<std::pair<const char*, int>>& runs) {
    std::string out;
    for (const auto& [key, times] : runs)
      for (int i = 0; i < times; ++i) out += std::string(key) + " ";
    return out;
  };
  const std::string recordings = data_.file("data-home") + "/wumple/recordings";
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy", "WUMPLE_SOUND_LOG=" + data_.file("window.log"),
                                      "WUMPLE_LAST_SCREEN=" + data_.file("window.png")}));
  const double run_started = seconds_now();
  ASSERT_TRUE(wait_for(title_shown)) << "no title";
  press("1");
  ASSERT_TRUE(new_attempt(50, 105)) << "level 0 never showed";
  press(keys({{"q", 9}, {"o", 10}}), 60);
  ASSERT_TRUE(new_attempt(50, 175)) << "level 1 never showed";
  press("p");  // into the lava
  ASSERT_TRUE(new_attempt(50, 175)) << "level 1 never came again";
  press(keys({{"q", 16}, {"o", 14}}), 60);
  ASSERT_TRUE(new_attempt(100, 175)) << "level 2 never showed";
  // A pause in the middle of the level: the machine's clock stands still,
  // and the key that goes on is not the game's.
  press("Pause");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  press("space");
  press(keys({{"o", 7}, {"q", 16}, {"o", 16}}), 60);
  ASSERT_TRUE(new_attempt(50, 175)) << "level 3 never showed";
  // A key held: its repeats go in as the game takes them, and one unread
  // when it is let go is taken back out.
  press("q o", 100);
  run_tool({"xdotool", "keydown", "p", "sleep", "0.8", "keyup", "p"}, x_env());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Paused: the machine's clock stands still; a screen shot of it, and
  // the window closed while paused.
  press("Pause");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  press("F12");
  const std::string pictures = data_.file("pictures") + "/wumple";
  std::vector<std::string> shots;
  for (const double give_up = seconds_now() + kPatience; shots.empty() && seconds_now() < give_up;) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pictures, ec)) shots.push_back(e.path().string());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(shots.size(), 1u) << "no screen shot";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = -1;
  close_window(status);
  ASSERT_EQ(status, 0) << data_.read("game.log");

  // The recording, replayed headless.
  std::vector<std::string> runs;
  for (const auto& e : std::filesystem::directory_iterator(recordings))
    if (e.path().filename().string().rfind("run-", 0) == 0) runs.push_back(e.path().string());
  ASSERT_EQ(runs.size(), 1u);
  const std::string recording = file_bytes(runs[0]);
  std::printf("the window's recording: %zu bytes for %.0f s from the start to the close\n", recording.size(),
              seconds_now() - run_started);
  if (const char* keep = std::getenv("WUMPLE_KEEP_SHOTS")) write_file(std::string(keep) + "/window-run.txt", recording);
  EXPECT_NE(recording.find("\nquit\n"), std::string::npos);
  const ToolRun replay = run_tool({WUMPLE_HEADLESS, "--dir", data_.path.string(), "--final-shot", data_.file("headless.png"),
                                   "--sound-log", data_.file("headless.log"), runs[0]},
                                  {}, 60.0);
  ASSERT_TRUE(replay.exited) << replay.output;
  EXPECT_EQ(replay.status, 0) << replay.output;
  // The screen shot key's picture, and the window's last screen.
  const Screenshot window_last = read_picture(shots[0]);
  EXPECT_TRUE(window_last.rgb == read_picture(data_.file("window.png")).rgb);
  if (const char* keep = std::getenv("WUMPLE_KEEP_SHOTS")) std::filesystem::copy_file(data_.file("window.png"), std::string(keep) + "/window-last.png", std::filesystem::copy_options::overwrite_existing);
  const Screenshot headless_last = read_picture(data_.file("headless.png"));
  ASSERT_EQ(window_last.width, kPlayWidth);
  EXPECT_TRUE(window_last.rgb == headless_last.rgb) << "the last screens differ";
  EXPECT_GT(likeness(colours_of(window_last), render_level(3)), 0.95) << "not level 3";
  const std::string window_notes = data_.read("window.log");
  EXPECT_GT(std::count(window_notes.begin(), window_notes.end(), '\n'), 40);
  EXPECT_EQ(window_notes, data_.read("headless.log")) << "the notes differ";

  // Started again: the offer, F9, and the same screen, the player on.
  data_.write("game.log", "");
  window_.clear();
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy", "WUMPLE_LAST_SCREEN=" + data_.file("resumed.png")}));
  ASSERT_TRUE(wait_for(title_shown)) << "no title";
  EXPECT_NE(data_.read("game.log").find("F9 goes on with the game you left"), std::string::npos) << data_.read("game.log");
  const double asked = seconds_now();
  press("F9");
  const std::optional<Screenshot> back =
      wait_for([&](const Screenshot& s) { return likeness(play_screen_of(s), window_last) > 0.99; });
  ASSERT_TRUE(back) << "the game left never came back";
  std::printf("F9 to the screen of level 3 again, seen in the window: %.3f s\n", back->taken - asked);
  close_window(status);
  EXPECT_EQ(status, 0);
  const Screenshot resumed = read_picture(data_.file("resumed.png"));
  ASSERT_EQ(resumed.width, kPlayWidth);
  // The same screen but for the level clock, which has gone on.
  int differing = 0;
  for (int y = 0; y < kPlayHeight; ++y)
    for (int x = 0; x < kPlayWidth; ++x)
      if (!(x >= 232 && x <= 295 && y >= 16 && y <= 23)) differing += resumed.at(x, y) != window_last.at(x, y);
  EXPECT_EQ(differing, 0);
}

// Waits until the game has said `text` on stderr.
#define EXPECT_SAID(text) \
  EXPECT_TRUE(wait_said(text)) << "never said \"" << (text) << "\": " << data_.read("game.log")

TEST_F(EndToEnd, SavedMomentsOutliveTheProgramAndAKilledGameGoesOn) {
  data_.write("l1.txt", BoardFile::filled(kTilesPerRow * 19, "6").level_text());
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_TRUE(wait_for(title_shown));
  press("1");
  ASSERT_TRUE(new_attempt(50, 105));
  // North-east twice, saved there; on, then back.
  press("q q q", 80);
  ASSERT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 70, 85); }));
  press("F5");
  EXPECT_SAID("Saved in slot 1");
  press("q q q q", 80);
  ASSERT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 110, 45); }));
  press("F6");
  EXPECT_SAID("Back in slot 1's moment");
  EXPECT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 70, 85) && !worm_shown_at(s, 110, 45); }))
      << "not back at the saved moment";
  // Killed a while later: started again, it offers to go on, from no more
  // than a second before.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  game_->kill_now();
  data_.write("game.log", "");
  window_.clear();
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  EXPECT_SAID("F9 goes on with the game you left");
  press("F9");
  EXPECT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 70, 85); })) << "the killed game did not go on";
  press("p p p", 80);
  ASSERT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 90, 85) && !worm_shown_at(s, 70, 85); }));
  // The slot of the program before.
  press("F6");
  EXPECT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 70, 85) && !worm_shown_at(s, 90, 85); }))
      << "the slot did not outlive the program";
  press("F4");
  EXPECT_SAID("Slot 2: empty");
  press("F6");
  EXPECT_SAID("Slot 2 is empty");
  int status = -1;
  close_window(status);
  EXPECT_EQ(status, 0);
}

TEST_F(EndToEnd, AReplayPlaysAtItsPaceFastForwardsAndHandsOver) {
  const ToolRun solve = run_tool({WUMPLE_LEVEL, "solve", "--level", "0", "--dir", data_.path.string()}, {}, 60.0);
  ASSERT_TRUE(solve.exited && solve.status == 0);
  data_.write("level0.txt", solve.output);
  game_ = std::make_unique<Child>(
      std::vector<std::string>{WUMPLE_WINDOWED, "--replay", data_.file("level0.txt")},
      std::vector<std::string>{"DISPLAY=" + display_->name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                               "XDG_DATA_HOME=" + data_.file("data-home"), "WUMPLE_LAST_SCREEN=" + data_.file("last.png")},
      data_.path.string(), data_.file("game.log"));
  const double started = seconds_now();
  while (window_.empty() && seconds_now() < started + kPatience) {
    std::istringstream(run_tool({"xdotool", "search", "--onlyvisible", "--name", "^Wumple"}, x_env()).output) >> window_;
  }
  // The replay types "1" itself, and the worm walks level 0 as recorded;
  // what the player types meanwhile is not the game's.
  ASSERT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 50, 105); })) << "the replay never played";
  press("o o o", 50);
  press("F10");
  EXPECT_SAID("Replay fast forward");
  EXPECT_SAID("The replay is over: your turn");
  const double played = seconds_now() - started;
  std::printf("the title and level 0 replayed in %.2f s with fast forward\n", played);
  // It ends at the first frame of level 1.
  ASSERT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 50, 175); })) << "level 1 never showed";
  press("p p");
  EXPECT_TRUE(wait_for([](const Screenshot& s) { return worm_shown_at(s, 70, 175) && !worm_shown_at(s, 50, 175); }))
      << "the player's key did nothing";
  int status = -1;
  close_window(status);
  EXPECT_EQ(status, 0);
  // The run, replay and all, is recorded: played headless it ends on the
  // window's last screen.
  std::vector<std::string> runs;
  for (const auto& e : std::filesystem::directory_iterator(data_.file("data-home") + "/wumple/recordings"))
    if (e.path().filename().string().rfind("run-", 0) == 0) runs.push_back(e.path().string());
  ASSERT_EQ(runs.size(), 1u);
  const ToolRun replay = run_tool({WUMPLE_HEADLESS, "--dir", data_.path.string(), "--final-shot", data_.file("headless.png"), runs[0]}, {}, 60.0);
  EXPECT_EQ(replay.status, 0) << replay.output;
  EXPECT_TRUE(read_picture(data_.file("last.png")).rgb == read_picture(data_.file("headless.png")).rgb);
}

// A campaign left at level 15 (recorded on a host whose clock jitters, as a
// window's does), gone on with in the window: F9 to the same screen.
TEST_F(EndToEnd, F9GoesOnWithACampaignLeftAtLevelFifteenInUnderHalfASecond) {
  const std::string demo = file_bytes(std::string(WUMPLE_SOURCE_DIR) + "/tests/campaign_demo.txt");
  const std::string player = demo.substr(0, demo.find("# level 15 ")) + "polls 45\nkey q\npolls 30\nwait 0.02\nquit\n";
  const std::string recordings = data_.file("data-home") + "/wumple/recordings";
  std::filesystem::create_directories(recordings);
  const std::string left = recordings + "/run-left.txt";
  RunResult closed;
  {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(data_.path);
    closed = run_recorded(parse_script(player), left, {0.002, 0, 0, 0, 4});
    std::filesystem::current_path(before);
  }
  ASSERT_EQ(closed.game.level_index, 15);
  write_file(recordings + "/resume", left + "\n");
  // The screen it was left on, as a picture of the play screen.
  Screenshot picture;
  picture.width = kPlayWidth, picture.height = kPlayHeight;
  for (std::uint8_t p : closed.machine.play_screen.pixels) {
    const Colour c = colour_of(kPlayPalette[p]);
    picture.rgb.insert(picture.rgb.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g), static_cast<unsigned char>(c.b)});
  }
  ASSERT_NO_FATAL_FAILURE(start_game({"SDL_AUDIODRIVER=dummy"}));
  ASSERT_TRUE(wait_for(title_shown));
  EXPECT_SAID("F9 goes on with the game you left");
  const double asked = seconds_now();
  press("F9");
  const std::optional<Screenshot> back =
      wait_for([&](const Screenshot& s) { return likeness(play_screen_of(s), picture) > 0.999; });
  ASSERT_TRUE(back) << "level 15 never came back";
  const double took = back->taken - asked;
  std::printf("F9 to level 15 again, %zu keyboard calls in, seen in the window after %.3f s\n", closed.screens.size(), took);
  if (kTimed) {
    EXPECT_LT(took, 0.5);
  }
  int status = -1;
  close_window(status);
  EXPECT_EQ(status, 0);
}

// The wall clock, for the times of files.
double wall_now() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// When a file was last written, on the wall clock.
double written_at(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
}

// The system's monotonic clock, the one the present log's header places
// the window's clock on.
double monotonic_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The frame a replay that began at `from` (window clock) hands the player,
// and the one after it: the first presents after the player took over.
// When none has come since and the screen has stood still (`settled`),
// the frame is the one shown then. The replay's own presents before are
// frames on the way there.
struct Back {
  LoggedPresent frame;
  std::optional<LoggedPresent> next;
};
std::optional<Back> frame_back(const PresentLogRead& log, double from, bool settled) {
  if (!log.live_at || *log.live_at < from) return std::nullopt;
  std::size_t i = 0;
  while (i < log.presents.size() && log.presents[i].at < *log.live_at) ++i;
  if (i + 1 < log.presents.size()) return Back{log.presents[i], log.presents[i + 1]};
  if (!settled) return std::nullopt;
  if (i < log.presents.size()) return Back{log.presents[i], std::nullopt};
  if (i > 0) return Back{log.presents[i - 1], std::nullopt};
  return std::nullopt;
}

// Killed with SIGKILL at a spread of moments (while the board is drawn,
// while the death tune plays, in a jump, standing still, and soon after
// F9 went on with a killed game), started again, F9: the first frame the
// game comes back to is one the window presented since the run's file was
// last written (or the one it showed then), and the game's clock in it is
// less than a second behind the last frame presented. The run is written
// at a moment of the game, and presents come at refresh ticks: a moment
// between a frame's drawing and its present comes back as a frame the
// window never showed, and that is well if it is the frame the killed
// window had due at its next refresh, or the frame back is followed, at
// the next refresh, by one the killed window showed. Both windows log their
// presents, so nothing depends on catching the screen in time.
TEST_F(EndToEnd, KilledAtAnyMomentF9BringsBackAFrameShownInTheLastSecond) {
  const std::string recordings = data_.file("data-home") + "/wumple/recordings";
  struct Kill {
    std::string moment;
    double wall_lost;  // seconds from the run's last written part to the kill
    double lost;       // game seconds from the last frame presented to the one F9 brings back
    double ahead;      // game seconds that frame is past the kill (none, when all is well)
    const char* how;   // how that frame stands to those presented since the last part
    bool well;
  };
  std::vector<Kill> kills;
  int started = 0;
  std::string log;
  auto start = [&] {
    log = data_.file("presents-" + std::to_string(++started) + ".log");
    start_game({"SDL_AUDIODRIVER=dummy", "WUMPLE_PRESENT_LOG=" + log});
  };
  // Lets the game go on `seconds` more, kills it, starts it again, F9,
  // and compares.
  auto kill_and_resume = [&](const std::string& moment, double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    game_->kill_now();
    const double killed_at = wall_now();
    const double killed_monotonic = monotonic_now();
    const double wall_to_monotonic = killed_at - killed_monotonic;
    const PresentLogRead before = read_present_log(log);
    ASSERT_FALSE(before.presents.empty()) << moment << ": nothing presented";
    std::string run = data_.read("data-home/wumple/recordings/resume");
    run.erase(run.find_last_not_of("\r\n") + 1);
    const double sealed = written_at(run);
    const double sealed_at = sealed - wall_to_monotonic - before.zero;
    // The frames shown since: the one on the screen when the part was
    // written, and those presented after it.
    std::set<std::string> since;
    for (const LoggedPresent& p : before.presents) {
      if (p.at <= sealed_at) since = {p.picture};
      else since.insert(p.picture);
    }
    data_.write("game.log", "");
    window_.clear();
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_SAID("F9 goes on with the game you left");
    const double f9_at = monotonic_now();
    press("F9");
    std::optional<Back> back;
    for (const double give_up = seconds_now() + 4; !back;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const PresentLogRead after = read_present_log(log);
      back = frame_back(after, f9_at - after.zero, seconds_now() > give_up);
      if (!back && seconds_now() > give_up + 1) break;
    }
    ASSERT_TRUE(back) << moment << ": nothing presented after F9";
    // The game's clock at the kill: the last present's, and on since then.
    const LoggedPresent& last = before.presents.back();
    const double machine_at_kill = last.machine + (killed_monotonic - before.zero - last.at);
    const LoggedPresent& frame = back->frame;
    const double ahead = frame.machine - machine_at_kill;
    // A refresh at 60 Hz, and what the clocks' readings may be off by.
    constexpr double kRefresh = 1.0 / 60, kSlack = 0.005;
    const char* how = "NOT one shown since";
    if (since.count(frame.picture)) {
      how = "one shown since";
    } else if (frame.machine > last.machine && frame.machine <= last.machine + kRefresh + kSlack && ahead <= 0.02) {
      how = "the one due at the next refresh";
    } else if (back->next && since.count(back->next->picture) &&
               back->next->machine - frame.machine <= kRefresh + kSlack) {
      how = "followed by one shown since";
    }
    kills.push_back({moment, killed_at - sealed, last.machine - frame.machine, ahead, how,
                     std::strcmp(how, "NOT one shown since") != 0});
  };
  const std::vector<std::pair<const char*, std::function<void(int)>>> moments = {
      {"board drawing", [&](int round) {
         press("1");
         kill_and_resume("board drawing", 0.95 + 0.2 * round);
       }},
      {"the death tune", [&](int round) {
         ASSERT_TRUE(start_level_zero());
         press("p p", 100);
         kill_and_resume("the death tune", 0.25 + 0.3 * round);
       }},
      {"a jump", [&](int round) {
         ASSERT_TRUE(start_level_zero());
         press("space");
         kill_and_resume("a jump", 0.05 + 0.1 * round);
       }},
      {"standing still", [&](int round) {
         ASSERT_TRUE(start_level_zero());
         kill_and_resume("standing still", 1.2 + 0.8 * round);
       }},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, play] : moments) {
      std::filesystem::remove_all(recordings);
      data_.write("game.log", "");
      window_.clear();
      ASSERT_NO_FATAL_FAILURE(start());
      ASSERT_TRUE(wait_for(title_shown));
      ASSERT_NO_FATAL_FAILURE(play(round));
      // And again soon after F9 went on with it, twice.
      ASSERT_NO_FATAL_FAILURE(kill_and_resume(std::string("after F9, after ") + name, 0.2 + 0.4 * round));
      ASSERT_NO_FATAL_FAILURE(kill_and_resume(std::string("after F9 again, after ") + name, 0.6 - 0.3 * round));
      int status = -1;
      close_window(status);
    }
  }
  int different = 0;
  double worst = 0, worst_wall = 0;
  std::map<std::string, int> hows;
  for (const Kill& k : kills) {
    ++hows[k.how];
    std::printf("killed at %s: %.3f s after the last part; the frame back is %.3f game s behind the last shown "
                "(%.3f s before the kill), %s\n",
                k.moment.c_str(), k.wall_lost, k.lost, -k.ahead, k.how);
    worst = std::max(worst, k.lost);
    worst_wall = std::max(worst_wall, k.wall_lost);
    different += !k.well;
    EXPECT_LT(k.lost, 1.0) << k.moment;
    EXPECT_LE(k.ahead, 0.02) << k.moment << ": the game came back to a moment after the kill";
    EXPECT_TRUE(k.well) << k.moment << ": the game came back to a frame the window did not show";
  }
  std::printf("%zu kills: at most %.3f game s lost (%.3f s of the wall clock), %d frames not one shown;", kills.size(),
              worst, worst_wall, different);
  for (const auto& [how, count] : hows) std::printf(" %d %s", count, how.c_str());
  std::printf("\n");
  EXPECT_GE(kills.size(), 20u);
}

TEST_F(EndToEnd, ADamagedRecordingIsRefusedAndTheGameStartsAnew) {
  // A recording, with one key changed.
  const ToolRun solve = run_tool({WUMPLE_LEVEL, "solve", "--level", "0", "--dir", data_.path.string()}, {}, 60.0);
  ASSERT_TRUE(solve.exited && solve.status == 0);
  std::string damaged = "recording 1 clock 10:00:00.00\n";
  damaged += sum_line(crc32(damaged)) + "\n";
  damaged += solve.output.substr(solve.output.find("polls 2"));
  damaged += sum_line(crc32(damaged)) + "\n";
  damaged[damaged.find("key p") + 4] = 'o';
  data_.write("damaged.txt", damaged);
  // To replay, and as the game left to go on with.
  const std::string recordings = data_.file("data-home") + "/wumple/recordings";
  std::filesystem::create_directories(recordings);
  write_file(recordings + "/resume", data_.file("damaged.txt") + "\n");
  for (const bool replay : {true, false}) {
    data_.write("game.log", "");
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    if (replay) {
      game_ = std::make_unique<Child>(std::vector<std::string>{WUMPLE_WINDOWED, "--replay", data_.file("damaged.txt")},
                                      std::vector<std::string>{"DISPLAY=" + display_->name(), "SDL_VIDEODRIVER=x11",
                                                               "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + data_.file("data-home")},
                                      data_.path.string(), data_.file("game.log"));
      window_.clear();
      const double give_up = seconds_now() + kPatience;
      while (window_.empty() && seconds_now() < give_up) {
        std::istringstream(run_tool({"xdotool", "search", "--onlyvisible", "--name", "^Wumple"}, x_env()).output) >> window_;
      }
    } else {
      window_.clear();
      ASSERT_NO_FATAL_FAILURE(start_game(env));
    }
    // The message goes over the bottom of the picture, the menu's line
    // among it, for eight seconds: it is read on stderr, and the title
    // above it.
    EXPECT_SAID("The game starts anew");
    ASSERT_TRUE(wait_for([](const Screenshot& s) { return lit_cells(s, 0) >= 78; })) << "the game did not start anew";
    const std::string said = data_.read("game.log");
    EXPECT_NE(said.find("the recording is damaged: what comes before line"), std::string::npos) << said;
    EXPECT_EQ(said.find("F9 goes on"), std::string::npos) << said;
    int status = -1;
    close_window(status);
    EXPECT_EQ(status, 0);
  }
  EXPECT_FALSE(std::filesystem::exists(recordings + "/resume")) << "offered again next time";
}

#else

TEST(EndToEnd, WindowedGameIsBuilt) { GTEST_SKIP() << "the tests are built without the windowed game"; }

#endif

}  // namespace
}  // namespace wumple
