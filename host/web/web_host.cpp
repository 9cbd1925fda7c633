// The browser host on the page's real clock.
#include "host/web/web_host.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/web/page.h"
#include "platform/machine.h"

namespace wumple {

namespace {

// A held key repeats after this long, then at about 10.9 a second.
constexpr double kRepeatDelay = 0.5;
constexpr double kRepeatInterval = 1.0 / 10.9;
// How often the game folder is looked at for what the game wrote.
constexpr double kFolderCheckInterval = 1.0;
// A wait this close to its end is over: the page's timers keep to the
// millisecond, so a second sleep for less would only wake the page twice.
constexpr double kCloseEnough = 0.0005;

// The game's key string of a key (interim table until the hosts share one).
std::optional<std::string> key_chars(const std::string& code, int modifiers) {
  const bool shift = (modifiers & page::kShift) != 0;
  const bool caps = (modifiers & page::kCapsLock) != 0;
  auto extended = [](int scan) { return std::string{'\0', static_cast<char>(scan)}; };
  if (code == "Enter" || code == "NumpadEnter") return "\r";
  if (code == "Escape") return "\x1b";
  if (code == "Space") return " ";
  if (code == "Backspace") return "\b";
  if (code == "Tab") return "\t";
  if (code == "ArrowRight") return "p";
  if (code == "ArrowLeft") return "o";
  if (code == "ArrowUp") return "q";
  if (code == "ArrowDown") return "a";
  if (code == "Home") return extended(71);
  if (code.size() == 4 && code.compare(0, 3, "Key") == 0) {
    char c = static_cast<char>(code[3] - 'A' + 'a');
    if (shift != caps) c = static_cast<char>(c - 'a' + 'A');
    return std::string(1, c);
  }
  if (code.size() == 6 && code.compare(0, 5, "Digit") == 0) return std::string(1, code[5]);
  return std::nullopt;
}

}  // namespace

WebHost::WebHost() : start_(page::now()) {}

double WebHost::now() { return page::now() - start_; }

void WebHost::key_event(Machine& m, const page::KeyEvent& e) {
  if (e.kind == page::KeyEvent::blur) {
    repeating_ = false;
    return;
  }
  if (e.kind == page::KeyEvent::up) {
    if (repeating_ && e.code == repeat_code_) repeating_ = false;
    return;
  }
  if (e.code == "ShiftLeft" || e.code == "ShiftRight") {
    push_key_press(m, "");
    return;
  }
  const std::optional<std::string> chars = key_chars(e.code, e.modifiers);
  if (!chars) return;
  push_key_press(m, *chars);
  repeating_ = true;
  repeat_code_ = e.code;
  repeat_modifiers_ = e.modifiers;
  next_repeat_ = now() + kRepeatDelay;
}

double WebHost::service(Machine& m) {
  page::KeyEvent e;
  while (page::take_key_event(e)) key_event(m, e);
  const double n = now();
  if (repeating_ && n >= next_repeat_) {
    if (const std::optional<std::string> chars = key_chars(repeat_code_, repeat_modifiers_)) push_key_press(m, *chars);
    next_repeat_ += kRepeatInterval;
    if (next_repeat_ < n) next_repeat_ = n + kRepeatInterval;
  }
  picture_.update(m);
  if (n >= next_folder_check_) {
    page::keep_folder(kGameFolder);
    next_folder_check_ = n + kFolderCheckInterval;
  }
  return audio_.feed(n);
}

void WebHost::wait_until(Machine& m, double t, bool wake_on_key) {
  const std::uint64_t presses = m.presses;
  for (;;) {
    const double audio_gap = service(m);
    if (wake_on_key && m.presses != presses) return;
    const double n = now();
    if (n >= t - kCloseEnough) return;
    double until = std::min(t, n + audio_gap);
    if (repeating_) until = std::min(until, next_repeat_);
    page::sleep(std::max(0.0, until - n), true);
  }
}

void WebHost::speaker(const SpeakerEntry& entry) { audio_.add(entry); }

void WebHost::speaker_silence(double at) { audio_.silence(at); }

void WebHost::idle(Machine& m) {
  service(m);
  page::sleep(0, true);
}

void WebHost::failure_wait(Machine& m) { wait_until(m, HUGE_VAL, true); }

}  // namespace wumple
