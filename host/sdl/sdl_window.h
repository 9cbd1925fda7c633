// The SDL window itself: made at the size asked for (kept within the
// desktop) or fullscreen, with its icon; the picture of the shown screen
// drawn into its surface (host/common/picture/scaler.h), dimmed while paused, with
// the host's words over it (host/common/picture/overlay.h); presented on the
// display's refresh grid (host/common/picture/present_schedule.h); and the size
// the player gave it remembered for the settings.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "host/common/picture/present_schedule.h"
#include "host/common/picture/scaler.h"
#include "host/sdl/sdl_host_options.h"
#include "platform/machine.h"

namespace wumple {

class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow() { close(); }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens the window as `options` ask, presents logged at the times of
  // `clock` (the host's); false, with SDL's error, when it cannot.
  bool open(const SdlHostOptions& options, std::function<double()> clock);
  void close();

  void set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }
  bool fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
  void toggle_fullscreen();
  // The window's size when not fullscreen.
  int windowed_w() const { return windowed_w_; }
  int windowed_h() const { return windowed_h_; }

  // A window event: a new size, the window uncovered, another display.
  void window_event(const SDL_WindowEvent& e);
  // The picture is laid out and drawn anew at the next look (the pause
  // dims it, the words change).
  void redraw() { layout_dirty_ = true; }
  // The colours the screens are shown in, from the next look.
  void set_colours(ColourPalette colours) {
    colours_ = colours;
    layout_dirty_ = true;
  }
  ColourPalette colours() const { return colours_; }
  // The whole window goes to the display at the next present.
  void present_all() { need_present_ = true; }
  // The player takes over from a replay on `m`: the present log says so.
  void taken_over(const Machine& m);

  // The picture at `n` (host clock), with the pause's words when `paused`
  // and `message` when not empty: a changed screen is drawn into the
  // window surface at once, and presented when its tick has come.
  void keep_picture(const Machine& m, double n, bool paused, const std::string& message);
  // When the next present is due (host clock).
  double next_due() const { return schedule_.next_due(); }
  // A moment of the game's put off to the next refresh tick, as
  // PresentSchedule::on_tick.
  double on_tick(double at, double longest) const { return schedule_.on_tick(at, longest); }

 private:
  void read_refresh();
  void lay_out(SDL_Surface* s, bool paused);
  void draw_words(SDL_Surface* s, const PictureRect& p, bool paused, const std::string& message);
  void draw_picture(const Machine& m, bool paused, const std::string& message);
  void present(const Machine& m, long long tick);

  SDL_Window* window_ = nullptr;
  Scaling scaling_ = Scaling::sharp;
  ColourPalette colours_ = ColourPalette::classic;
  std::function<double()> clock_;
  int windowed_w_ = 0, windowed_h_ = 0;

  // The window surface as last laid out, and the picture kept in it.
  SDL_Surface* surface_ = nullptr;
  int surface_w_ = 0, surface_h_ = 0;
  Uint32 surface_format_ = 0;
  bool layout_dirty_ = true;
  WindowPicture picture_;
  // Whether words are over the picture, and the window rows they cover.
  bool words_shown_ = false;
  int words_top_ = 0, words_rows_ = 0;

  // What the window surface holds, so that an unchanged screen is not
  // drawn or presented again; need_present_: the whole window goes to the
  // display at the next present.
  std::uint64_t drawn_version_ = 0;
  ScreenMode drawn_mode_ = ScreenMode::text;
  bool need_present_ = true;

  // When presents go out, on the refresh grid of the display or of
  // WUMPLE_REFRESH_HZ; and WUMPLE_PRESENT_LOG, one line per present.
  PresentSchedule schedule_;
  double forced_refresh_hz_ = 0;
  PresentLog present_log_;
};

}  // namespace wumple
