// Tests of the gate between a held key's repeat and the keyboard buffer,
// without a display: at most one repeat waits unread, an unread repeat is
// taken back when the key is let go, typed keys are always kept.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "host/common/input/repeat_gate.h"
#include "platform/host.h"
#include "test_support.h"

namespace wumple {
namespace {

// One step: "press X" types X, "repeat X" offers a repeat of X, "read"
// takes a key as the game does, "release" lets the held key go.
struct GateCase {
  const char* name;
  std::vector<std::string> steps;
  std::deque<std::string> buffer;  // what the buffer holds after the steps
  std::vector<std::string> read;   // what the reads took, in order
};

TEST(RepeatGate, AtMostOneRepeatWaitsAndNoneOutlivesTheKey) {
  const GateCase cases[] = {
      {"the game reads every repeat", {"press p", "read", "repeat p", "read", "repeat p", "read"}, {}, {"p", "p", "p"}},
      {"a busy game gets one repeat", {"press p", "repeat p", "repeat p", "repeat p"}, {"p", "p"}, {}},
      {"the unread repeat goes with the key", {"press p", "repeat p", "repeat p", "release"}, {"p"}, {}},
      {"a repeat read before the release stays read",
       {"press p", "repeat p", "read", "read", "release"}, {}, {"p", "p"}},
      {"once read, the next repeat may come", {"press p", "repeat p", "read", "read", "repeat p"}, {"p"}, {"p", "p"}},
      {"keys typed after the repeat are kept",
       {"press p", "repeat p", "press o", "press q", "release"}, {"p", "o", "q"}, {}},
      {"typed keys are never gated", {"press p", "press p", "press p", "repeat p", "press p"},
       {"p", "p", "p", "p", "p"}, {}},
      {"a release with nothing held does nothing", {"press a", "release", "release"}, {"a"}, {}},
  };
  for (const GateCase& c : cases) {
    TestMachine t;
    RepeatGate gate;
    std::vector<std::string> read;
    for (const std::string& step : c.steps) {
      const std::string arg = step.substr(step.find(' ') + 1);
      if (step.rfind("press", 0) == 0) {
        push_key_press(t.m, arg);
      } else if (step.rfind("repeat", 0) == 0) {
        gate.offer(t.m, arg, 0);
      } else if (step == "read") {
        ASSERT_FALSE(t.m.keys.empty()) << c.name;
        read.push_back(t.m.keys.front());
        t.m.keys.pop_front();
      } else {
        gate.release(t.m);
      }
    }
    EXPECT_EQ(t.m.keys, c.buffer) << c.name;
    EXPECT_EQ(read, c.read) << c.name;
  }
}

TEST(RepeatGate, AFullBufferTakesNoRepeatAndTheGateStaysOpen) {
  TestMachine t;
  RepeatGate gate;
  for (int i = 0; i < 15; ++i) push_key_press(t.m, "o");
  EXPECT_FALSE(gate.offer(t.m, "p", 0));  // dropped, as a press would be
  t.m.keys.pop_front();
  EXPECT_TRUE(gate.offer(t.m, "p", 0));
  gate.release(t.m);
  EXPECT_EQ(t.m.keys.size(), 14u);
  EXPECT_EQ(t.m.keys.back(), "o");
}

}  // namespace
}  // namespace wumple
