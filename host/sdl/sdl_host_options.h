// What the windowed host is asked to be: its keys and pads, its pacing,
// its sound, and the window's size, look and title. The window (sdl_window.h)
// and the host (sdl_host.h) both take it; it needs nothing of either.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/common/input/bindings.h"
#include "host/common/input/key_repeat.h"
#include "host/common/picture/colour_vision.h"
#include "host/common/picture/scaler.h"
#include "platform/machine.h"

namespace wumple {

// What a window is asked to be. Every default is the window as it always
// was: keys type what they show, repeats as a PC makes them, no pausing,
// the audio device open from start to end.
struct SdlHostOptions {
  // What keys and gamepad buttons do besides typing; gamepads are read at
  // all only with `gamepads`.
  Bindings bindings;
  bool gamepads = false;
  // A held key queues one repeat at most ahead of the game, and an unread
  // repeat goes when the key is let go (host/common/input/repeat_gate.h).
  bool gate_repeats = false;
  // The game pauses when the window loses the keyboard.
  bool pause_on_focus_loss = false;
  // The window wakes as seldom as it can: while the game only polls a
  // keyboard it finds empty, drawing nothing, its polls wait for the next
  // event instead of waking 30 times a second; events are read at most
  // every 12 ms between the ends of the game's waits, not at every turn;
  // sleeps for the window's own moments (a present, a repeat) wake when
  // the system wakes them, and only the game's moments are waited out to
  // the microsecond; the audio device is closed while the speaker is
  // silent.
  bool frugal = false;
  // While the audio device is closed (the speaker silent), the game's
  // moments are put off to the display's next refresh tick (by less than a
  // period, and never by more than 17 ms), so that a frame is drawn just
  // after its tick and goes out at once as that tick's picture: one wake-up
  // a frame instead of two (the frame's, then the present's). Only for a
  // window behind a keeper of the machine's clock (the recorder), which
  // ends every wait at exactly the moment asked for however late the
  // window wakes: the game's pace and every sound's place stay as they
  // were. On the window's own clock the next poll would count from the
  // later wake-up, and the frames would slow to the grid.
  bool moments_on_ticks = false;
  Scaling scaling = Scaling::sharp;
  // The assists: the game's speed in per cent of real time (50 to 100,
  // the speed key steps it), the colours the screens are shown in, and the
  // held key's repeat.
  int speed = 100;
  ColourPalette palette = ColourPalette::classic;
  RepeatTiming repeat_timing;
  int volume = 100;  // 0 to 100
  bool mute = false;
  // The window's size (kept within the desktop; the default size when not
  // given) and whether it starts fullscreen.
  std::optional<std::pair<int, int>> window_size;
  bool fullscreen = false;
  // Where the screen-shot key puts its pictures (made when needed).
  std::string screenshot_folder = ".";
  // The window's icon: `icon_size` square, four bytes a pixel (RGBA).
  int icon_size = 0;
  std::vector<std::uint8_t> icon_rgba;
  // The window's title for the machine as it is now; "Wumple" when empty.
  std::function<std::string(const Machine&)> title;
};

}  // namespace wumple
