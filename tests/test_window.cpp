// End-to-end tests of the window: the windowed host on a private Xvfb
// display, read back from the X server itself. Both screens fill the same
// 4:3 picture with crisp pixels; key presses become the game's key strings
// with their typematic repeat; a signal or a failure wait ends as the
// game expects; the wumple program opens its window and ends cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/screen.h"
#include "test_support.h"
#include "window_support.h"

#ifdef WUMPLE_WINDOWED_HOST
#include <SDL.h>

#include "front/controls.h"
#include "host/common/input/bindings.h"
#include "host/sdl/sdl_host.h"
#endif

namespace wumple {
namespace {

#ifdef WUMPLE_WINDOWED_HOST

// The size of the private display; the window opens at its default
// 960x720 in the middle of it.
constexpr int kDisplayWidth = 1280;
constexpr int kDisplayHeight = 1024;

// The whole display as the X server has it.
Screenshot display_shot(const std::string& display) {
  Screenshot shot = take_shot(display);
  if (shot.empty()) ADD_FAILURE() << "no screenshot of " << display;
  return shot;
}

// A private X server for the tests of this file.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!on_path("Xvfb")) return;
    server_ = new PrivateDisplay(kDisplayWidth, kDisplayHeight, false);
    display_ = server_->name();
  }

  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Lets the host run for `seconds`: events handled, the screen presented.
  static void run_for(SdlHost& host, Machine& m, double seconds) {
    host.wait_until(m, host.now() + seconds, false);
  }

  // Lets the host run for `seconds` of real time, paused or not (a paused
  // machine's clock stands still, so its waits never end).
  static void run_for_host_seconds(SdlHost& host, Machine& m, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) host.idle(m), std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // Runs the host until `done` or two seconds have passed.
  template <typename Done>
  static void run_until(SdlHost& host, Machine& m, Done done) {
    const double give_up = host.now() + 2.0;
    while (!done() && host.now() < give_up) host.wait_until(m, host.now() + 0.02, false);
  }

  static void xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << "xdotool " << args;
  }

  static inline PrivateDisplay* server_ = nullptr;
  static inline std::string display_;
};

TEST_F(WindowTest, BothScreensFillTheSameFourByThreePictureWithCrispPixels) {
  SdlHost host;
  Machine m;
  init_machine(m, host, kNoon);

  // Play screen: left half lava red, right half water blue, one white
  // column at x = 100 and one white row at y = 100.
  select_screen(m, ScreenMode::play);
  fill_box(m, 0, 0, 159, 199, 4);
  fill_box(m, 160, 0, 319, 199, 9);
  draw_line(m, 100, 0, 100, 199, 15);
  draw_line(m, 0, 100, 319, 100, 15);
  run_for(host, m, 0.3);
  const Screenshot play = display_shot(display_);
  ASSERT_EQ(play.width, kDisplayWidth);

  int x0, y0, x1, y1;
  play.lit_bounds(x0, y0, x1, y1);
  EXPECT_EQ(x1 - x0 + 1, 960);
  EXPECT_EQ(y1 - y0 + 1, 720);
  EXPECT_NEAR((x0 + x1) / 2, kDisplayWidth / 2, 2);
  EXPECT_NEAR((y0 + y1) / 2, kDisplayHeight / 2, 2);

  const Colour lava = colour_of(m.play_screen.palette[4]);
  const Colour water = colour_of(m.play_screen.palette[9]);
  const Colour white = colour_of(m.play_screen.palette[15]);
  EXPECT_EQ(play.at(x0 + 40, y0 + 40), lava);
  EXPECT_EQ(play.at(x0 + 479, y1 - 40), lava);
  EXPECT_EQ(play.at(x0 + 480, y0 + 40), water);
  EXPECT_EQ(play.at(x1, y1), water);
  // 320 columns into 960: each column exactly three pixels wide.
  EXPECT_EQ(play.at(x0 + 299, y0 + 40), lava);
  for (int x = 300; x < 303; ++x) EXPECT_EQ(play.at(x0 + x, y0 + 40), white) << "x " << x;
  EXPECT_EQ(play.at(x0 + 303, y0 + 40), lava);
  // 200 rows into 720: row 100 spans 360 to 363.6, fully white in between,
  // blended at most one pixel on either side.
  for (int y = 361; y < 363; ++y) EXPECT_EQ(play.at(x0 + 40, y0 + y), white) << "y " << y;
  EXPECT_EQ(play.at(x0 + 40, y0 + 358), lava);
  EXPECT_EQ(play.at(x0 + 40, y0 + 365), lava);

  // A small change shows, and only it: pixels (10..12, 50..52) yellow.
  fill_box(m, 10, 50, 12, 52, 14);
  run_for(host, m, 0.2);
  const Screenshot changed = display_shot(display_);
  const Colour yellow_play = colour_of(m.play_screen.palette[14]);
  EXPECT_EQ(changed.at(x0 + 31, y0 + 184), yellow_play);
  EXPECT_EQ(changed.at(x0 + 38, y0 + 188), yellow_play);
  EXPECT_EQ(changed.at(x0 + 28, y0 + 184), lava);
  EXPECT_EQ(changed.at(x0 + 31, y0 + 178), lava);
  EXPECT_EQ(changed.at(x0 + 301, y0 + 40), white);
  EXPECT_EQ(changed.at(x0 + 480, y0 + 40), water);

  // Text screen: blue everywhere, its bottom-right quarter yellow.
  select_screen(m, ScreenMode::text);
  fill_box(m, 0, 0, 639, 349, 1);
  fill_box(m, 320, 175, 639, 349, 14);
  run_for(host, m, 0.3);
  const Screenshot text = display_shot(display_);
  int tx0, ty0, tx1, ty1;
  text.lit_bounds(tx0, ty0, tx1, ty1);
  EXPECT_EQ(tx0, x0);
  EXPECT_EQ(ty0, y0);
  EXPECT_EQ(tx1, x1);
  EXPECT_EQ(ty1, y1);
  const Colour blue = colour_of(m.text_screen.palette[1]);
  const Colour yellow = colour_of(m.text_screen.palette[14]);
  EXPECT_EQ(text.at(x0 + 5, y0 + 5), blue);
  EXPECT_EQ(text.at(x0 + 478, y1 - 5), blue);
  EXPECT_EQ(text.at(x1 - 5, y0 + 358), blue);
  EXPECT_EQ(text.at(x0 + 481, y0 + 362), yellow);
  EXPECT_EQ(text.at(x1, y1), yellow);

  // A wide window keeps the picture 4:3, in the middle, black either side.
  if (!on_path("xdotool")) return;
  xdotool("search --name '^Wumple$' windowsize %@ 1000 500");
  run_for(host, m, 0.3);
  const Screenshot wide = display_shot(display_);
  int wx0, wy0, wx1, wy1;
  wide.lit_bounds(wx0, wy0, wx1, wy1);
  EXPECT_NEAR(wx1 - wx0 + 1, 666, 1);
  EXPECT_NEAR(wy1 - wy0 + 1, 500, 1);
  EXPECT_NEAR(wx0, x0 + (1000 - 666) / 2, 1);
  EXPECT_EQ(wide.at(wx0 + 5, wy0 + 5), blue);
  EXPECT_EQ(wide.at(wx1 - 5, wy1 - 5), yellow);
}

TEST_F(WindowTest, KeyPressesBecomeTheGameKeyStrings) {
  if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  SdlHost host;
  Machine m;
  init_machine(m, host, kNoon);
  run_for(host, m, 0.2);
  // With no window manager the keyboard follows the pointer.
  xdotool("mousemove " + std::to_string(kDisplayWidth / 2) + " " + std::to_string(kDisplayHeight / 2));

  struct Case {
    const char* keys;  // as xdotool names them
    std::vector<std::string> chars;
  };
  const Case cases[] = {
      {"p shift+q 1 shift+1 space", {"p", "Q", "1", "!", " "}},
      {"Escape Return BackSpace Tab", {"\x1b", "\r", "\b", "\t"}},
      {"Up Left Right Down", {{'\0', 72}, {'\0', 75}, {'\0', 77}, {'\0', 80}}},
      {"Home End Prior Next Insert Delete F1 F10", {{'\0', 71}, {'\0', 79}, {'\0', 73}, {'\0', 81},
                                                    {'\0', 82}, {'\0', 83}, {'\0', 59}, {'\0', 68}}},
      {"Caps_Lock a shift+a Caps_Lock a", {"A", "a", "a"}},
      // Fullscreen toggles never reach the game.
      {"F11 F11 alt+Return alt+Return o", {"o"}},
  };
  for (const Case& c : cases) {
    m.keys.clear();
    xdotool(std::string("key --delay 20 ") + c.keys);
    run_until(host, m, [&] { return m.keys.size() >= c.chars.size(); });
    run_for(host, m, 0.1);
    EXPECT_EQ(std::vector<std::string>(m.keys.begin(), m.keys.end()), c.chars) << c.keys;
  }

  // A shift key alone is a press that gives no key.
  m.keys.clear();
  const std::uint64_t presses = m.presses;
  xdotool("key Shift_L");
  run_until(host, m, [&] { return m.presses != presses; });
  EXPECT_EQ(m.presses, presses + 1);
  EXPECT_TRUE(m.keys.empty());

  // A held key repeats after half a second, about 10.9 times a second.
  xdotool("keydown a");
  const double pressed = host.now();
  run_for(host, m, 1.0);
  xdotool("keyup a");
  const double held = host.now() - pressed;
  run_for(host, m, 0.1);
  const double expected = 1 + std::floor((held - 0.5) * 10.9) + 1;
  EXPECT_NEAR(static_cast<double>(m.keys.size()), expected, 2.0) << "held " << held << " s";
  for (const std::string& k : m.keys) EXPECT_EQ(k, "a");
}

// The player's window: the default bindings and one made by a settings
// line, and a held key's repeats gated to one unread at most.
TEST_F(WindowTest, BoundKeysGiveTheGameItsKeysAndAHeldKeyQueuesOneRepeatAtMost) {
  if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  SdlHostOptions options;
  options.bindings = default_bindings();
  options.bindings.bind_key({NamedKey::f5, 0, {}}, *parse_action("esc"));
  options.bindings.bind_key({NamedKey::none, 'w', {}}, *parse_action("none"));
  options.gate_repeats = true;
  SdlHost host(options);
  Machine m;
  init_machine(m, host, kNoon);
  run_for(host, m, 0.2);
  xdotool("mousemove " + std::to_string(kDisplayWidth / 2) + " " + std::to_string(kDisplayHeight / 2));

  struct Case {
    const char* keys;
    std::vector<std::string> chars;
  };
  const Case cases[] = {
      {"Right Left Up Down", {"p", "o", "q", "a"}},
      {"KP_Right KP_Left KP_Up KP_Down KP_Insert", {"p", "o", "q", "a", " "}},
      {"F5 w x", {"\x1b", "x"}},
      {"p shift+q 1 Escape", {"p", "Q", "1", "\x1b"}},
  };
  for (const Case& c : cases) {
    m.keys.clear();
    xdotool(std::string("key --delay 20 ") + c.keys);
    run_until(host, m, [&] { return m.keys.size() >= c.chars.size(); });
    run_for(host, m, 0.1);
    EXPECT_EQ(std::vector<std::string>(m.keys.begin(), m.keys.end()), c.chars) << c.keys;
  }

  // Held while nothing reads: one repeat waits unread at most, and once it
  // has waited longer than a busy game's frame it is taken back and the key
  // is spent (a key held through a death or a new board does not step on
  // it); only the press is left, and a new press is a key again.
  m.keys.clear();
  xdotool("keydown Right");
  run_until(host, m, [&] { return m.keys.size() >= 2; });
  EXPECT_EQ(std::vector<std::string>(m.keys.begin(), m.keys.end()), (std::vector<std::string>{"p", "p"}));
  run_for(host, m, 0.6);
  EXPECT_EQ(std::vector<std::string>(m.keys.begin(), m.keys.end()), (std::vector<std::string>{"p"}));
  xdotool("keyup Right");
  run_for(host, m, 0.1);
  EXPECT_EQ(std::vector<std::string>(m.keys.begin(), m.keys.end()), (std::vector<std::string>{"p"}));
  xdotool("key Right");
  run_for(host, m, 0.1);
  EXPECT_EQ(std::vector<std::string>(m.keys.begin(), m.keys.end()), (std::vector<std::string>{"p", "p"}));
}

// The window loses the keyboard (given to it, then to the root window, as
// a window manager would): the game pauses, its clock stands still, and a
// key on its return goes on without reaching the game.
TEST_F(WindowTest, LosingTheKeyboardPausesWhenAskedAndAKeyGoesOn) {
  if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  SdlHostOptions options;
  options.pause_on_focus_loss = true;
  SdlHost host(options);
  Machine m;
  init_machine(m, host, kNoon);
  const std::string middle = std::to_string(kDisplayWidth / 2) + " " + std::to_string(kDisplayHeight / 2);
  xdotool("mousemove " + middle);
  run_for(host, m, 0.2);
  std::string root;
  std::istringstream(output_of("xdotool search --maxdepth 0 --name ''")) >> root;
  ASSERT_FALSE(root.empty());
  xdotool("search --name '^Wumple$' windowfocus %@");
  run_for(host, m, 0.3);
  ASSERT_FALSE(host.paused());
  xdotool("windowfocus " + root);
  // (A paused machine's waits do not end: the host is only given turns.)
  for (int i = 0; i < 100 && !host.paused(); ++i) run_for_host_seconds(host, m, 0.02);
  ASSERT_TRUE(host.paused()) << "losing the keyboard did not pause";
  const double paused_at = host.now();
  run_for_host_seconds(host, m, 0.3);
  EXPECT_DOUBLE_EQ(host.now(), paused_at);
  xdotool("search --name '^Wumple' windowfocus %@");
  run_for_host_seconds(host, m, 0.2);
  EXPECT_TRUE(host.paused()) << "the pause ended without a key";
  m.keys.clear();
  xdotool("key x");
  for (int i = 0; i < 100 && host.paused(); ++i) run_for_host_seconds(host, m, 0.02);
  EXPECT_FALSE(host.paused());
  EXPECT_TRUE(m.keys.empty());
  EXPECT_LT(host.now() - paused_at, 0.5);
}

// A gamepad through SDL's virtual joystick, plugged in while the window
// runs, out and in again: its buttons, d-pad and stick as the game's keys,
// Start pausing and going on.
TEST_F(WindowTest, AGamepadPluggedInSteersJumpsLeavesPausesAndPicksFromTheMenu) {
  SdlHostOptions options;
  options.bindings = default_bindings();
  options.gamepads = true;
  SdlHost host(options);
  Machine m;
  init_machine(m, host, kNoon);
  run_for(host, m, 0.1);

  for (int plugging = 0; plugging < 2; ++plugging) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    run_for(host, m, 0.1);  // the host opens it as a game controller

    // A button pressed and let go: what it gives the game.
    auto press = [&](int button) {
      m.keys.clear();
      SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
      run_for_host_seconds(host, m, 0.05);
      SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
      run_for_host_seconds(host, m, 0.05);
      return std::vector<std::string>(m.keys.begin(), m.keys.end());
    };
    struct Case {
      int button;
      const char* gives;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, " "},          {SDL_CONTROLLER_BUTTON_B, "\x1b"},
        {SDL_CONTROLLER_BUTTON_X, "1"},          {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "2"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "3"}, {SDL_CONTROLLER_BUTTON_Y, "4"},
        {SDL_CONTROLLER_BUTTON_BACK, "5"},       {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "p"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "o"},  {SDL_CONTROLLER_BUTTON_DPAD_UP, "q"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "a"},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(press(c.button), std::vector<std::string>{c.gives}) << "button " << c.button << ", plugging " << plugging;
    }

    // The left stick pushed right, back, then up.
    m.keys.clear();
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    run_for(host, m, 0.05);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    run_for(host, m, 0.05);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32767);
    run_for(host, m, 0.05);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
    run_for(host, m, 0.05);
    EXPECT_EQ(std::vector<std::string>(m.keys.begin(), m.keys.end()), (std::vector<std::string>{"p", "q"}));

    // Start pauses: the machine's clock stands still; any button goes on
    // and reaches nothing.
    EXPECT_TRUE(press(SDL_CONTROLLER_BUTTON_START).empty());
    EXPECT_TRUE(host.paused());
    const double paused_at = host.now();
    run_for_host_seconds(host, m, 0.3);
    EXPECT_DOUBLE_EQ(host.now(), paused_at);
    EXPECT_TRUE(press(SDL_CONTROLLER_BUTTON_A).empty());
    EXPECT_FALSE(host.paused());

    SDL_JoystickClose(pad);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    run_for(host, m, 0.1);
  }
}

TEST_F(WindowTest, FailureWaitEndsAtAKeyPress) {
  if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  SdlHost host;
  Machine m;
  init_machine(m, host, kNoon);
  run_for(host, m, 0.2);
  xdotool("mousemove " + std::to_string(kDisplayWidth / 2) + " " + std::to_string(kDisplayHeight / 2));
  std::thread presser([] { std::system("sleep 0.3; xdotool key x >/dev/null 2>&1"); });
  const double start = host.now();
  host.failure_wait(m);
  presser.join();
  EXPECT_LT(host.now() - start, 3.0);
  EXPECT_EQ(m.keys.size(), 1u);
}

TEST_F(WindowTest, SignalEndsTheWaitAsAClosedWindowDoes) {
  for (int sig : {SIGTERM, SIGINT}) {
    SdlHost host;
    Machine m;
    init_machine(m, host, kNoon);
    std::raise(sig);
    try {
      host.wait_until(m, host.now() + 5.0, true);
      ADD_FAILURE() << "signal " << sig << " did not end the wait";
    } catch (const QuitRequest& quit) {
      EXPECT_EQ(quit.status, 0);
    }
  }
}

TEST_F(WindowTest, NoDisplayIsAClearFailure) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  try {
    SdlHost host;
    ADD_FAILURE() << "a window opened without a display";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("window"), std::string::npos) << e.what();
  }
}

#ifdef WUMPLE_WINDOWED
// The program itself: its window shows the title, SIGTERM ends it with
// status 0; without a display it says why and exits 1.
TEST_F(WindowTest, TheProgramOpensItsWindowAndEndsCleanly) {
  // The game records its runs into the player's folder: a scratch one.
  const ScratchDir home;
  const std::string data_home = home.file("data-home");
  const pid_t game = ::fork();
  if (game == 0) {
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    if (::chdir(WUMPLE_DATA_DIR) != 0) ::_exit(126);
    ::execl(WUMPLE_WINDOWED, WUMPLE_WINDOWED, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(game, 0);
  Screenshot shot;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  for (int tries = 0; tries < 20 && x1 < 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    shot = display_shot(display_);
    shot.lit_bounds(x0, y0, x1, y1);
  }
  EXPECT_GE(x1, x0) << "nothing shown";
  ::kill(game, SIGTERM);
  int status = -1;
  ::waitpid(game, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string message = output_of("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " WUMPLE_WINDOWED " 2>&1; echo status $?");
  EXPECT_NE(message.find("window"), std::string::npos) << message;
  EXPECT_NE(message.find("status 1"), std::string::npos) << message;
}
#endif

#else

TEST(WindowTest, WindowedHostIsBuilt) {
  GTEST_SKIP() << "the tests are built without the windowed host";
}

#endif

}  // namespace
}  // namespace wumple
