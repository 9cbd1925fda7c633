// The browser host: the game on the page's real clock. Blocking waits give
// the browser its turns (the game's stack is suspended meanwhile), the
// shown screen goes to the canvas, key, touch and gamepad events go through
// the pieces the window uses (the bindings, the typematic repeat and its
// gate, the window's own actions) to become the game's key strings, and the
// speaker plays through the page's audio worklet. Pausing (the Pause key,
// the page hidden or losing the keyboard) stops the machine's clock, dims
// the picture and says "Paused", as the window does; the page's settings
// are the desktop's settings text, kept by the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "host/common/clock/pause_clock.h"
#include "host/common/input/bindings.h"
#include "host/common/input/window_inputs.h"
#include "host/common/picture/overlay.h"
#include "host/common/picture/window_title.h"
#include "host/common/settings/settings.h"
#include "host/common/sound/volume.h"
#include "host/web/page.h"
#include "host/web/page_audio.h"
#include "host/web/page_picture.h"
#include "host/web/web_keys.h"
#include "platform/host.h"

namespace wumple {

struct WebHostOptions {
  // The game's bindings before the settings' lines, and the settings text
  // kept when the page has none yet.
  Bindings default_bindings;
  std::string first_settings;
  // The game's part of the tab's title.
  std::function<std::string(const Machine&)> title;
};

class WebHost : public Host {
 public:
  explicit WebHost(WebHostOptions options = {});

  double now() override;
  void wait_until(Machine& m, double t, bool wake_on_key) override;
  void keyboard_call(Machine& m) override;
  void speaker(const SpeakerEntry& entry) override;
  void speaker_silence(double at) override;
  void idle(Machine& m) override;
  void failure_wait(Machine& m) override;

  bool paused() const { return clock_.paused(); }

  // Keys the program takes for itself before the game sees them (the runs'
  // keys): `take` returns true for a key it has acted on.
  void take_keys(std::function<bool(const HostKey&)> take) { inputs_.take_keys(std::move(take)); }

 private:
  // Everything that happened since the last look: input events, the held
  // inputs' repeats, the picture, the title, the speaker, the game folder.
  double service(Machine& m);
  void event(Machine& m, const page::KeyEvent& e);
  void host_action(Machine& m, HostAction action);
  void pause(Machine& m);
  void resume();
  void say(const std::string& text);
  // The page's settings text read again and put to use.
  void read_settings_text();
  // The settings' assists put to use: the game's speed, the colours, the
  // held keys' repeat.
  void apply_assists();
  // `name` set to `value` in the kept settings text.
  void keep_setting(const std::string& name, const std::string& value);
  double host_now() const;

  WebHostOptions options_;
  double start_;
  PauseClock clock_;
  Settings settings_;
  std::string settings_text_;
  Bindings bindings_;
  WindowInputs inputs_;
  PageInputs page_inputs_;
  HostMessage message_;
  WindowTitle title_;
  Volume volume_;
  PagePicture picture_;
  PageAudio audio_;
  double next_folder_check_ = 0;

  // The screen as it was at the last keyboard call, and when that was: a
  // game that polls again without having drawn anything (the menu) is idle.
  std::uint64_t version_at_keyboard_call_ = 0;
  double keyboard_call_at_ = 0;
  std::uint64_t folder_checked_version_ = 0;
};

// The game's folder in the page's file system.
inline constexpr const char* kGameFolder = "/game";

}  // namespace wumple
