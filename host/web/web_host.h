// The browser host: the game on the page's real clock. Blocking waits give
// the browser its turns (the game's stack is suspended meanwhile), the
// shown screen goes to the canvas, key events become the game's key strings
// with our own typematic repeat, and the speaker plays through the page's
// audio worklet.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "host/common/input/key_repeat.h"
#include "host/web/page_audio.h"
#include "host/web/page_picture.h"
#include "platform/host.h"

namespace wumple {

class WebHost : public Host {
 public:
  WebHost();

  double now() override;
  void wait_until(Machine& m, double t, bool wake_on_key) override;
  void keyboard_call(Machine& m) override;
  void speaker(const SpeakerEntry& entry) override;
  void speaker_silence(double at) override;
  void idle(Machine& m) override;
  void failure_wait(Machine& m) override;

  // Keys the program takes for itself before the game sees them (the runs'
  // keys): `take` returns true for a key it has acted on.
  void take_keys(std::function<bool(const HostKey&)> take) { take_keys_ = std::move(take); }

 private:
  // Everything that happened since the last look: key events, the held
  // key's repeat, the picture, the speaker, the game folder.
  double service(Machine& m);
  void key_event(Machine& m, const page::KeyEvent& e);

  double start_;
  PagePicture picture_;
  PageAudio audio_;
  double next_folder_check_ = 0;

  // The screen as it was at the last keyboard call, and when that was: a
  // game that polls again without having drawn anything (the menu) is idle.
  std::uint64_t version_at_keyboard_call_ = 0;
  double keyboard_call_at_ = 0;
  std::uint64_t folder_checked_version_ = 0;

  // The held key that repeats.
  KeyRepeat repeat_;
  std::function<bool(const HostKey&)> take_keys_;
};

// The game's folder in the page's file system.
inline constexpr const char* kGameFolder = "/game";

}  // namespace wumple
