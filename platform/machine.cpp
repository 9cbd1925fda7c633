// The machine record's start-up and its copies, the time model shared by
// both hosts (drawing costs time, waits let it pass) and the failure report.
#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <utility>

#include "platform/host.h"
#include "platform/font.h"
#include "platform/palette.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace wumple {

namespace {

Screen make_screen(ScreenMode mode) {
  Screen s;
  s.mode = mode;
  if (mode == ScreenMode::text) {
    s.width = 640, s.height = 350, s.cols = 80, s.rows = 25, s.cell_height = 14, s.colours = 16;
    s.palette = kTextPalette.data();
    s.glyphs = kGlyphs8x14;
  } else {
    s.width = 320, s.height = 200, s.cols = 40, s.rows = 25, s.cell_height = 8, s.colours = 256;
    s.palette = kPlayPalette.data();
    s.glyphs = kGlyphs8x8;
  }
  s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
  return s;
}

}  // namespace

void init_machine(Machine& m, Host& host, double time_of_day_at_start) {
  m = Machine{};
  m.host = &host;
  m.text_screen = make_screen(ScreenMode::text);
  m.play_screen = make_screen(ScreenMode::play);
  m.shown = ScreenMode::text;
  m.time_of_day_at_start = time_of_day_at_start;
  reset_random(m);
}

void copy_machine(Machine& copy, const Machine& m, Host& host) {
  if (&copy == &m) return;
  close_files(copy);
  copy.take_state_of(m);
  copy.host = &host;
  copy.file_mode = FileMode::closed;
  copy.file_name.clear();
  if (m.file_mode != FileMode::reading || !m.file || m.file_name.empty()) return;
  const long at = std::ftell(m.file.get());
  if (at < 0) return;
  OpenFile again(std::fopen(m.file_name.c_str(), "rb"));
  if (!again || std::fseek(again.get(), at, SEEK_SET) != 0) return;
  copy.file = std::move(again);
  copy.file_mode = FileMode::reading;
  copy.file_name = m.file_name;
}

Screen& current_screen(Machine& m) {
  return m.shown == ScreenMode::text ? m.text_screen : m.play_screen;
}

double machine_now(Machine& m) { return m.host->now(); }

void charge_drawing(Machine& m) {
  ++m.screen_version;
  m.drawing_debt += kDrawCost;
  if (m.drawing_debt >= kDisplayFrame) wait_until(m, machine_now(m));
}

void wait_until(Machine& m, double t, bool wake_on_key) {
  // Drawing that is not yet paid for is paid first: the machine was busy.
  if (m.drawing_debt > 0) {
    const double busy_until = machine_now(m) + m.drawing_debt;
    m.drawing_debt = 0;
    if (!wake_on_key) {
      // Nothing ends this wait early: paying for the drawing and waiting
      // on to `t` are one wait, to whichever comes later.
      m.host->wait_until(m, std::max(busy_until, t), false);
      return;
    }
    const std::uint64_t presses = m.presses;
    m.host->wait_until(m, busy_until, false);
    if (wake_on_key && m.presses != presses) return;
  }
  if (t > machine_now(m) || wake_on_key) m.host->wait_until(m, t, wake_on_key);
}

void report_failure(Machine& m, const std::string& message) {
  std::cerr << "wumple: " << message << '\n';
  if (m.cursor_col != 1) print_line(m, "");
  print_line(m, message);
}

}  // namespace wumple
