// The volume's steps and what they say.
#include "host/common/sound/volume.h"

#include <algorithm>

namespace wumple {

namespace {
constexpr int kVolumeStep = 10;
}  // namespace

Volume::Volume(int volume, bool mute) : level_(std::clamp(volume, 0, 100)), mute_(mute) {}

// Squared, so volume 50 gives a gain of 0.25; muting gives 0 but leaves the level alone.
double Volume::gain() const {
  if (mute_) return 0;
  const double v = level_ / 100.0;
  return v * v;
}

std::string Volume::act(HostAction action) {
  switch (action) {
    case HostAction::volume_down:
    case HostAction::volume_up:
      // Clamped at both ends: 95 goes up to 100, and 5 goes down to 0.
      level_ = std::clamp(level_ + (action == HostAction::volume_up ? kVolumeStep : -kVolumeStep), 0, 100);
      // Either volume step also ends a mute, so the level announced is the one heard.
      mute_ = false;
      return "Volume " + std::to_string(level_) + "%";
    case HostAction::mute:
      mute_ = !mute_;
      return mute_ ? "Sound off" : "Sound on, volume " + std::to_string(level_) + "%";
    default:
      return "";
  }
}

}  // namespace wumple
