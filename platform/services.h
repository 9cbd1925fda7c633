// Sound, keyboard, clock, random numbers, the one open text file and the
// command interpreter: the services the game calls besides the screen.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"

namespace wumple {

// Music strings: notes A-G with optional lengths, O, L, "<", ">", MB, MF;
// blanks skipped, either case. A bad string: "Illegal function call".
void play_music(Machine& m, std::string_view music);

// At once: "" if no key; one character; an extended key gives character 0
// and its scan code. Paced: returns no sooner than 1/30 s after the last.
std::string poll_key(Machine& m);
// Until a key press (shift too) or `seconds` (0: no limit); the key stays
// in the buffer.
void wait_key(Machine& m, double seconds);

// Time of day in seconds since midnight, to the hundredth.
float seconds_since_midnight(Machine& m);
// A number in [0, 1); the same sequence every run until reseed.
float random_fraction(Machine& m);
void reseed(Machine& m, float seed);
float floor(float value);

// The bytes that shape the items of a text file: every line ends with a
// carriage return and a line feed; read_item skips blanks before an item
// and line feeds wherever they stand, ends an item at a carriage return or
// a comma, and reads one that begins with a double quote up to the next.
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
inline constexpr char kComma = ',';
inline constexpr char kQuote = '"';
inline constexpr char kBlank = ' ';
inline constexpr std::string_view kLineEnd = "\r\n";

void open_for_reading(Machine& m, const std::string& name);
void open_for_writing(Machine& m, const std::string& name);
// The next item of the open file.
std::string read_item(Machine& m);
// The text, then CR LF.
void write_line(Machine& m, std::string_view text);
void close_files(Machine& m);
void delete_file(Machine& m, const std::string& name);
// Whether a file of that name is in the current directory (looked up as the
// file services look names up).
bool file_exists(const std::string& name);

// Runs the line through the command interpreter and waits for its end;
// what it prints is shown on the current screen.
void run_command(Machine& m, std::string_view line);

// Silence the speaker and empty its queue.
void silence_speaker(Machine& m);

}  // namespace wumple

namespace wumple {
// The random generator's power-on state (init_machine calls it).
void reset_random(Machine& m);
}  // namespace wumple
