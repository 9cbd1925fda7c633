// The page's side of the web hosts: each call goes to the page's own
// script (window.WumplePage, set by site/page-main.js). The one blocking call,
// sleep, suspends the game's stack (Asyncify) until the page resumes it.
#include "host/web/page.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/common/settings/settings.h"
#include "platform/machine.h"

namespace wumple::page {

namespace {

// To the C++ caller this is an ordinary call that returns once the page's promise settles. Locals
// stay intact, but the page's own handlers run in between and may change what the page reports
// afterwards.
EM_ASYNC_JS(void, js_sleep, (double seconds, int wake_on_event), {
  await WumplePage.sleep(seconds, wake_on_event !== 0);
});

EM_JS(int, js_take_key_event, (char* code, int capacity, int* numbers, double* xy), {
  const e = WumplePage.takeKeyEvent();
  if (!e) return 0;
  stringToUTF8(e.code || "", code, capacity);
  HEAP32[numbers >> 2] = e.modifiers || 0;
  HEAP32[(numbers >> 2) + 1] = e.index || 0;
  HEAPF64[xy >> 3] = e.x || 0;
  HEAPF64[(xy >> 3) + 1] = e.y || 0;
  return e.kind;
});

EM_JS(void, js_picture_size, (int* width, int* height), {
  const size = WumplePage.pictureSize();
  HEAP32[width >> 2] = size.width;
  HEAP32[height >> 2] = size.height;
});

EM_JS(void, js_resize_canvas, (int width, int height), { WumplePage.resizeCanvas(width, height); });

// The page gets a view into the program's memory, not a copy, so it must use the pixels before
// returning.
EM_JS(void, js_put_rows, (const std::uint8_t* rgba, int width, int y, int rows), {
  WumplePage.putRows(HEAPU8.subarray(rgba, rgba + width * rows * 4), width, y, rows);
});

EM_JS(int, js_audio_running, (), { return WumplePage.audioRunning() ? 1 : 0; });
EM_JS(double, js_audio_queued, (), { return WumplePage.audioQueued(); });
EM_JS(void, js_play_samples, (const float* samples, int count), {
  WumplePage.playSamples(HEAPF32.slice(samples >> 2, (samples >> 2) + count));
});
EM_JS(void, js_audio_rest, (), { WumplePage.audioRest(); });
EM_JS(void, js_hold_audio, (int hold), { WumplePage.holdAudio(hold !== 0); });
EM_JS(void, js_set_title, (const char* title), { WumplePage.setTitle(UTF8ToString(title)); });
EM_JS(void, js_set_paused, (int paused), { WumplePage.setPaused(paused !== 0); });
EM_JS(void, js_toggle_fullscreen, (), { WumplePage.toggleFullscreen(); });
EM_JS(char*, js_save_screen_shot, (const char* kind), { return allocateUTF8(WumplePage.saveScreenShot(UTF8ToString(kind))); });
EM_JS(char*, js_settings_text, (), { return allocateUTF8(WumplePage.settingsText()); });
EM_JS(void, js_keep_settings, (const char* text), { WumplePage.keepSettings(UTF8ToString(text)); });

// A string the page made for us, taken and freed.
std::string taken(char* text) {
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

EM_JS(void, js_keep_shot, (const char* name, const std::uint8_t* rgba, int width, int height), {
  WumplePage.keepShot(UTF8ToString(name), HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});

EM_JS(void, js_restore_folder, (const char* dir), { WumplePage.restoreFolder(UTF8ToString(dir)); });
EM_JS(void, js_keep_folder, (const char* dir), { WumplePage.keepFolder(UTF8ToString(dir)); });
EM_JS(void, js_game_ended, (int status), { WumplePage.gameEnded(status); });

// The machine window.wumple.screen() shows, and the RGBA picture of its
// shown screen handed to the page.
const Machine* exposed = nullptr;
// The colours the next screen shot is taken in.
ColourPalette shot_colours = ColourPalette::classic;
// Kept outside the function that fills it so that the pointer handed to the page outlives the
// call; the next call overwrites it.
std::vector<std::uint8_t> exposed_rgba;

}  // namespace

double now() { return emscripten_get_now() / 1000.0; }

void sleep(double seconds, bool wake_on_event) { js_sleep(seconds, wake_on_event ? 1 : 0); }

bool take_key_event(KeyEvent& e) {
  char code[64];
  int numbers[2] = {0, 0};
  double xy[2] = {0, 0};
  const int kind = js_take_key_event(code, sizeof code, numbers, xy);
  if (kind < KeyEvent::down || kind > KeyEvent::action) return false;
  e.kind = static_cast<KeyEvent::Kind>(kind);
  e.code = code;
  e.modifiers = numbers[0];
  e.index = numbers[1];
  e.x = xy[0];
  e.y = xy[1];
  return true;
}

PictureSize picture_size() {
  PictureSize size;
  js_picture_size(&size.width, &size.height);
  return size;
}

void resize_canvas(PictureSize size) { js_resize_canvas(size.width, size.height); }

void put_rows(const std::uint8_t* rgba, int width, int y, int rows) { js_put_rows(rgba, width, y, rows); }

bool audio_running() { return js_audio_running() != 0; }
double audio_queued() { return js_audio_queued(); }
void play_samples(const float* samples, int count) {
  if (count > 0) js_play_samples(samples, count);
}
void audio_rest() { js_audio_rest(); }
void hold_audio(bool hold) { js_hold_audio(hold ? 1 : 0); }

void set_title(const std::string& title) { js_set_title(title.c_str()); }
void set_paused(bool paused) { js_set_paused(paused ? 1 : 0); }
void toggle_fullscreen() { js_toggle_fullscreen(); }
std::string save_screen_shot(ColourPalette colours) {
  shot_colours = colours;
  const std::string kind = colours == ColourPalette::classic ? "" : palette_name(colours);
  return taken(js_save_screen_shot(kind.c_str()));
}

std::string settings_text() { return taken(js_settings_text()); }
void keep_settings(const std::string& text) { js_keep_settings(text.c_str()); }

void keep_shot(const std::string& name, const std::uint8_t* rgba, int width, int height) {
  js_keep_shot(name.c_str(), rgba, width, height);
}

void restore_folder(const char* dir) { js_restore_folder(dir); }
void keep_folder(const char* dir) { js_keep_folder(dir); }

// Only the pointer is kept, so the machine must live until another one, or null, is given.
void expose_screen(const Machine* m) { exposed = m; }

void game_ended(int status) { js_game_ended(status); }

}  // namespace wumple::page

// For window.wumple.screen(): the shown screen as RGBA at its own size, in
// its palette's colours; with `as_seen`, for a screen shot, in the colours
// the player was shown. Fills `size` with width and height.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* wumple_shown_screen(int* size, int as_seen) {
  using namespace wumple;
  if (!page::exposed) return nullptr;
  const Machine& m = *page::exposed;
  const Screen& s = m.shown == ScreenMode::text ? m.text_screen : m.play_screen;
  const std::vector<Rgb> colours = shown_colours(s, as_seen ? page::shot_colours : ColourPalette::classic);
  page::exposed_rgba.resize(static_cast<std::size_t>(s.width) * s.height * 4);
  for (std::size_t i = 0; i < s.pixels.size(); ++i) {
    const Rgb& c = colours[s.pixels[i]];
    page::exposed_rgba[i * 4 + 0] = c.r;
    page::exposed_rgba[i * 4 + 1] = c.g;
    page::exposed_rgba[i * 4 + 2] = c.b;
    page::exposed_rgba[i * 4 + 3] = 255;
  }
  size[0] = s.width;
  size[1] = s.height;
  return page::exposed_rgba.data();
}

// For the page's settings panel: the settings text `text` with `name` set
// to `value`, as the host rewrites a remembered value (the line's comment
// and every other line kept). The result is the page's to free.
extern "C" EMSCRIPTEN_KEEPALIVE char* wumple_settings_with(const char* text, const char* name, const char* value) {
  const std::string t = wumple::update_settings_text(text, {{name, value}});
  char* out = static_cast<char*>(std::malloc(t.size() + 1));
  if (out) std::memcpy(out, t.c_str(), t.size() + 1);
  return out;
}
