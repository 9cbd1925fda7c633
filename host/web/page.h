// The browser page as the web hosts see it: its clock, a real turn of its
// event loop, the key, touch and gamepad events it has gathered, the canvas,
// the speaker's audio worklet, the tab's title, the settings and the game
// folder kept in its storage and the page's report of the end of the game. The JavaScript side is site/page-main.js and its modules;
// nothing here needs the compiler's web headers.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/picture/colour_vision.h"

namespace wumple {
struct Machine;
}

namespace wumple::page {

// Seconds on the page's monotonic clock.
double now();

// Gives the browser a real turn of its event loop (a message or a timer,
// never a microtask), for `seconds` at most (0: one turn). With
// `wake_on_event` an input event, a resize or the audio starting ends the
// sleep early.
void sleep(double seconds, bool wake_on_event);

// Modifier keys held with a key event.
enum Modifier : int { kShift = 1, kCtrl = 2, kAlt = 4, kCapsLock = 8, kNumLock = 16 };

// One input event of the page: a key going down or up, named by the
// browser's physical key code ("KeyP", "ArrowRight", "Digit1", "Escape",
// "ShiftLeft", ...); the page losing the keyboard or being hidden (`blur`:
// every held key is let go); a click or touch on the picture; a gamepad's
// button `index` pressed (`modifiers` 1) or let go (0), or its left stick
// at (`x`, `y`); the page's settings changed (`settings`); one of the
// window's own actions asked for by a button of the page (`action`, `code`
// its name as the settings file writes it: mute, volume-up, ...).
struct KeyEvent {
  enum Kind { down = 1, up, blur, click, pad_button, pad_stick, pad_gone, settings, action } kind = down;
  std::string code;
  int modifiers = 0;
  int index = 0;
  double x = 0, y = 0;
};
// The oldest event the page holds, if any.
bool take_key_event(KeyEvent& e);

// The canvas's picture: its size in device pixels, as the page lays it out
// (4:3, as large as fits). Changes when the page is resized or its pixel
// density changes.
struct PictureSize {
  int width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};
PictureSize picture_size();
// Makes the canvas `size` (cleared), before rows are put into it.
void resize_canvas(PictureSize size);
// Puts `rows` rows of RGBA pixels, `size.width` wide, at row `y`.
void put_rows(const std::uint8_t* rgba, int width, int y, int rows);

// The speaker's output: whether the audio worklet is playing (the player
// has pressed a key or touched the page), how many seconds of samples it
// still holds, and a chunk of samples for it (48 kHz, -1..1).
bool audio_running();
double audio_queued();
void play_samples(const float* samples, int count);
// Nothing is sounding and nothing is queued: the page may stop its audio
// until the next note.
void audio_rest();
// `hold` stops the audio where it is (paused) until it is let go.
void hold_audio(bool hold);

// The tab's title.
void set_title(const std::string& title);
// The game is paused, or goes on: the page's own controls take the keys
// meanwhile.
void set_paused(bool paused);
// Fullscreen on or off.
void toggle_fullscreen();
// The shown screen at its own size saved as a PNG file by the browser, in
// the colours of `colours` (the player's palette), its name saying which
// when they are not the game's own: the file's name, or empty when the
// page cannot save it.
std::string save_screen_shot(ColourPalette colours);

// The settings text the page keeps (as a desktop's settings file holds
// it), empty when none is kept; and a new one to keep. What could not be
// used of it is said on the page.
std::string settings_text();
void keep_settings(const std::string& text);

// A shot of a script: the shown screen's colours, kept by the page under
// `name` for window.wumple.shots.
void keep_shot(const std::string& name, const std::uint8_t* rgba, int width, int height);

// The game folder: what the game wrote or deleted in earlier visits is put
// back into `dir` at start; what it writes or deletes now is kept, as soon
// as it has changed.
void restore_folder(const char* dir);
void keep_folder(const char* dir);

// The machine whose shown screen window.wumple.screen() returns.
void expose_screen(const Machine* m);

// The game has ended with `status`: the page says so and offers to start
// again, and window.wumple.done settles.
void game_ended(int status);

}  // namespace wumple::page
