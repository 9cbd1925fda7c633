// A gamepad's stick as four held directions, the way the d-pad is: pushed
// past half way it holds the direction of its larger axis, and lets go
// only once back under a third, so that a stick held near the threshold
// does not chatter. Axes from -1 (left, up) to 1 (right, down).
#pragma once

#include <optional>

#include "host/common/input/bindings.h"

namespace wumple {

enum class StickDirection { none, up, down, left, right };

class PadStick {
 public:
  static constexpr double kPress = 0.5;
  static constexpr double kRelease = 1.0 / 3.0;

  // The direction held after the stick moved to (x, y).
  StickDirection move(double x, double y);
  StickDirection held() const { return held_; }

 private:
  StickDirection held_ = StickDirection::none;
};

// The pad input a held stick direction stands for; none when it is at rest.
std::optional<PadInput> stick_input(StickDirection d);

}  // namespace wumple
