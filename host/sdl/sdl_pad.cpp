// The gamepads: opened as they come, their events as pad inputs.
#include "host/sdl/sdl_pad.h"

#include <optional>

namespace wumple {

namespace {

// SDL's buttons and the pad inputs they are.
struct PadButton {
  SDL_GameControllerButton button;
  PadInput input;
};
// Read both ways: input_of() looks up the button of an event, and the removal case of handle()
// walks the whole table to let go of what is held. A button without a row here produces no input.
constexpr PadButton kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadInput::south},
    {SDL_CONTROLLER_BUTTON_B, PadInput::east},
    {SDL_CONTROLLER_BUTTON_X, PadInput::west},
    {SDL_CONTROLLER_BUTTON_Y, PadInput::north},
    {SDL_CONTROLLER_BUTTON_BACK, PadInput::back},
    {SDL_CONTROLLER_BUTTON_START, PadInput::start},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadInput::left_shoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadInput::right_shoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadInput::dpad_up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadInput::dpad_down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadInput::dpad_left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadInput::dpad_right},
};

std::optional<PadInput> input_of(Uint8 button) {
  for (const PadButton& b : kButtons) {
    if (b.button == button) return b.input;
  }
  return std::nullopt;
}

}  // namespace

SdlPads::~SdlPads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
}

bool SdlPads::handle(const SDL_Event& e, std::vector<PadEvent>& out) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // The event names the device by its index; the pad by its instance.
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (!c) return true;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      // Opening a controller that is already open returns the same one with its reference count
      // raised, so a repeated add gives the extra reference back and each entry of pads_ owns
      // exactly one.
      if (pads_.count(id)) {
        SDL_GameControllerClose(c);
      } else {
        pads_[id].controller = c;
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // Here `which` is the instance id, the key of pads_, not the device index an add event
      // carries.
      const auto it = pads_.find(e.cdevice.which);
      if (it == pads_.end()) return true;
      // What it held is let go.
      for (const PadButton& b : kButtons) {
        // The controller and its entry are still needed for these reads, so the close and the
        // erase come last.
        if (SDL_GameControllerGetButton(it->second.controller, b.button)) out.push_back({b.input, false});
      }
      if (const std::optional<PadInput> held = stick_input(it->second.stick.held())) out.push_back({*held, false});
      SDL_GameControllerClose(it->second.controller);
      pads_.erase(it);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      // An event of a pad that is not in pads_ adds nothing, yet still counts as handled.
      if (!pads_.count(e.cbutton.which)) return true;
      if (const std::optional<PadInput> input = input_of(e.cbutton.button)) {
        out.push_back({*input, e.type == SDL_CONTROLLERBUTTONDOWN});
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto it = pads_.find(e.caxis.which);
      if (it == pads_.end()) return true;
      Pad& pad = it->second;
      // The axis runs from -32768 to 32767, so full right is 1.0 and full left about -1.00003,
      // just past -1.
      const double value = e.caxis.value / 32767.0;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        pad.x = value;
      } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        pad.y = value;
      } else {
        return true;
      }
      // An event carries one axis only; the other keeps its last value in the pad, so the stick is
      // judged on both.
      const StickDirection before = pad.stick.held();
      const StickDirection after = pad.stick.move(pad.x, pad.y);
      if (after != before) {
        // The old direction is let go before the new one is pressed; motion within one direction
        // adds nothing.
        if (const std::optional<PadInput> was = stick_input(before)) out.push_back({*was, false});
        if (const std::optional<PadInput> now = stick_input(after)) out.push_back({*now, true});
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace wumple
