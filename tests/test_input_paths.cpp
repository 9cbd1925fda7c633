// The input table against both hosts' input paths: the same key events, as
// the window gets them from SDL and as the page gets them from the browser,
// give the game the same keys, through the same bindings, repeat and gate.
// Held keys, repeats, modifiers, the keypad, a key let go while Ctrl is
// held, and a key held through a death (the game reading nothing while the
// new board is drawn).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "front/controls.h"
#include "host/common/input/window_inputs.h"
#include "host/web/page.h"
#include "host/web/web_keys.h"
#include "platform/machine.h"
#include "test_support.h"

#ifdef WUMPLE_WINDOWED_HOST
#include <SDL.h>

#include "host/sdl/sdl_keys.h"
#endif

namespace wumple {
namespace {

// A key as the browser names it and, for the window, SDL's key and scan
// codes.
struct BothKeys {
  const char* code;
  int sym;
  int scan;
};

#ifdef WUMPLE_WINDOWED_HOST
const std::map<std::string, BothKeys> kKeys = {
    {"o", {"KeyO", SDLK_o, SDL_SCANCODE_O}},
    {"p", {"KeyP", SDLK_p, SDL_SCANCODE_P}},
    {"q", {"KeyQ", SDLK_q, SDL_SCANCODE_Q}},
    {"1", {"Digit1", SDLK_1, SDL_SCANCODE_1}},
    {"Right", {"ArrowRight", SDLK_RIGHT, SDL_SCANCODE_RIGHT}},
    {"Up", {"ArrowUp", SDLK_UP, SDL_SCANCODE_UP}},
    {"KP0", {"Numpad0", SDLK_KP_0, SDL_SCANCODE_KP_0}},
    {"KP1", {"Numpad1", SDLK_KP_1, SDL_SCANCODE_KP_1}},
    {"KP2", {"Numpad2", SDLK_KP_2, SDL_SCANCODE_KP_2}},
    {"KP4", {"Numpad4", SDLK_KP_4, SDL_SCANCODE_KP_4}},
    {"KP6", {"Numpad6", SDLK_KP_6, SDL_SCANCODE_KP_6}},
    {"KP8", {"Numpad8", SDLK_KP_8, SDL_SCANCODE_KP_8}},
    {"KP9", {"Numpad9", SDLK_KP_9, SDL_SCANCODE_KP_9}},
    {"Ctrl", {"ControlLeft", SDLK_LCTRL, SDL_SCANCODE_LCTRL}},
    {"Shift", {"ShiftLeft", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT}},
};
#endif

enum class Path { window, page };

// The modifiers named in a step ("shift", "caps", "num", "ctrl").
struct Mods {
  bool shift = false, caps = false, num = false, ctrl = false;
};
Mods mods_of(std::istringstream& words) {
  Mods m;
  std::string w;
  while (words >> w) {
    if (w == "shift") m.shift = true;
    if (w == "caps") m.caps = true;
    if (w == "num") m.num = true;
    if (w == "ctrl") m.ctrl = true;
  }
  return m;
}

// Runs `steps` through one host's input path and returns what the game
// read. Steps: "down KEY MODS...", "up KEY MODS..." (the modifiers held with
// the event), "play MS" (the game reads a key each 1/30 s), "busy MS" (the
// game reads nothing: a death, a board being drawn). Time goes by in
// milliseconds; the repeats are looked at every millisecond.
std::vector<std::string> run(Path path, const std::vector<std::string>& steps) {
  TestMachine t;
  Machine& m = t.m;
  const Bindings bindings = default_bindings();
  WindowInputs inputs(bindings, true, {[] { return false; }, [] {}, [](Machine&, HostAction) {}});
  PageInputs page(inputs);
  std::vector<std::string> read;
  int now_ms = 0;
  int held_mods = 0;  // the window's modifier state now, as SDL keeps it
  auto go = [&](int ms, bool reading) {
    for (int i = 0; i < ms; ++i) {
      ++now_ms;
      const double now = now_ms / 1000.0;
#ifdef WUMPLE_WINDOWED_HOST
      if (path == Path::window) inputs.repeat(m, now, key_modifiers(static_cast<Uint16>(held_mods)));
#endif
      if (path == Path::page) page.repeat(m, now);
      if (reading && now_ms % 33 == 0 && !m.keys.empty()) {
        read.push_back(m.keys.front());
        m.keys.pop_front();
      }
    }
  };
  for (const std::string& step : steps) {
    std::istringstream words(step);
    std::string what, arg;
    words >> what >> arg;
    if (what == "play" || what == "busy") {
      go(std::stoi(arg), what == "play");
      continue;
    }
    const bool down = what == "down";
    const Mods mods = mods_of(words);
#ifdef WUMPLE_WINDOWED_HOST
    const BothKeys& key = kKeys.at(arg);
    if (path == Path::window) {
      held_mods = (mods.shift ? KMOD_LSHIFT : 0) | (mods.caps ? KMOD_CAPS : 0) | (mods.num ? KMOD_NUM : 0) |
                  (mods.ctrl ? KMOD_LCTRL : 0);
      const double now = now_ms / 1000.0;
      if (down) {
        inputs.key_down(m, host_key(key.sym, static_cast<Uint16>(held_mods)), key.scan, now);
      } else {
        inputs.key_up(m, key.scan);
      }
    } else {
      // The page keeps a chord with Ctrl for the browser's shortcuts, and
      // tells the host of Ctrl itself (host/web/site/page-input.js).
      if (down && mods.ctrl && arg != "Ctrl") continue;
      page::KeyEvent e;
      e.kind = down ? page::KeyEvent::down : page::KeyEvent::up;
      e.code = key.code;
      e.modifiers = (mods.shift ? page::kShift : 0) | (mods.caps ? page::kCapsLock : 0) |
                    (mods.num ? page::kNumLock : 0) | (mods.ctrl ? page::kCtrl : 0);
      page.take(m, e, now_ms / 1000.0);
    }
#else
    (void)down;
    (void)mods;
#endif
  }
  return read;
}

std::vector<std::string> times(int n, const std::string& key) { return std::vector<std::string>(n, key); }
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(InputPaths, TheWindowAndThePageGiveTheGameTheSameKeys) {
#ifndef WUMPLE_WINDOWED_HOST
  GTEST_SKIP() << "the window's host is not built";
#else
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {"a tap", {"down p", "play 100", "up p", "play 100"}, {"p"}},
      // The press, then repeats from half a second on, about 10.9 a second,
      // until the key is let go.
      {"Right held while the game reads", {"down Right", "play 1000", "up Right", "play 300"}, times(7, "p")},
      {"the keypad steers and jumps, Num Lock or not",
       {"down KP6 num", "up KP6 num", "down KP4", "up KP4", "down KP8 num", "up KP8 num", "down KP9", "up KP9",
        "down KP2", "up KP2", "down KP1 num", "up KP1 num", "down KP0", "up KP0", "play 400"},
       {"p", "o", "q", "q", "a", "a", " "}},
      {"Shift and Caps Lock",
       {"down Shift shift", "down q shift", "up q shift", "up Shift", "down q caps", "up q caps",
        "down q caps shift", "up q caps shift", "down 1 shift", "up 1 shift", "play 300"},
       {"Q", "Q", "q", "!"}},
      // Held O, then Ctrl: the repeats go on as Ctrl+O, and O's release
      // under Ctrl ends them.
      {"O let go while Ctrl is held",
       {"down o", "play 200", "down Ctrl ctrl", "play 600", "up o ctrl", "play 1000", "up Ctrl", "play 100"},
       std::vector<std::string>{"o"} + times(4, "\x0f")},
      // Pressed, then a death and the new board with the key held: the
      // repeat that came meanwhile is taken back and the key is spent, so
      // the worm stands on the new board until the key is pressed again.
      {"Right held through a death",
       {"down Right", "play 100", "busy 1500", "play 1500", "up Right", "play 100", "down Right", "play 100",
        "up Right", "play 100"},
       {"p", "p"}},
      {"Up held through a level's end, then held again",
       {"down Up", "play 40", "busy 2000", "play 700", "up Up", "down Up", "play 700", "up Up", "play 100"},
       std::vector<std::string>{"q", "q"} + times(3, "q")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(Path::window, c.steps), c.read) << "window: " << c.name;
    EXPECT_EQ(run(Path::page, c.steps), c.read) << "page: " << c.name;
  }
#endif
}

}  // namespace
}  // namespace wumple
