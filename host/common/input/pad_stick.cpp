// The stick's held direction, with its two thresholds.
#include "host/common/input/pad_stick.h"

#include <algorithm>
#include <cmath>

namespace wumple {

StickDirection PadStick::move(double x, double y) {
  const double reach = std::max(std::fabs(x), std::fabs(y));
  if (reach >= kPress) {
    // Past half way: the way of the larger axis.
    if (std::fabs(x) >= std::fabs(y)) {
      held_ = x > 0 ? StickDirection::right : StickDirection::left;
    } else {
      held_ = y > 0 ? StickDirection::down : StickDirection::up;
    }
  } else if (reach < kRelease) {
    held_ = StickDirection::none;
  }
  return held_;
}

std::optional<PadInput> stick_input(StickDirection d) {
  switch (d) {
    case StickDirection::up:
      return PadInput::stick_up;
    case StickDirection::down:
      return PadInput::stick_down;
    case StickDirection::left:
      return PadInput::stick_left;
    case StickDirection::right:
      return PadInput::stick_right;
    case StickDirection::none:
      break;
  }
  return std::nullopt;
}

}  // namespace wumple
