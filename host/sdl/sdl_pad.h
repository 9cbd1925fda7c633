// Gamepads through SDL's game controller API: every controller there at
// the start or plugged in later is opened, one unplugged is closed; its
// buttons, its d-pad and its left stick become the host's pad inputs
// (host/common/input/bindings.h), each pressed and let go.
#pragma once

#include <SDL.h>

#include <map>
#include <vector>

#include "host/common/input/bindings.h"
#include "host/common/input/pad_stick.h"

namespace wumple {

struct PadEvent {
  PadInput input;
  bool pressed;
};

class SdlPads {
 public:
  SdlPads() = default;
  ~SdlPads();
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;

  // Takes one SDL event: a pad plugged in or out, or a pad's button or
  // stick moving; the inputs it presses or lets go are added to `out`.
  // Whether it was a pad's event.
  bool handle(const SDL_Event& e, std::vector<PadEvent>& out);
  // Whether any pad is open.
  bool any() const { return !pads_.empty(); }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    PadStick stick;
    double x = 0, y = 0;
  };
  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace wumple
