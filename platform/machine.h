// The whole state of the machine the game runs on, in one plain record:
// both screens, the text cursor, the current point and colour, the music
// settings and speaker queue, the keyboard buffer, the clock, the random
// generator and the one open text file. A test or tool makes a fresh
// Machine on a host, runs the game on it, and inspects it; a copy that is
// to run on its own is made with copy_machine: the compiler refuses a plain
// copy or assignment, which would share the open file and the host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/palette.h"

namespace wumple {

class Host;

// Which of the two screens; the text screen is 640x350 in 16 colours with
// 80x25 cells of 8x14, the play screen 320x200 in 256 colours with 40x25
// cells of 8x8.
enum class ScreenMode { text, play };

// One screen: its size, its text grid and its pixels as palette indices.
struct Screen {
  ScreenMode mode;
  int width, height;
  int cols, rows;
  int cell_height;             // cells are 8 pixels wide
  int colours;                 // 16 or 256
  const Rgb* palette;          // `colours` entries
  const std::uint8_t* glyphs;  // 256 glyphs of cell_height rows, one byte a row
  std::vector<std::uint8_t> pixels;
};

// Seconds in a day, and noon: the time of day a machine starts at unless
// told otherwise (the headless host's default clock, the tools' and tests'
// machines).
inline constexpr double kSecondsPerDay = 24 * 3600.0;
inline constexpr double kNoon = 12 * 3600.0;

// One entry of the speaker: a note's sound (frequency > 0) or its silence,
// from `start` for `length` seconds. The machine's queue, the hosts, the
// sound log and the synthesiser all speak in these.
struct SpeakerEntry {
  double start;
  double length;
  int frequency;  // 0 for a silence
  double end() const { return start + length; }
  // The speaker stops at `at`: what sounds then is cut short.
  void cut_at(double at) {
    if (at - start < length) length = at - start;
  }
};

// The one open text file.
enum class FileMode { closed, reading, writing };

// Which keyboard call the game is making when it tells its host: a paced
// poll (it takes a key, if there is one, once the host returns) or a wait
// for a press (the key pressed stays in the buffer).
enum class KeyboardCall { none, poll, wait_key };

// Closes the machine's open file when its handle lets go of it.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

struct Machine;
// Named here so that Machine can let it copy its state; described below.
void copy_machine(Machine& copy, const Machine& m, Host& host);

// Everything of the machine but its open file handle: what a copy takes
// over as it stands. Only a Machine copies it (copy_machine does so).
struct MachineState {
  Host* host = nullptr;

  Screen text_screen;
  Screen play_screen;
  ScreenMode shown = ScreenMode::text;
  // Bumped on every change to the shown screen's pixels, so a host can
  // present only when something changed.
  std::uint64_t screen_version = 0;

  // Text cursor, row and column counted from 1; column cols+1 means the next
  // character wraps first.
  int cursor_row = 1, cursor_col = 1;
  int text_colour = 15;

  // The current point and colour that move strings draw from.
  long long point_x = 0, point_y = 0;
  int current_colour = 15;

  // Music settings, kept for the whole run.
  int octave = 4;
  int default_length = 4;
  bool background = false;
  // Entries queued or sounding, oldest first, and the moment the speaker is
  // next free.
  std::deque<SpeakerEntry> speaker_queue;
  double speaker_free_at = 0;

  // Keyboard buffer: each entry is what poll_key returns for one key.
  std::deque<std::string> keys;
  // Counts every key press, shift alone included; wait_key watches it.
  std::uint64_t presses = 0;
  // Keys that have entered the buffer since the start: the key at position
  // n of that stream is still in the buffer while
  // keys_buffered - keys.size() <= n < keys_buffered.
  std::uint64_t keys_buffered = 0;
  // When the previous poll_key returned, in machine seconds.
  double last_poll = -1;
  // The keyboard call the host is told of now (or was told of last).
  KeyboardCall keyboard_call = KeyboardCall::none;

  // Drawing done but not yet paid for in time.
  double drawing_debt = 0;

  // The time of day, in seconds since midnight, when the machine started.
  double time_of_day_at_start = kNoon;

  std::uint64_t random_state = 0;

  FileMode file_mode = FileMode::closed;
  // The open file's full name on disk, so that a copy of the machine can
  // open it again; empty when the file was opened some other way (the
  // level makers' kit reads a level file's text from memory).
  std::string file_name;

  // Something for a host to watch: how many times a file has been opened
  // for reading, and the name asked for the last time.
  std::uint64_t reading_opens = 0;
  std::string last_opened_for_reading;

 protected:
  MachineState() = default;
  MachineState(const MachineState&) = default;
  MachineState& operator=(const MachineState&) = default;
  MachineState(MachineState&&) = default;
  MachineState& operator=(MachineState&&) = default;
  ~MachineState() = default;
};

struct Machine : MachineState {
  Machine() = default;
  Machine(Machine&&) = default;
  Machine& operator=(Machine&&) = default;
  // Copies are made with copy_machine, which opens the file again.
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The one open file (see file_mode), owned: closed with the machine, by
  // close_files, or by opening another; never shared by two machines.
  OpenFile file;

 private:
  friend void copy_machine(Machine& copy, const Machine& m, Host& host);
  void take_state_of(const Machine& m) { MachineState::operator=(m); }
};

// A machine moves (its file goes with it) but does not copy.
static_assert(!std::is_copy_constructible_v<Machine> && !std::is_copy_assignable_v<Machine>);
static_assert(!std::is_copy_constructible_v<MachineState> && !std::is_copy_assignable_v<MachineState>);
static_assert(std::is_move_constructible_v<Machine> && std::is_move_assignable_v<Machine>);

// A platform operation failed: the program ends with this message. `file`
// names the file (or command) it was about, when there was one, for a host
// that explains the failure beside the machine's own message.
struct PlatformFailure : std::runtime_error {
  explicit PlatformFailure(const char* message, std::string about = "")
      : std::runtime_error(message), file(std::move(about)) {}
  std::string file;
};

// The player (or a script) asked to end the program: closed window, end of
// a headless script. Unwinds the game from any blocking call; exit 0.
struct QuitRequest {
  int status = 0;
};

// The one failure messages of the machine.
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInputPastEnd = "Input past end of file";
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kPermissionDenied = "Permission denied";

// A fresh machine on a host: text screen shown and clear, music settings,
// random sequence and clock as at power-on.
void init_machine(Machine& m, Host& host, double time_of_day_at_start);

// Makes `copy` a copy of the running machine `m` that runs on its own
// beside it, on `host`: the same screens, cursor, music settings, speaker
// queue, keys, clock and random sequence, but no shared open file. What
// `copy` held before goes (its own open file closed; its screens' storage
// is used again). A file open for reading by name is opened again for the
// copy at the same place, so that the two read on independently; a file
// open for writing, or one opened without a name, is closed in the copy
// (two writers of one file would spoil it), where reading and writing then
// fail as with no file open, as they also do when the file can no longer
// be opened. The machine's times are its host's seconds: the copy's host
// should stand at the original's time (the headless host jumps to whatever
// time a wait asks for). Save states, resuming and the solver's search all
// start from such copies.
void copy_machine(Machine& copy, const Machine& m, Host& host);

// The screen that drawing and printing go to (the shown one).
Screen& current_screen(Machine& m);

// Machine time, in seconds since the machine started (the host's clock).
double machine_now(Machine& m);

// Time model: drawing costs time. Every drawing call adds this much.
inline constexpr double kDrawCost = 1.0 / 18000.0;
// Drawing debt is paid (and the screen presented) once a display frame's
// worth has added up.
inline constexpr double kDisplayFrame = 1.0 / 60.0;
// poll_key returns no sooner than this after the previous one returned.
inline constexpr double kPollInterval = 1.0 / 30.0;

// Charge one drawing call; pays the debt when a display frame's worth is due.
void charge_drawing(Machine& m);
// Wait until machine time t (paying any drawing debt first); when
// wake_on_key, a key press ends the wait early.
void wait_until(Machine& m, double t, bool wake_on_key = false);

// Print a failure message on a new line of the current screen and on
// stderr (what the program does before it exits 1).
void report_failure(Machine& m, const std::string& message);

}  // namespace wumple
