// The browser host on the page's real clock.
#include "host/web/web_host.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/common/key_map.h"
#include "host/web/page.h"
#include "host/web/web_keys.h"
#include "platform/machine.h"

namespace wumple {

namespace {

// How often the game folder is looked at for what the game wrote.
constexpr double kFolderCheckInterval = 1.0;
// A wait this close to its end is over: the page's timers keep to the
// millisecond, so a second sleep for less would only wake the page twice.
constexpr double kCloseEnough = 0.0005;

}  // namespace

WebHost::WebHost() : start_(page::now()) {}

double WebHost::now() { return page::now() - start_; }

void WebHost::key_event(Machine& m, const page::KeyEvent& e) {
  if (e.kind == page::KeyEvent::blur) {
    repeat_.stop();
    return;
  }
  const WebKey k = web_key(e.code, e.modifiers);
  if (e.kind == page::KeyEvent::up) {
    repeat_.release(k.id);
    return;
  }
  // The page itself toggles fullscreen on these.
  if (toggles_fullscreen(k.key)) return;
  const std::optional<std::string> chars = game_key(k.key);
  if (!chars) return;
  push_key_press(m, *chars);
  // A shift key alone does not repeat.
  if (!chars->empty()) repeat_.press(k.id, k.key, now());
}

double WebHost::service(Machine& m) {
  page::KeyEvent e;
  while (page::take_key_event(e)) key_event(m, e);
  const double n = now();
  if (const std::optional<HostKey> key = repeat_.due(n)) {
    if (const std::optional<std::string> chars = game_key(*key)) push_key_press(m, *chars);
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
    const double until = std::min({t, n + audio_gap, repeat_.next_due()});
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
