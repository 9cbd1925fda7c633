// The window, its surface and the picture in it, on SDL.
//
// WUMPLE_PRESENT_LOG=FILE logs every present; WUMPLE_REFRESH_HZ=N takes N
// for the display's refresh rate.
#include "host/sdl/sdl_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/common/picture/overlay.h"
#include "platform/host.h"

namespace wumple {

namespace {

// The host's words: white on black boxes.
constexpr Uint8 kWordsGrey = 255;

// How the window surface packs red, green and blue: with shifts for 32-bit
// channels, else as SDL maps a colour.
PixelPacking packing_of(const SDL_PixelFormat* f) {
  PixelPacking p;
  if (f->BytesPerPixel == 4 && !SDL_ISPIXELFORMAT_INDEXED(f->format)) {
    p.red_shift = f->Rshift, p.green_shift = f->Gshift, p.blue_shift = f->Bshift;
    p.red_loss = f->Rloss, p.green_loss = f->Gloss, p.blue_loss = f->Bloss;
    p.fixed = f->Amask;
  } else {
    p.map = [f](int r, int g, int b) {
      return SDL_MapRGB(f, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b));
    };
  }
  return p;
}

// A hash of what a screen shows: its size, its pixels' colour numbers and
// the colours they stand for (FNV-1a, 64 bits).
std::uint64_t screen_hash(const Screen& screen) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto mix = [&h](std::uint8_t byte) {
    h ^= byte;
    h *= 0x100000001b3ull;
  };
  for (const int n : {screen.width, screen.height, screen.colours})
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<std::uint8_t>(n >> shift));
  for (const std::uint8_t p : screen.pixels) mix(p);
  for (int i = 0; i < screen.colours && screen.palette; ++i) {
    mix(screen.palette[i].r);
    mix(screen.palette[i].g);
    mix(screen.palette[i].b);
  }
  return h;
}

}  // namespace

bool SdlWindow::open(const SdlHostOptions& options, std::function<double()> clock) {
  scaling_ = options.scaling;
  colours_ = options.palette;
  clock_ = std::move(clock);
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  const WindowSize size = starting_window_size(usable.w, usable.h, options.window_size);
  windowed_w_ = size.w;
  windowed_h_ = size.h;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Wumple", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, 160, 120);
  const int icon_size = options.icon_size;
  if (icon_size > 0 && options.icon_rgba.size() == static_cast<std::size_t>(icon_size) * icon_size * 4) {
    // SDL only reads the pixels of a surface made from them.
    void* pixels = const_cast<std::uint8_t*>(options.icon_rgba.data());
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, icon_size, icon_size, 32, icon_size * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
  }
  if (const char* log = std::getenv("WUMPLE_PRESENT_LOG"); log && *log && !present_log_.open(log, clock_())) {
    std::fprintf(stderr, "wumple: cannot write the present log %s\n", log);
  }
  forced_refresh_hz_ = refresh_override(std::getenv("WUMPLE_REFRESH_HZ"));
  read_refresh();
  return true;
}

void SdlWindow::close() {
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void SdlWindow::toggle_fullscreen() {
  SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  layout_dirty_ = true;
  need_present_ = true;
}

void SdlWindow::window_event(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      if (!fullscreen() && e.data1 > 0 && e.data2 > 0) {
        windowed_w_ = e.data1;
        windowed_h_ = e.data2;
      }
      layout_dirty_ = true;
      need_present_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      need_present_ = true;
      break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      read_refresh();
      break;
#endif
    default:
      break;
  }
}

// The refresh rate of the window's display, or the one asked for.
void SdlWindow::read_refresh() {
  double display_hz = 0;
  if (forced_refresh_hz_ <= 0) {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) display_hz = mode.refresh_rate;
  }
  const double hz = refresh_rate(forced_refresh_hz_, display_hz);
  present_log_.refresh_rate(hz);
  schedule_.set_refresh_rate(hz);
}

// Lays the picture out in the current window surface, black around it.
void SdlWindow::lay_out(SDL_Surface* s, bool paused) {
  surface_ = s;
  surface_w_ = s->w;
  surface_h_ = s->h;
  surface_format_ = s->format->format;
  const PixelPacking packing = packing_of(s->format);
  picture_.lay_out(s->w, s->h, paused ? dimmed(packing) : packing);
  picture_.set_scaling(scaling_);
  picture_.set_colours(colours_);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  layout_dirty_ = false;
  need_present_ = true;
}

// The host's words, in the machine's glyphs enlarged, in black boxes over
// picture `p`; the window rows they cover are kept for the present.
void SdlWindow::draw_words(SDL_Surface* s, const PictureRect& p, bool paused, const std::string& message) {
  words_top_ = surface_h_;
  words_rows_ = 0;
  const Uint32 lit = SDL_MapRGB(s->format, kWordsGrey, kWordsGrey, kWordsGrey);
  for (const WordsBox& b : lay_out_words(p, paused, message)) {
    SDL_Rect box{b.box_x, b.box_y, b.box_w, b.box_h};
    SDL_FillRect(s, &box, SDL_MapRGB(s->format, 0, 0, 0));
    const OverlayText& words = b.text;
    for (int row = 0; row < words.height; ++row) {
      for (int col = 0; col < words.width;) {
        if (!words.at(col, row)) {
          ++col;
          continue;
        }
        const int start = col;
        while (col < words.width && words.at(col, row)) ++col;
        SDL_Rect run{b.x + start * b.scale, b.y + row * b.scale, (col - start) * b.scale, b.scale};
        SDL_FillRect(s, &run, lit);
      }
    }
    words_top_ = std::min(words_top_, std::max(b.box_y, 0));
    words_rows_ = std::max(words_rows_, std::min(b.box_y + b.box_h, surface_h_));
  }
}

// Brings the window surface up to date with the shown screen; the rows
// drawn go to the display at the next present.
void SdlWindow::draw_picture(const Machine& m, bool paused, const std::string& message) {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) return;
  if (layout_dirty_ || s != surface_ || s->w != surface_w_ || s->h != surface_h_ ||
      s->format->format != surface_format_) {
    lay_out(s, paused);
  }
  drawn_version_ = m.screen_version;
  drawn_mode_ = m.shown;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  picture_.draw(m.shown == ScreenMode::text ? m.text_screen : m.play_screen, static_cast<Uint8*>(s->pixels), s->pitch,
                s->format->BytesPerPixel);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (words_shown_) draw_words(s, picture_.picture(), paused, message);
}

// The window surface goes to the display as the picture of refresh tick
// `tick`: all of it, or the runs of rows drawn since the last present.
void SdlWindow::present(const Machine& m, long long tick) {
  std::vector<SDL_Rect> spans;
  int rows_shown = 0;
  const PictureRect& p = picture_.picture();
  for (const RowSpan& rows : picture_.take_drawn_rows()) {
    spans.push_back({p.x, rows.first, p.w, rows.count});
    rows_shown += rows.count;
  }
  if (words_shown_ && words_rows_ > words_top_) spans.push_back({0, words_top_, surface_w_, words_rows_ - words_top_});
  const double at = clock_();
  if (need_present_) {
    SDL_UpdateWindowSurface(window_);
    rows_shown = surface_h_;
  } else if (!spans.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, spans.data(), static_cast<int>(spans.size()));
  }
  need_present_ = false;
  if (present_log_.on()) {
    const Screen& shown = m.shown == ScreenMode::text ? m.text_screen : m.play_screen;
    present_log_.present(at, tick, m.shown == ScreenMode::text ? "text" : "play", m.screen_version, rows_shown,
                         m.host ? m.host->now() : 0, screen_hash(shown));
  }
}

void SdlWindow::taken_over(const Machine& m) { present_log_.live(clock_(), m.host ? m.host->now() : 0); }

// A window that has been laid out anew or uncovered holds no picture until
// it is presented, so that is done at once.
void SdlWindow::keep_picture(const Machine& m, double n, bool paused, const std::string& message) {
  words_shown_ = paused || !message.empty();
  if (need_present_ || layout_dirty_) {
    draw_picture(m, paused, message);
    present(m, schedule_.present_at_once(n));
    return;
  }
  if (m.screen_version != drawn_version_ || m.shown != drawn_mode_) {
    schedule_.screen_changed(n);
    draw_picture(m, paused, message);
  }
  if (const std::optional<long long> tick = schedule_.take_due(n)) present(m, *tick);
}

}  // namespace wumple
