// Music strings and the speaker queue: notes A to G with their lengths,
// octave and length settings, foreground and background play. Every note is
// two speaker entries, its sound and the short silence after it, told to the
// host as they are queued.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/services.h"

namespace wumple {

namespace {

// The pitch of each note letter at octave 6, in Hz; lower octaves halve it.
struct NotePitch {
  char letter;
  double hertz;
};
constexpr NotePitch kTopOctave[] = {
    {'C', 4186},
    {'D', 4699},
    {'E', 5274},
    {'F', 5588},
    {'G', 6272},
    {'A', 7040},
    {'B', 7902},
};

constexpr int kLowestOctave = 0;
constexpr int kHighestOctave = 6;
constexpr int kShortestLength = 64;  // a 64th note
// A whole note lasts two seconds: 120 quarter notes a minute.
constexpr double kWholeNote = 2.0;
// The part of a note that sounds; the rest of it is silence.
constexpr double kSoundingPart = 7.0 / 8.0;
// Room in the speaker queue, in entries (two a note).
constexpr std::size_t kQueueEntries = 38;

[[noreturn]] void bad_music() { throw PlatformFailure(kIllegalFunctionCall); }

// Reads a music string from left to right, blanks skipped, either case.
class MusicReader {
 public:
  explicit MusicReader(std::string_view s) : s_(s) {}

  // The next command letter in upper case, or 0 at the end.
  char next_letter() {
    skip_blanks();
    if (pos_ == s_.size()) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_++])));
  }

  // A number after a command, if digits follow (after any blanks).
  bool number_follows() {
    skip_blanks();
    return pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]));
  }

  // The digits that follow, which must make a number from `low` to `high`.
  int number(int low, int high) {
    if (!number_follows()) bad_music();
    long long value = 0;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      value = std::min<long long>(value * 10 + (s_[pos_] - '0'), 1000000);
      ++pos_;
    }
    if (value < low || value > high) bad_music();
    return static_cast<int>(value);
  }

 private:
  void skip_blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// The note's frequency in Hz at the given octave.
int pitch(char letter, int octave) {
  for (const NotePitch& p : kTopOctave) {
    if (p.letter == letter) {
      return static_cast<int>(std::lround(p.hertz / std::ldexp(1.0, kHighestOctave - octave)));
    }
  }
  bad_music();
}

// Forgets the entries that have already ended.
void drop_ended(Machine& m) {
  const double now = machine_now(m);
  while (!m.speaker_queue.empty() && m.speaker_queue.front().end() <= now) {
    m.speaker_queue.pop_front();
  }
}

// Queues one entry at the moment the speaker is next free and tells the host.
void queue_entry(Machine& m, int frequency, double length) {
  const double start = std::max(machine_now(m), m.speaker_free_at);
  const SpeakerEntry entry{start, length, frequency};
  m.speaker_queue.push_back(entry);
  m.speaker_free_at = entry.end();
  m.host->speaker(entry);
}

// Plays one note of length 1/`length`: waits for room in the queue, queues
// its sound and its silence, and in the foreground waits until it is over.
void play_note(Machine& m, int frequency, int length) {
  drop_ended(m);
  while (m.speaker_queue.size() + 2 > kQueueEntries) {
    wait_until(m, m.speaker_queue.front().end());
    drop_ended(m);
  }
  const double duration = kWholeNote / length;
  queue_entry(m, frequency, duration * kSoundingPart);
  queue_entry(m, 0, duration * (1 - kSoundingPart));
  if (!m.background) wait_until(m, m.speaker_free_at);
}

}  // namespace

void play_music(Machine& m, std::string_view music) {
  MusicReader reader(music);
  while (char c = reader.next_letter()) {
    switch (c) {
      case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
        const int length =
            reader.number_follows() ? reader.number(1, kShortestLength) : m.default_length;
        play_note(m, pitch(c, m.octave), length);
        break;
      }
      case 'O':
        m.octave = reader.number(kLowestOctave, kHighestOctave);
        break;
      case 'L':
        m.default_length = reader.number(1, kShortestLength);
        break;
      case '<':
        m.octave = std::max(m.octave - 1, kLowestOctave);
        break;
      case '>':
        m.octave = std::min(m.octave + 1, kHighestOctave);
        break;
      case 'M':
        switch (reader.next_letter()) {
          case 'B': m.background = true; break;
          case 'F': m.background = false; break;
          default: bad_music();
        }
        break;
      default:
        bad_music();
    }
  }
}

void silence_speaker(Machine& m) {
  const double now = machine_now(m);
  m.host->speaker_silence(now);
  m.speaker_queue.clear();
  m.speaker_free_at = now;
}

}  // namespace wumple
