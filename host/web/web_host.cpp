// The browser host on the page's real clock.
#include "host/web/web_host.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/common/input/key_map.h"
#include "host/web/page.h"
#include "host/web/web_keys.h"
#include "platform/machine.h"

namespace wumple {

namespace {

// How often the game folder is looked at for what the game wrote.
constexpr double kFolderCheckInterval = 1.0;
// An idle game's wait for its next poll lasts this long after its last
// keyboard call unless a key comes first: the menu polls a few times a
// second instead of thirty while nothing changes, and answers a key at once.
constexpr double kIdleWait = 0.25;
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
  if (take_keys_ && take_keys_(k.key)) return;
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
  // The game writes its file only while it sets up a level, which changes
  // the screen: the folder is looked at only after the screen has changed.
  if (m.screen_version != folder_checked_version_ && n >= next_folder_check_) {
    page::keep_folder(kGameFolder);
    folder_checked_version_ = m.screen_version;
    next_folder_check_ = n + kFolderCheckInterval;
  }
  return audio_.feed(n);
}

void WebHost::keyboard_call(Machine& m) {
  version_at_keyboard_call_ = m.screen_version;
  keyboard_call_at_ = now();
}

void WebHost::wait_until(Machine& m, double t, bool wake_on_key) {
  const std::uint64_t presses = m.presses;
  // Nothing drawn since the last keyboard call, no key waiting or held: the
  // wait may last until a key comes, or until the idle wait is over.
  const bool idle = !wake_on_key && m.screen_version == version_at_keyboard_call_ && m.keys.empty();
  for (;;) {
    const double audio_gap = service(m);
    const bool pressed = m.presses != presses;
    if (wake_on_key && pressed) return;
    const double n = now();
    const bool stretch = idle && !pressed && audio_gap > 1e299 && repeat_.next_due() > 1e299;
    const double due = stretch ? std::max(t, keyboard_call_at_ + kIdleWait) : t;
    if (n >= due - kCloseEnough) return;
    const double until = std::min({due, n + audio_gap, repeat_.next_due()});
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
