// Reading and writing scripts, checking recordings, and running steps.
#include "host/common/runs/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/host.h"
#include "platform/key_names.h"

namespace wumple {

namespace {

// The words of a recording's first line: "recording FORMAT clock TIME
// speed PERCENT" (a recording from before the speed was written ends
// after its time).
constexpr std::string_view kRecordingWord = "recording";
constexpr std::string_view kClockWord = "clock";
constexpr std::string_view kSpeedWord = "speed";
constexpr std::string_view kSumWord = "sum";

// Carriage return counts as blank here, so a script saved with CR LF line ends reads the same as
// one with bare newlines. Text of blanks alone gives "".
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string too_large() {
  return "larger than " + std::to_string(kMaxRecordingBytes >> 20) +
         " MiB, more than a recording of the longest run holds";
}

std::string at_line(int line) { return "line " + std::to_string(line) + ": "; }

// strtod must use up the whole word, and an empty word is tested apart because strtod stops at its
// end at once, as if all were read. Writing the test as !(v >= 0) refuses NaN along with
// negatives. The 1e9 limit refuses infinity, and it stands before the cast, which keeps the cast
// to long long in range. An exponent is accepted: "1e3" is the count 1000.
double number(const std::string& word, int line, bool whole) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0' || !(v >= 0) || v > 1e9 || (whole && v != static_cast<long long>(v)))
    throw ScriptError(at_line(line) + "not a " + (whole ? "count" : "number of seconds") + ": '" + word + "'");
  return v;
}

// "code N" and "scan N": any key string by its character code or its
// extended key's scan code.
bool coded_key(const std::string& arg, std::string& chars) {
  const size_t space = arg.find(' ');
  if (space == std::string::npos) return false;
  const std::string form = arg.substr(0, space);
  const std::string digits = trim(arg.substr(space + 1));
  int code = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  // from_chars may stop early, so the end is compared too: "code 13x" is refused, not read as 13.
  // The range is one byte, 0 to 255.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || code < 0 || code > 255)
    return false;
  if (form == "code") {
    chars = std::string(1, static_cast<char>(code));
    return true;
  }
  if (form == "scan") {
    // The braces matter: they make a string of two characters, so "scan 72" becomes character 0
    // followed by character 72. With parentheses the same values would mean a count of 0 and a
    // fill character, an empty string.
    chars = std::string{'\0', static_cast<char>(code)};
    return true;
  }
  return false;
}

std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // One byte's worth of the bitwise CRC, lowest bit first. For i = 128 seven shifts bring c down
    // to 1, and the eighth finds the low bit set and leaves 0xEDB88320 as table[128].
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

// A recording's first line: its format, then its start clock and the
// speed it was played at. Another format is refused before anything else
// is read, as its lines may mean something else.
double read_recording_header(const std::string& body, int& speed) {
  std::istringstream words(body);
  std::string recording, format, clock, time, more;
  words >> recording >> format >> clock >> time;
  int number = -1;
  const auto [end, error] = std::from_chars(format.data(), format.data() + format.size(), number);
  if (format.empty() || error != std::errc() || end != format.data() + format.size())
    throw ScriptError("line 1: a recording's first line, cut short or damaged: '" + body + "'");
  if (number != kRecordingFormat)
    throw ScriptError("a recording of format " + format + ", made by another version of the game (this one reads format " +
                      std::to_string(kRecordingFormat) + ")");
  double start = 0;
  bool good = clock == kClockWord && parse_time_of_day(time, start);
  // Kept when the line ends after its time. Otherwise the whole tail must fit: "speed" and a whole
  // number from 50 to 100, with nothing after it. If the number is missing, percent stays empty,
  // from_chars fails and the line is refused.
  speed = 100;
  if (good && (words >> more)) {
    std::string percent, after;
    const bool read = static_cast<bool>(words >> percent);
    const auto [at, failed] = std::from_chars(percent.data(), percent.data() + percent.size(), speed);
    good = more == kSpeedWord && read && failed == std::errc() && at == percent.data() + percent.size() &&
           speed >= 50 && speed <= 100 && !(words >> after);
  }
  if (!good) throw ScriptError("line 1: a recording's first line, cut short or damaged: '" + body + "'");
  return start;
}

}  // namespace

// Inverting on the way in and again on the way out lets sums be chained: crc32(b, crc32(a)) equals
// the sum of a and b joined. check_recording relies on this to sum line by line. No bytes give
// back `sum` unchanged.
std::uint32_t crc32(std::string_view bytes, std::uint32_t sum) {
  static const std::array<std::uint32_t, 256> table = make_crc_table();
  std::uint32_t c = ~sum;
  for (char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
  return ~c;
}

bool parse_time_of_day(const std::string& text, double& seconds) {
  int h = 0, m = 0, s = 0, hundredths = 0;
  char tail = 0;
  // The last %c is there to be missed: a fifth conversion means something follows the hundredths,
  // and n is then neither 3 nor 4. Below zero is tested as well because %2d accepts a sign.
  // "13:45:07.25" gives 46800 + 2700 + 7.25 = 49507.25; on false, `seconds` is left as it was.
  const int n = std::sscanf(text.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &s, &hundredths, &tail);
  if (!(n == 3 || n == 4) || h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0 || hundredths < 0) return false;
  seconds = h * 3600.0 + m * 60.0 + s + hundredths / 100.0;
  return true;
}

std::string format_time_of_day(double seconds) {
  // The small addition makes up for binary rounding: 0.29 * 100 comes out just under 29, and a
  // bare floor would print .28.
  long long hundredths = static_cast<long long>(std::floor(seconds * 100 + 1e-6));
  // Keeps the result a time parse_time_of_day accepts: 86400 seconds, a full day, is written
  // 23:59:59.99 and not 24:00:00.00.
  hundredths = std::clamp(hundredths, 0LL, 24LL * 3600 * 100 - 1);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", hundredths / 360000, hundredths / 6000 % 60,
                hundredths / 100 % 60, hundredths % 100);
  return text;
}

std::string format_seconds(double seconds) {
  // The fewest decimals that read back as the very same number.
  char text[64];
  for (int decimals = 0; decimals <= 17; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
    if (std::strtod(text, nullptr) == seconds) return text;
  }
  // Reached by values that 17 decimals cannot hold, such as 1e-20. The text may then have an
  // exponent, which number() reads back through strtod.
  std::snprintf(text, sizeof text, "%.17g", seconds);
  return text;
}

// The way back from read_script's key step: a name is preferred, and the coded forms are those
// coded_key reads. The casts to unsigned char keep a byte above 127 positive, so 200 is written
// "code 200" and not as a negative number, which coded_key refuses.
std::string key_step_name(std::string_view chars) {
  if (const std::optional<std::string> name = key_name(chars)) return *name;
  if (chars.size() == 1) return "code " + std::to_string(static_cast<unsigned char>(chars[0]));
  if (chars.size() == 2 && chars[0] == '\0') return "scan " + std::to_string(static_cast<unsigned char>(chars[1]));
  throw ScriptError("no script name for a key of " + std::to_string(chars.size()) + " characters");
}

// Each line written here has the verb that read_script turns back into the same kind, so a new
// kind needs a change in both.
std::string step_line(const ScriptStep& step) {
  switch (step.kind) {
    case ScriptStep::key:
      return "key " + key_step_name(step.text);
    case ScriptStep::polls:
      return "polls " + std::to_string(static_cast<long long>(step.amount));
    case ScriptStep::wait:
      return "wait " + format_seconds(step.amount);
    case ScriptStep::shot:
      return "shot " + step.text;
    case ScriptStep::quit:
      return "quit";
    case ScriptStep::clock:
      return "clock " + format_seconds(step.amount);
    case ScriptStep::withdraw:
      return "withdraw " + std::to_string(static_cast<long long>(step.amount));
  }
  return "";
}

std::string recording_header(double start_clock, int speed) {
  return std::string(kRecordingWord) + " " + std::to_string(kRecordingFormat) + " " + std::string(kClockWord) + " " +
         format_time_of_day(start_clock) + " " + std::string(kSpeedWord) + " " + std::to_string(speed);
}

std::string sum_line(std::uint32_t sum) {
  char text[32];
  // The leading zeros are required: check_recording takes a sum of exactly eight digits, so 0x1a2b
  // must be written "sum 00001a2b".
  std::snprintf(text, sizeof text, "%s %08x", std::string(kSumWord).c_str(), sum);
  return text;
}

namespace {

// The lines of a text, each with its line end (the last perhaps without).
std::vector<std::string_view> lines_of(const std::string& text) {
  // The views point into `text`, which must outlive them. Line ends are kept because a recording's
  // sums run over them. "a\nb" gives "a\n" and "b"; an empty text gives no lines, and a final
  // newline adds no empty one.
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t newline = text.find('\n', at);
    const size_t end = newline == std::string::npos ? text.size() : newline + 1;
    lines.emplace_back(text.data() + at, end - at);
    at = end;
  }
  return lines;
}

// Everything from the first '#' is a comment, so no argument can contain that character, a shot's
// file name included.
std::string body_of(std::string_view raw) {
  const std::string line(raw.substr(0, raw.find('\n')));
  return trim(line.substr(0, line.find('#')));
}

// A recording is written a whole part at a time, each part ending with the
// sum of everything before it: a sum that does not match is damage, and
// anything after the last sum is a part cut short. Returns its start clock.
double check_recording(const std::vector<std::string_view>& lines, int& speed) {
  // Needs at least one line, which read_script makes sure of before calling.
  const double start = read_recording_header(body_of(lines[0]), speed);
  std::uint32_t sum = 0;
  size_t last_sum = 0;  // index of the last sum line, 0 for none
  // Starts true so that a recording without a single sum is refused as cut short.
  bool after_sum = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string body = body_of(lines[i]);
    // Every line of a recording ends with its line end: one without is a
    // line cut short.
    if (lines[i].back() != '\n') {
      after_sum = true;
      break;
    }
    if (i > 0 && body.compare(0, kSumWord.size() + 1, std::string(kSumWord) + " ") == 0) {
      const std::string digits = trim(body.substr(kSumWord.size()));
      char* end = nullptr;
      const unsigned long written = std::strtoul(digits.c_str(), &end, 16);
      // The length is checked as well as the value, since strtoul would also accept fewer digits,
      // a sign or a 0x prefix. At this point `sum` covers the lines before this one, not the sum
      // line itself.
      if (digits.size() != 8 || *end != '\0' || written != sum)
        throw ScriptError("the recording is damaged: what comes before line " + std::to_string(i + 1) +
                          " is not what was written there");
      last_sum = i;
      after_sum = false;
    } else if (!trim(std::string(lines[i])).empty()) {
      after_sum = true;
    }
    // Sum lines are summed too, so each sum also vouches for the ones before it. With a header, a
    // key, a sum, another key and a second sum, the second covers all four lines above it.
    sum = crc32(lines[i], sum);
  }
  if (after_sum) {
    throw ScriptError(last_sum == 0 ? "the recording is cut short: it ends before its first sum"
                                    : "the recording is cut short after line " + std::to_string(last_sum + 1));
  }
  return start;
}

}  // namespace

namespace {

// A recording's steps against the bounds of what a run can hold.
void check_recording_bounds(const std::vector<ScriptStep>& steps) {
  double seconds = 0;
  long long polls = 0;
  for (const ScriptStep& s : steps) {
    switch (s.kind) {
      case ScriptStep::shot:
        throw ScriptError(at_line(s.line) + "a recording may not write files ('shot')");
      case ScriptStep::wait:
      case ScriptStep::clock:
      case ScriptStep::polls:
        // Polls are kept as a whole count and turned into time only for the comparison. The total
        // is tested after each step, so the error names the first line to pass the limit. At 1/30
        // s a poll, 43200 seconds of waits leave room for 1296000 polls.
        if (s.kind == ScriptStep::polls) {
          polls += static_cast<long long>(s.amount);
        } else {
          seconds += s.amount;
        }
        if (seconds + static_cast<double>(polls) * kPollInterval > kMaxRecordingSeconds)
          throw ScriptError(at_line(s.line) + "the recording's time passes " +
                            std::to_string(static_cast<int>(kMaxRecordingSeconds / 3600)) +
                            " hours (its waits and clock steps, and its polls at 1/30 s each), longer than any run it "
                            "could have been made of");
        break;
      case ScriptStep::withdraw:
        if (s.amount > kMaxWithdraw)
          throw ScriptError(at_line(s.line) + "withdraw names a key beyond the " + std::to_string(kMaxWithdraw) +
                            "th");
        break;
      case ScriptStep::key:
      case ScriptStep::quit:
        break;
    }
  }
}

// What stopped a file from opening, as a player would put it.
std::string open_problem(int error, PathFrom from) {
  switch (error) {
    case ENOENT:
      return "no such file";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ELOOP:
      // The same error number has two meanings: with O_NOFOLLOW, open also reports ELOOP for a
      // path that ends in a link.
      return from == PathFrom::game ? "a symbolic link, which the game does not follow in its own folders"
                                    : "a loop of symbolic links";
    case ENOTDIR:
      return "a part of the path is not a folder";
    case ENAMETOOLONG:
      return "the name is too long";
    default:
      return std::strerror(error);
  }
}

// Closes the descriptor on each way out of read_script_file, its throws included. It owns the
// descriptor, so a copy would close it twice.
struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

}  // namespace

Script read_script(const std::string& text) {
  Script script;
  const std::vector<std::string_view> lines = lines_of(text);
  if (!lines.empty()) {
    const std::string first = body_of(lines[0]);
    if (first.substr(0, first.find(' ')) == kRecordingWord) {
      if (text.size() > kMaxRecordingBytes) throw ScriptError(too_large());
      script.recording = true;
      // The sums are checked before any step is parsed, so damage is reported as damage and not as
      // some unknown step.
      script.start_clock = check_recording(lines, script.played_speed);
    }
  }
  for (size_t i = script.recording ? 1 : 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i + 1);
    const std::string body = body_of(lines[i]);
    if (body.empty()) continue;
    const size_t space = body.find(' ');
    const std::string verb = body.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : trim(body.substr(space + 1));
    // Already checked above. In a plain script "sum" is not a step and ends in the error below.
    if (script.recording && verb == kSumWord) continue;

    ScriptStep step{ScriptStep::quit, "", 0, line};
    if (verb == "key") {
      step.kind = ScriptStep::key;
      const std::optional<std::string> named = key_named(arg);
      if (named) step.text = *named;
      // coded_key fills step.text as a side effect, and is asked only when the argument is no
      // key's name.
      if (!named && !coded_key(arg, step.text)) throw ScriptError(at_line(line) + "unknown key '" + arg + "'");
    } else if (verb == "polls") {
      step.kind = ScriptStep::polls;
      step.amount = number(arg, line, true);
    } else if (verb == "wait") {
      step.kind = ScriptStep::wait;
      step.amount = number(arg, line, false);
    } else if (verb == "clock") {
      step.kind = ScriptStep::clock;
      step.amount = number(arg, line, false);
    } else if (verb == "withdraw") {
      step.kind = ScriptStep::withdraw;
      step.amount = number(arg, line, true);
      if (step.amount < 1) throw ScriptError(at_line(line) + "withdraw counts keys from 1");
    } else if (verb == "shot") {
      step.kind = ScriptStep::shot;
      if (arg.empty()) throw ScriptError(at_line(line) + "shot needs a file name");
      step.text = arg;
    } else if (verb == "quit" && arg.empty()) {
      step.kind = ScriptStep::quit;
    } else {
      throw ScriptError(at_line(line) + "unknown step '" + body + "'");
    }
    script.steps.push_back(step);
  }
  if (script.recording) check_recording_bounds(script.steps);
  return script;
}

std::vector<ScriptStep> parse_script(const std::string& text) { return read_script(text).steps; }

std::string read_script_file(const std::string& path, PathFrom from) {
  // Not blocking on open, so that a FIFO is refused instead of waited on.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (from == PathFrom::game) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) throw ScriptError(open_problem(errno, from));
  const FdCloser closer{fd};
  // The open descriptor is examined, not the path, so the file checked is the very one read below.
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw ScriptError(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) throw ScriptError("a folder, not a file");
  if (!S_ISREG(st.st_mode)) throw ScriptError("not a plain file (a device, a FIFO or a socket)");
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal came before any data was read; the read is simply tried again.
      if (errno == EINTR) continue;
      throw ScriptError(std::string("cannot be read: ") + std::strerror(errno));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // A recording is not read past its bound; a plain script is read whole.
    if (text.size() > kMaxRecordingBytes && text.compare(0, kRecordingWord.size(), kRecordingWord) == 0)
      throw ScriptError(too_large());
  }
  if (text.empty()) throw ScriptError("an empty file");
  return text;
}

// The host is held by reference and must outlive the runner.
ScriptRunner::ScriptRunner(ScriptHost& host, std::vector<ScriptStep> steps) : host_(host), steps_(std::move(steps)) {}

void ScriptRunner::start(Machine& m) { run(m); }

void ScriptRunner::keyboard_call(Machine& m) {
  // After "polls 3" the third call brings the count to 0 and runs the next steps. The count is 0
  // during a wait, so calls then change nothing and only wake() goes on.
  if (polls_left_ > 0 && --polls_left_ == 0) run(m);
}

void ScriptRunner::wake(Machine& m) { run(m); }

void ScriptRunner::run(Machine& m) {
  while (next_ < steps_.size()) {
    // next_ moves on before the step is carried out, so a host call that throws, or a return for
    // polls or wait, leaves it at the following step and none is repeated.
    const ScriptStep& step = steps_[next_++];
    host_.step_started(step);
    switch (step.kind) {
      case ScriptStep::key:
        push_key_press(m, step.text);
        break;
      case ScriptStep::polls:
        // Zero must not be stored and returned on: keyboard_call ignores a count of 0, and the
        // script would never go on.
        if (step.amount == 0) break;
        polls_left_ = static_cast<long long>(step.amount);
        return;
      case ScriptStep::wait:
        host_.wake_at(host_.script_now() + step.amount);
        return;
      case ScriptStep::clock:
        host_.advance_clock(step.amount);
        break;
      case ScriptStep::withdraw: {
        const auto n = static_cast<std::uint64_t>(step.amount);
        // Turns a place in the buffer into a running key number: with keys_buffered at 10 and 3
        // keys held, n = 2 gives 10 - 3 + 2 - 1 = 8. A place beyond the held keys is passed over.
        // n must be at least 1, as read_script demands.
        if (n <= m.keys.size()) withdraw_key(m, m.keys_buffered - m.keys.size() + n - 1);
        break;
      }
      case ScriptStep::shot:
        host_.take_shot(m, step);
        break;
      case ScriptStep::quit:
        host_.script_ended(m, &step);
        return;
    }
  }
  // Comes in the same call as the last step, or, when that was a polls or wait, once it is over.
  host_.script_ended(m, nullptr);
}

}  // namespace wumple
