// The machine's time against the live host's own clock: the two run
// together from an anchor (a moment of each that are the same), machine
// time going `speed` times as fast. A replay at the pace it was played is
// at speed 1, fast forward faster; a recorder anchors again wherever the
// two must meet anew (the player takes over, the speed changes, the live
// host was held up).
#pragma once

namespace wumple {

class PacedClock {
 public:
  // From now on, live moment `real` is machine moment `machine`.
  void anchor(double real, double machine) {
    anchor_real_ = real;
    anchor_machine_ = machine;
  }
  // The speed from the anchor on (anchor first where it changes).
  void set_speed(double speed) { speed_ = speed; }
  double speed() const { return speed_; }
  double real_of(double machine) const { return anchor_real_ + (machine - anchor_machine_) / speed_; }
  double machine_of(double real) const { return anchor_machine_ + (real - anchor_real_) * speed_; }

 private:
  double anchor_real_ = 0, anchor_machine_ = 0, speed_ = 1;
};

}  // namespace wumple
