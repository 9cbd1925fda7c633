// Tests of the keyboard buffer and its paced poll, the wait for a key, the
// time of day, the random numbers and running an outside command.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"
#include "tests/test_support.h"

namespace wumple {
namespace {

// ---- Keyboard ----

TEST(Keyboard, BufferHoldsFifteenKeysInOrder) {
  TestMachine t;
  for (int i = 0; i < 16; ++i) push_key_press(t.m, std::string(1, static_cast<char>('a' + i)));
  push_key_press(t.m, "");  // shift: a press, but no key
  EXPECT_EQ(t.m.presses, 17u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(poll_key(t.m), std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(poll_key(t.m), "") << "the 16th key was kept";
  // An extended key comes out whole, and there is room again.
  push_key_press(t.m, std::string("\0H", 2));
  EXPECT_EQ(poll_key(t.m), std::string("\0H", 2));
}

TEST(Keyboard, PollsComeNoFasterThanThirtyASecond) {
  TestMachine t;
  poll_key(t.m);
  const double first = machine_now(t.m);
  EXPECT_LT(first, 0.001) << "the first poll waits for nothing";
  poll_key(t.m);
  EXPECT_DOUBLE_EQ(machine_now(t.m), first + 1.0 / 30);
  poll_key(t.m);
  EXPECT_DOUBLE_EQ(machine_now(t.m), first + 2.0 / 30);
  // When the moment has passed already, the poll returns at once.
  wait_until(t.m, 1.0);
  poll_key(t.m);
  EXPECT_EQ(machine_now(t.m), 1.0);
  wait_until(t.m, 1.01);
  poll_key(t.m);
  EXPECT_DOUBLE_EQ(machine_now(t.m), 1.0 + 1.0 / 30);
}

// The script's keys arrive at the keyboard call, before the poll looks.
TEST(Keyboard, PollTellsTheHostBeforeLookingAtTheBuffer) {
  TestMachine t;
  t.host.on_keyboard_call = [](Machine& m) { push_key_press(m, "p"); };
  EXPECT_EQ(poll_key(t.m), "p");
  EXPECT_EQ(t.host.keyboard_calls(), 1);
}

// A press arriving `at` seconds into the test.
void press_at(TestMachine& t, double at, std::string chars) {
  t.host.next_wake = at;
  t.host.on_wake = [chars](Machine& m) { push_key_press(m, chars); };
}

TEST(Keyboard, WaitKeyEndsAtAPressAndLeavesTheKey) {
  struct Case {
    const char* what;
    std::string chars;
    double seconds;
  };
  const Case cases[] = {
      {"a key, no limit", "x", 0},
      {"a key before the time is up", "x", 3},
      {"shift alone", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine t;
    press_at(t, 1.5, c.chars);
    wait_key(t.m, c.seconds);
    EXPECT_EQ(machine_now(t.m), 1.5);
    EXPECT_EQ(poll_key(t.m), c.chars);
  }
}

TEST(Keyboard, WaitKeyTimesOut) {
  TestMachine t;
  press_at(t, 5, "x");
  wait_key(t.m, 2);
  EXPECT_EQ(machine_now(t.m), 2);
  EXPECT_TRUE(t.m.keys.empty());
}

// Only a new press ends the wait, not a key left waiting in the buffer.
TEST(Keyboard, WaitKeyIgnoresAKeyAlreadyWaiting) {
  TestMachine t;
  push_key_press(t.m, "1");
  wait_key(t.m, 2);
  EXPECT_EQ(machine_now(t.m), 2);
  press_at(t, 3, "2");
  wait_key(t.m, 0);
  EXPECT_EQ(machine_now(t.m), 3);
  EXPECT_EQ(poll_key(t.m), "1");
  EXPECT_EQ(poll_key(t.m), "2");
}

// A key the script gives at the keyboard call counts as the press.
TEST(Keyboard, WaitKeyEndsAtAKeyGivenAtTheKeyboardCall) {
  TestMachine t;
  t.host.on_keyboard_call = [](Machine& m) { push_key_press(m, " "); };
  wait_key(t.m, 0);
  EXPECT_EQ(machine_now(t.m), 0);
  EXPECT_EQ(t.m.keys.size(), 1u);
}

// ---- Clock ----

TEST(Clock, TimeOfDayToTheHundredth) {
  struct Case {
    double start, after, expected;
  };
  const Case cases[] = {
      {43200, 0, 43200},
      {0, 0.07, 0.07},
      {0, 0.996, 0.99},     // cut, not rounded
      {0, 12.345678, 12.34},
      {86399.5, 1, 0.5},    // past midnight
      {86399.99, 0.009, 86399.99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + c.after);
    TestMachine t;
    t.m.time_of_day_at_start = c.start;
    wait_until(t.m, c.after);
    EXPECT_EQ(seconds_since_midnight(t.m), static_cast<float>(c.expected));
  }
}

// ---- Random numbers ----

std::vector<float> fractions(Machine& m, int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(random_fraction(m));
  return out;
}

TEST(Random, EveryRunStartsTheSameSequence) {
  TestMachine a, b;
  const std::vector<float> first = fractions(a.m, 1000);
  EXPECT_EQ(fractions(b.m, 1000), first);
  reset_random(a.m);
  EXPECT_EQ(fractions(a.m, 1000), first);
  EXPECT_GT(std::set<float>(first.begin(), first.end()).size(), 990u);
}

TEST(Random, ReseedGivesItsOwnSequenceAgainAndAgain) {
  TestMachine a, b;
  const std::vector<float> power_on = fractions(a.m, 100);
  reseed(a.m, 43210.5f);
  fractions(b.m, 37);  // wherever b's sequence stood
  reseed(b.m, 43210.5f);
  const std::vector<float> seeded = fractions(a.m, 100);
  EXPECT_EQ(fractions(b.m, 100), seeded);
  EXPECT_NE(seeded, power_on);
  reseed(a.m, 43210.51f);
  EXPECT_NE(fractions(a.m, 100), seeded);
  reseed(a.m, 0);
  const std::vector<float> zero = fractions(a.m, 100);
  EXPECT_NE(zero, seeded);
  EXPECT_NE(zero[0], zero[1]);
}

TEST(Random, FractionsAreBelowOneAndSpreadEvenly) {
  TestMachine t;
  int tenths[10] = {};
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const float f = random_fraction(t.m);
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    const float scaled = f * 16777216.0f;
    ASSERT_EQ(scaled, std::floor(scaled)) << "more than 24 bits";
    ++tenths[static_cast<int>(f * 10)];
  }
  for (int count : tenths) EXPECT_NEAR(count, n / 10, n / 100);
}

TEST(Random, FloorGoesDown) {
  const float cases[][2] = {
      {2.5f, 2},
      {-2.5f, -3},
      {3, 3},
      {-0.25f, -1},
      {0.999f, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(floor(c[0]), c[1]) << c[0];
}

// ---- Outside commands ----

// Each test runs in a fresh folder of its own, with COMSPEC put back after.
class Command : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* c = std::getenv("COMSPEC")) comspec_ = c;
    ::unsetenv("COMSPEC");
  }
  void TearDown() override {
    if (comspec_) {
      ::setenv("COMSPEC", comspec_->c_str(), 1);
    } else {
      ::unsetenv("COMSPEC");
    }
  }

  // The message the command failed with, or "" if it did not fail.
  std::string failure_of(std::string_view line) {
    try {
      run_command(t.m, line);
    } catch (const PlatformFailure& e) {
      return e.what();
    }
    return "";
  }

  // Whether any pixel of the text screen's row (counted from 1) is lit.
  bool row_lit(int row) {
    for (int y = (row - 1) * 14; y < row * 14; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (t.at(x, y) != 0) return true;
      }
    }
    return false;
  }

  TestMachine t{ScreenMode::text};
  std::optional<std::string> comspec_;
  ScratchDir scratch_{ScratchDir::entered};
};

TEST_F(Command, ComspecIsGivenSlashCAndTheLine) {
  const std::string script = (scratch_.path / "interpreter").string();
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt\n";
  ::chmod(script.c_str(), 0755);
  ::setenv("COMSPEC", script.c_str(), 1);
  run_command(t.m, "gof.exe  with  blanks");
  std::ifstream in("args.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[/C][gof.exe  with  blanks]");
}

// Without COMSPEC the host's shell runs the line; what it prints, on its
// output or its error output, appears line by line on the screen.
TEST_F(Command, OutputAppearsOnTheScreen) {
  EXPECT_FALSE(row_lit(1));
  run_command(t.m, "echo first; echo second >&2; printf 'ab\\r\\nc\\rd'");
  for (int row = 1; row <= 4; ++row) EXPECT_TRUE(row_lit(row)) << "row " << row;
  EXPECT_FALSE(row_lit(5));
  // "cd" with no line end: the cursor waits after it; the CRs were dropped.
  EXPECT_EQ(t.m.cursor_row, 4);
  EXPECT_EQ(t.m.cursor_col, 3);
}

TEST_F(Command, EmptyComspecMeansTheHostShell) {
  ::setenv("COMSPEC", "", 1);
  run_command(t.m, "echo made > made.txt; exit 3");
  EXPECT_TRUE(std::filesystem::exists("made.txt"));
}

TEST_F(Command, RunningACommandSilencesTheSpeaker) {
  play_music(t.m, "MB L4 CDEFG");
  wait_until(t.m, 0.2);
  run_command(t.m, "true");
  EXPECT_TRUE(t.m.speaker_queue.empty());
  ASSERT_EQ(t.host.sound().size(), 1u) << "only the note that was sounding";
  EXPECT_DOUBLE_EQ(t.host.sound()[0].length, 0.2);
}

TEST_F(Command, RefusedCommands) {
  // 124 characters are taken, 125 are not.
  EXPECT_EQ(failure_of(": " + std::string(122, 'x')), "");
  EXPECT_EQ(failure_of(": " + std::string(123, 'x')), kIllegalFunctionCall);
  ::setenv("COMSPEC", (scratch_.path / "no-such-interpreter").c_str(), 1);
  EXPECT_EQ(failure_of("gof.exe"), kIllegalFunctionCall);
  std::ofstream(scratch_.path / "not-runnable") << "#!/bin/sh\n";
  ::setenv("COMSPEC", (scratch_.path / "not-runnable").c_str(), 1);
  EXPECT_EQ(failure_of("gof.exe"), kIllegalFunctionCall);
}

// A host that is asked to end the program while the command runs.
struct ClosingHost : HeadlessHost {
  void idle(Machine&) override { throw QuitRequest{}; }
};

TEST_F(Command, EndingTheProgramEndsTheCommand) {
  ClosingHost host;
  Machine m;
  init_machine(m, host, 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(run_command(m, "exec sleep 30"), QuitRequest);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace wumple
