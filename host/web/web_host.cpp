// The browser host on the page's real clock.
#include "host/web/web_host.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "host/common/input/key_map.h"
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
// How long the host's short messages stay.
constexpr double kMessageSeconds = 1.5;

}  // namespace

WebHost::WebHost(WebHostOptions options)
    : options_(std::move(options)),
      start_(page::now()),
      inputs_(bindings_, true,
              {[this] { return clock_.paused(); }, [this] { resume(); },
               [this](Machine& m, HostAction a) { host_action(m, a); }}),
      page_inputs_(inputs_),
      title_(options_.title) {
  read_settings_text();
}

double WebHost::host_now() const { return page::now() - start_; }

double WebHost::now() { return clock_.machine_time(host_now()); }

void WebHost::say(const std::string& text) { message_.say(text, host_now() + kMessageSeconds); }

void WebHost::read_settings_text() {
  std::string text = page::settings_text();
  if (text.empty()) {
    text = options_.first_settings;
    page::keep_settings(text);
  }
  settings_text_ = text;
  std::vector<SettingsProblem> problems;
  settings_ = read_settings(text, problems);
  bindings_ = options_.default_bindings;
  bindings_.apply(settings_.bindings, problems);
  volume_ = Volume(settings_.volume, settings_.mute);
  audio_.set_gain(volume_.gain());
  picture_.set_scaling(settings_.scaling);
  apply_assists();
  if (!problems.empty()) {
    const SettingsProblem& p = problems.front();
    say("Settings, line " + std::to_string(p.line) + ": " + p.message);
  }
}

void WebHost::apply_assists() {
  const AssistSettings& a = settings_.assists;
  clock_.set_pace(host_now(), a.speed / 100.0);
  audio_.set_pace(a.speed / 100.0);
  picture_.set_colours(a.palette);
  inputs_.set_repeat_timing(repeat_timing(a.repeat_delay_ms, a.repeat_rate, a.one_press_one_step));
  title_.note(assists_in_title(a.speed, a.palette));
}

void WebHost::keep_setting(const std::string& name, const std::string& value) {
  settings_text_ = update_settings_text(settings_text_, {{name, value}});
  page::keep_settings(settings_text_);
}

void WebHost::pause(Machine& m) {
  if (clock_.paused()) return;
  inputs_.stop(m);
  clock_.pause(host_now());
  page::hold_audio(true);
  page::set_paused(true);
}

void WebHost::resume() {
  if (!clock_.resume(host_now())) return;
  page::hold_audio(false);
  page::set_paused(false);
}

void WebHost::host_action(Machine& m, HostAction action) {
  switch (action) {
    case HostAction::pause:
      if (clock_.paused()) {
        resume();
      } else {
        pause(m);
      }
      break;
    case HostAction::volume_down:
    case HostAction::volume_up:
    case HostAction::mute: {
      const std::string words = volume_.act(action);
      audio_.set_gain(volume_.gain());
      say(words);
      // Remembered, as the window remembers it in the settings file.
      Settings s = settings_;
      s.volume = volume_.level();
      s.mute = volume_.muted();
      std::vector<std::pair<std::string, std::string>> values;
      for (auto& v : remembered_values(s)) {
        if (v.first == "volume" || v.first == "mute") values.push_back(std::move(v));
      }
      settings_.volume = s.volume;
      settings_.mute = s.mute;
      settings_text_ = update_settings_text(settings_text_, values);
      page::keep_settings(settings_text_);
      break;
    }
    case HostAction::screenshot: {
      const std::string name = page::save_screen_shot(settings_.assists.palette);
      say(name.empty() ? "No screen shot: the page cannot save one" : "Screen shot: " + name);
      break;
    }
    case HostAction::fullscreen:
      page::toggle_fullscreen();
      break;
    case HostAction::speed:
      settings_.assists.speed = next_speed(settings_.assists.speed);
      apply_assists();
      keep_setting("speed", std::to_string(settings_.assists.speed));
      say(settings_.assists.speed == kFullSpeed ? "Full speed"
                                                : "Speed " + std::to_string(settings_.assists.speed) + "%");
      break;
    case HostAction::none:
      break;
  }
}

void WebHost::event(Machine& m, const page::KeyEvent& e) {
  if (page_inputs_.take(m, e, host_now())) return;
  switch (e.kind) {
    case page::KeyEvent::blur:
      inputs_.stop(m);
      if (settings_.pause_on_focus_loss) pause(m);
      break;
    case page::KeyEvent::click:
      resume();
      break;
    case page::KeyEvent::settings:
      read_settings_text();
      break;
    case page::KeyEvent::action:
      if (const std::optional<Action> a = parse_action(e.code); a && a->host != HostAction::none) {
        host_action(m, a->host);
      }
      break;
    default:
      break;
  }
}

double WebHost::service(Machine& m) {
  page::KeyEvent e;
  while (page::take_key_event(e)) event(m, e);
  const double hn = host_now();
  page_inputs_.repeat(m, hn);
  message_.expire(hn);
  const bool pausing = clock_.paused();
  picture_.update(m, pausing, message_.text());
  if (std::optional<std::string> shown = title_.update(m, hn, pausing)) page::set_title(*shown);
  const double n = now();
  // The game writes its file only while it sets up a level, which changes
  // the screen: the folder is looked at only after the screen has changed.
  if (m.screen_version != folder_checked_version_ && n >= next_folder_check_) {
    page::keep_folder(kGameFolder);
    folder_checked_version_ = m.screen_version;
    next_folder_check_ = n + kFolderCheckInterval;
  }
  // Paused, the speaker holds where it is.
  return pausing ? HUGE_VAL : audio_.feed(n);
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
    const bool pausing = clock_.paused();
    const bool stretch = idle && !pressed && audio_gap > 1e299 && inputs_.next_due() > 1e299;
    const double due = stretch ? std::max(t, keyboard_call_at_ + kIdleWait) : t;
    if (!pausing && n >= due - kCloseEnough) return;
    // The moment to wake on the host's clock: the end of the wait (not while
    // paused), the speaker's next chunk, a repeat, a message going.
    const double hn = host_now();
    double until = std::min({hn + audio_gap, inputs_.next_due(), message_.next_due()});
    if (!pausing) until = std::min(until, hn + clock_.host_seconds_until(due, hn));
    page::sleep(std::max(0.0, until - hn), true);
  }
}

void WebHost::speaker(const SpeakerEntry& entry) { audio_.add(entry); }

void WebHost::speaker_silence(double at) { audio_.silence(at); }

void WebHost::idle(Machine& m) {
  service(m);
  page::sleep(0, true);
}

void WebHost::failure_wait(Machine& m) {
  resume();
  wait_until(m, HUGE_VAL, true);
}

}  // namespace wumple
