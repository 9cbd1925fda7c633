// Scripts of steps for the game's keyboard and clock, one step a line: the
// scripts wumple-headless plays and the recordings of real runs, which are
// scripts too. The reader (with the check of a recording's header and
// sums), the writing of single steps, and the runner that carries steps out
// against a host's keyboard calls and clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace wumple {

struct ScriptStep {
  // key, polls, wait, shot and quit as they always were; clock: the clock
  // moves on by `amount` seconds at once; withdraw: key number `amount` of
  // the keyboard buffer (from 1, the next the game would read) is taken
  // back out, as a window takes back a held key's unread repeat.
  enum Kind { key, polls, wait, shot, quit, clock, withdraw } kind;
  std::string text;   // the key's characters, or the shot's file name
  double amount = 0;  // polls count or seconds
  int line = 0;
};

// A script that cannot be read, or a step that cannot be carried out.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The format of recordings this game writes and reads.
inline constexpr int kRecordingFormat = 1;

struct Script {
  std::vector<ScriptStep> steps;
  // Whether it is a recording (its first line says so); a recording gives
  // the time of day its run started at.
  bool recording = false;
  double start_clock = kNoon;
  // The game's speed it was played at, in per cent (its first line says
  // so; 100 for one from before the speed was written). A replay keeps
  // to the machine's time whatever it was.
  int played_speed = 100;
};

// What a recording may hold. A recording is shared between players and
// played by the window and by wumple-headless alike, so it is data: it may
// not write files (no `shot`), and it may not keep a replay busy for longer
// than a real run would.
inline constexpr std::size_t kMaxRecordingBytes = 16u << 20;    // 16 MiB
inline constexpr double kMaxRecordingSeconds = 24 * 3600.0;      // machine time, all told
// A keyboard call costs a replay the game's work of one poll, and the game
// polls at most every kPollInterval: a recording's calls count into its time
// at that pace, so that a day of it is at most this many calls.
inline constexpr long long kMaxRecordingPolls = static_cast<long long>(kMaxRecordingSeconds / kPollInterval + 0.5);
inline constexpr long long kMaxWithdraw = 1000;                  // the key a withdraw names

// Reads a script; throws ScriptError naming the line at fault. A recording
// is read only when it is whole: its format is this game's, and it ends
// with a sum that matches everything before it (and so does every sum on
// the way); and only when it keeps to the bounds above: no larger than
// kMaxRecordingBytes, no `shot` step, its time (waits, clock steps, and its
// polls at kPollInterval each) at most kMaxRecordingSeconds, no withdraw
// beyond kMaxWithdraw. Plain scripts are not bounded.
Script read_script(const std::string& text);

// Whose word a script's path is: the player's own (a command line) or the
// game's (a path the game keeps in its folders, such as a run's note).
enum class PathFrom { player, game };

// The bytes of a script's or recording's file, read before read_script
// sees them. Only a regular file is read: a folder, a device or a FIFO is
// refused, and so is an empty file and a recording larger than
// kMaxRecordingBytes (it is not read past that). A symbolic link is
// followed only when the player gave the path. Throws ScriptError saying
// what is wrong as a player would put it ("no such file", "permission
// denied", "a folder, not a file", "a symbolic link loop", ...), without
// the path, which the caller names.
std::string read_script_file(const std::string& path, PathFrom from);
// The steps alone.
std::vector<ScriptStep> parse_script(const std::string& text);

// "HH:MM:SS.hh" (the hundredths may be left out) to seconds since
// midnight; false when it is not a time of day.
bool parse_time_of_day(const std::string& text, double& seconds);
// Seconds since midnight as "HH:MM:SS.hh", cut to the hundredth.
std::string format_time_of_day(double seconds);

// A number of seconds as a script writes it: the shortest decimal that
// reads back as exactly the same double.
std::string format_seconds(double seconds);
// The script's name for a key string: "p", "esc", "space", "up", "shift"
// (for a press that gives no key), "code N" for any other one-character
// key, "scan N" for any other extended key (character 0, then scan code N).
std::string key_step_name(std::string_view chars);
// One step as a line of a script, without the line end.
std::string step_line(const ScriptStep& step);

// The first line of a recording, and the line of a sum of everything
// written before it (CRC-32).
std::string recording_header(double start_clock, int speed = 100);
std::string sum_line(std::uint32_t sum);
// CRC-32 (as zlib's) of `bytes`, carried on from `sum`.
std::uint32_t crc32(std::string_view bytes, std::uint32_t sum = 0);

// What a runner needs from the host whose game it drives.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // The machine time now.
  virtual double script_now() = 0;
  // Call the runner's wake() once machine time reaches t, from whichever
  // wait of the game gets there first.
  virtual void wake_at(double t) = 0;
  // A `clock` step: machine time moves on by `seconds` at once.
  virtual void advance_clock(double seconds) = 0;
  // A `shot` step.
  virtual void take_shot(Machine& m, const ScriptStep& step) = 0;
  // The script has run out, or reached `quit`: by default the program ends
  // as a closed window ends it.
  virtual void script_ended(Machine&, const ScriptStep* /*quit step, or null at the end*/) { throw QuitRequest{0}; }
  // Told of every step just before it is carried out.
  virtual void step_started(const ScriptStep&) {}
};

// Carries a script out: start() runs the steps before the first polls or
// wait; the rest run from the host's keyboard calls and wakes.
class ScriptRunner {
 public:
  ScriptRunner(ScriptHost& host, std::vector<ScriptStep> steps);
  void start(Machine& m);
  // The host tells of every keyboard call, before the call looks at the
  // keyboard buffer.
  void keyboard_call(Machine& m);
  // The moment asked for by wake_at has come.
  void wake(Machine& m);

 private:
  void run(Machine& m);
  ScriptHost& host_;
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  long long polls_left_ = 0;
};

}  // namespace wumple
