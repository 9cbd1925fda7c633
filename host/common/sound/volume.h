// A window's volume and mute, as the player sets them with the volume's
// host actions, and the gain they give the speaker (heard loudness goes
// with the square of the volume).
#pragma once

#include <string>

#include "host/common/input/bindings.h"

namespace wumple {

class Volume {
 public:
  Volume(int volume = 100, bool mute = false);
  int level() const { return level_; }
  bool muted() const { return mute_; }
  // The speaker's gain, 0 to 1.
  double gain() const;
  // volume_down, volume_up or mute: the new state, and the words that
  // say it ("Volume 70%", "Sound off"); empty for any other action.
  std::string act(HostAction action);

 private:
  int level_ = 100;  // 0 to 100
  bool mute_ = false;
};

}  // namespace wumple
