// The settings file: one "name = value" a line, "#" starting a comment (at
// the start of a line or after a blank), blank lines skipped. Read over
// the defaults, line by line; written on the first run with a comment for
// each setting; remembered values rewritten in place.
#include "host/common/settings/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace wumple {

namespace {

// The settings a run remembers when they change.
constexpr const char* kFullscreen = "fullscreen";
// These names must be in lower case: apply_setting and update_settings_text lower the name found
// in the file and compare it with them exactly.
constexpr const char* kWindow = "window";
constexpr const char* kScaling = "scaling";
constexpr const char* kVolume = "volume";
constexpr const char* kMute = "mute";
constexpr const char* kPauseOnFocusLoss = "pause-on-focus-loss";

// The smallest window the game opens: 160 by 120 pixels.
constexpr int kSmallestWidth = 160;
constexpr int kSmallestHeight = 120;
// The upper limit for either side of the window; parse_window_size accepts the value itself and
// refuses anything larger.
constexpr int kLargestWindow = 16384;

// The result is a view into the caller's text, so it is good just as long as that text is. The
// cast to unsigned char matters here and below: isspace is undefined for negative values, which
// bytes above 127 can be where char is signed.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A line without its comment: "#" at the start or after a blank.
std::string_view without_comment(std::string_view line) {
  // A "#" inside a word is kept: "a#b # c" gives "a#b ". The blank before the comment stays in the
  // result, so its length is exactly the position of the "#"; update_settings_text relies on that
  // to find the comment again.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
      return line.substr(0, i);
    }
  }
  return line;
}

// The text's lines, without their line ends (LF or CR LF).
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Text ending in a line end yields no extra empty line: "a\n" gives one line, "a\n\nb" gives
  // three. Empty lines in between are kept because read_settings counts them for its line numbers.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a further line end, `end` is npos and substr takes all that is left.
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// One setting line split at its "=": name and value, trimmed; nothing
// when the line has no "=" or nothing before it.
std::optional<std::pair<std::string_view, std::string_view>> split_setting(std::string_view line) {
  // The first "=" divides the line, so a value may contain more of them. An empty value is passed
  // on ("volume =" gives "volume" and ""), and it is for the setting to refuse it.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view name = trim(line.substr(0, eq));
  if (name.empty()) return std::nullopt;
  return std::pair{name, trim(line.substr(eq + 1))};
}

std::optional<bool> parse_yes_no(std::string_view text) {
  const std::string v = lower(text);
  if (v == "yes" || v == "on" || v == "true") return true;
  if (v == "no" || v == "off" || v == "false") return false;
  return std::nullopt;
}

// The whole text must be the number, without blanks or "+"; empty text and values beyond an int
// give nothing. Callers trim first and check the range after, since a minus sign is read.
std::optional<int> parse_int(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Scaling> parse_scaling(std::string_view text) {
  const std::string v = lower(text);
  if (v == "sharp") return Scaling::sharp;
  if (v == "whole") return Scaling::whole;
  if (v == "smooth") return Scaling::smooth;
  return std::nullopt;
}

// Applies one "name = value"; the problem with it, or empty.
std::string apply_setting(Settings& s, std::string_view name, std::string_view value, int number) {
  const std::string n = lower(name);
  // "key NAME" and "pad NAME": bindings, read by the bindings.
  for (const char* device : {"key", "pad"}) {
    const std::size_t length = std::char_traits<char>::length(device);
    // The device word must be followed by a blank, which keeps "key-repeat-delay" from being taken
    // for a binding of a key. The name arrives trimmed, so something other than blanks follows.
    if (n.size() > length && n.compare(0, length, device) == 0 && std::isspace(static_cast<unsigned char>(n[length]))) {
      if (value.empty()) return "\"" + std::string(name) + "\" needs what it does after the \"=\"";
      // The control's name is cut from `name`, not from the lowered `n`, so it keeps the player's
      // spelling; lowering does not change the length, so the offset fits both. "Key  Left = x"
      // stores "key", "Left" and "x". The line number goes along with the binding, whose meaning
      // is not checked here.
      s.bindings.push_back({number, device, std::string(trim(name.substr(length))), std::string(value)});
      return "";
    }
  }
  // The three yes-or-no settings share one check and one message; the nested choice below picks
  // the field, with pause_on_focus_loss as what remains.
  if (n == kFullscreen || n == kMute || n == kPauseOnFocusLoss) {
    const std::optional<bool> v = parse_yes_no(value);
    if (!v) return n + " must be yes or no, not \"" + std::string(value) + "\"";
    (n == kFullscreen ? s.fullscreen : n == kMute ? s.mute : s.pause_on_focus_loss) = *v;
    return "";
  }
  if (n == kWindow) {
    const std::optional<std::pair<int, int>> size = parse_window_size(value);
    if (!size) {
      return "window must be WIDTHxHEIGHT, at least " + std::to_string(kSmallestWidth) + "x" +
             std::to_string(kSmallestHeight) + ", not \"" + std::string(value) + "\"";
    }
    // Both sides are stored after the whole size has passed, so a bad height cannot leave a new
    // width behind.
    s.window_width = size->first;
    s.window_height = size->second;
    return "";
  }
  if (n == kScaling) {
    const std::optional<Scaling> v = parse_scaling(value);
    if (!v) return "scaling must be sharp, whole or smooth, not \"" + std::string(value) + "\"";
    s.scaling = *v;
    return "";
  }
  if (n == kVolume) {
    const std::optional<int> v = parse_volume(value);
    if (!v) return "volume must be a whole number from 0 to 100, not \"" + std::string(value) + "\"";
    s.volume = *v;
    return "";
  }
  // The test is on the optional, not on its text: an empty string means the assist was applied and
  // is returned as success. Just an empty optional falls through to the unknown name. `n` is
  // passed because the assists expect lower case.
  if (std::optional<std::string> problem = apply_assist_setting(s.assists, n, value)) return *problem;
  return "there is no setting \"" + std::string(name) + "\"";
}

}  // namespace

std::string yes_no(bool value) { return value ? "yes" : "no"; }

// The names are the ones parse_scaling reads. There is no default case, so compilers that check
// switches over an enum can point out a new value; anything unmatched comes out as "sharp".
std::string scaling_name(Scaling s) {
  switch (s) {
    case Scaling::whole:
      return "whole";
    case Scaling::smooth:
      return "smooth";
    case Scaling::sharp:
      break;
  }
  return "sharp";
}

std::optional<std::pair<int, int>> parse_window_size(std::string_view text) {
  text = trim(text);
  // The first "x" divides the text and each side is trimmed, so "1280 x 720" gives 1280 and 720.
  // In "800x600x2" the height would be "600x2", which parse_int refuses.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> w = parse_int(trim(text.substr(0, x)));
  const std::optional<int> h = parse_int(trim(text.substr(x + 1)));
  if (!w || !h) return std::nullopt;
  // The limits themselves are allowed: 160x120 passes, 159x120 does not. This check also turns
  // away negative sizes.
  if (*w < kSmallestWidth || *h < kSmallestHeight || *w > kLargestWindow || *h > kLargestWindow) {
    return std::nullopt;
  }
  return std::pair{*w, *h};
}

// Used for the settings file and for the command line alike. Blanks round the number are dropped,
// but "70%" is refused.
std::optional<int> parse_volume(std::string_view text) {
  const std::optional<int> v = parse_int(trim(text));
  if (!v || *v < 0 || *v > 100) return std::nullopt;
  return v;
}

// Starts from the defaults and applies the lines in order, so the last good line for a setting
// wins. A bad line adds to `problems` and reading goes on; its setting keeps what it had, the
// default or an earlier line's value.
Settings read_settings(std::string_view text, std::vector<SettingsProblem>& problems) {
  Settings s;
  int number = 0;
  for (std::string_view raw : split_lines(text)) {
    // Counted before any line is skipped, so blank and comment lines count too and the number
    // matches what an editor shows.
    ++number;
    const std::string_view line = trim(without_comment(raw));
    if (line.empty()) continue;
    const auto setting = split_setting(line);
    if (!setting) {
      problems.push_back({number, "\"" + std::string(line) + "\" is not \"name = value\""});
      continue;
    }
    std::string problem = apply_setting(s, setting->first, setting->second, number);
    if (!problem.empty()) problems.push_back({number, std::move(problem)});
  }
  return s;
}

// The values come from a default-constructed Settings, so changed defaults show up here by
// themselves. The names come from the constants that apply_setting compares, and the values must
// be in the form its parsers read.
std::string default_settings_text(std::string_view binding_section) {
  const Settings d;
  std::string t;
  t += "# Wumple's settings, read at every start. One setting a line, \"name = value\";\n";
  t += "# \"#\" starts a comment. The game wrote this file on its first run; it\n";
  t += "# changes only the values it remembers (fullscreen, window, volume, mute,\n";
  t += "# speed) and keeps everything else as you left it. A line it cannot read is\n";
  t += "# reported with its number when the game starts, and left out.\n";
  t += "\n";
  t += "# Start fullscreen: yes or no (Alt+Enter or F11 switches while you play).\n";
  t += std::string(kFullscreen) + " = " + yes_no(d.fullscreen) + "\n";
  t += "# The window's size when it is not fullscreen, WIDTHxHEIGHT in pixels;\n";
  t += "# remembered when you change it.\n";
  t += std::string(kWindow) + " = " + std::to_string(d.window_width) + "x" + std::to_string(d.window_height) + "\n";
  t += "# How the picture fills the window: sharp (crisp pixels at any size),\n";
  t += "# whole (whole pixels only, black borders round them) or smooth.\n";
  t += std::string(kScaling) + " = " + scaling_name(d.scaling) + "\n";
  t += "# Sound level from 0 to 100.\n";
  t += std::string(kVolume) + " = " + std::to_string(d.volume) + "\n";
  t += "# The sound off: yes or no.\n";
  t += std::string(kMute) + " = " + yes_no(d.mute) + "\n";
  t += "# Pause when the window loses the keyboard: yes or no.\n";
  t += std::string(kPauseOnFocusLoss) + " = " + yes_no(d.pause_on_focus_loss) + "\n";
  t += "\n";
  t += assist_settings_text(d.assists);
  // The bindings' part is supplied ready-made by the caller; when it is empty, the blank line
  // before it is left out as well.
  if (!binding_section.empty()) {
    t += "\n";
    t += binding_section;
  }
  return t;
}

// The result is in the shape update_settings_text takes: lower-case names, and values written as
// they would stand in the file.
std::vector<std::pair<std::string, std::string>> remembered_values(const Settings& s) {
  return {
      {kFullscreen, yes_no(s.fullscreen)},
      {kWindow, std::to_string(s.window_width) + "x" + std::to_string(s.window_height)},
      {kVolume, std::to_string(s.volume)},
      {kMute, yes_no(s.mute)},
  };
}

// Works on the text alone and returns the new text. Lines that set none of `values` keep their
// wording, comments and order, including lines the reader would report as problems.
std::string update_settings_text(std::string_view text,
                                 const std::vector<std::pair<std::string, std::string>>& values) {
  // Each line with its own line end, as the player's editor wrote it; a
  // line added takes the file's first line end (LF in a file without one).
  struct Line {
    std::string body;
    std::string end;
  };
  std::vector<Line> lines;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t newline = rest.find('\n');
    std::string_view body = rest.substr(0, newline);
    // A last line without a line end is remembered as such, so the text does not gain one unless a
    // line has to be added after it.
    std::string end = newline == std::string_view::npos ? "" : "\n";
    if (!end.empty() && !body.empty() && body.back() == '\r') {
      body.remove_suffix(1);
      end = "\r\n";
    }
    lines.push_back({std::string(body), end});
    // At the last line the whole rest is removed, which ends the loop; npos + 1 would wrap to 0
    // and remove nothing.
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
  }
  const std::string new_end = !lines.empty() && !lines.front().end.empty() ? lines.front().end : "\n";
  for (const auto& [name, value] : values) {
    // The last line setting `name` is the one that counts.
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto setting = split_setting(trim(without_comment(lines[i].body)));
      // There is no break here, so `at` ends on the last match, the one that takes effect in
      // read_settings. Of "volume = 20" and a later "volume = 50", the second is changed. A
      // commented-out setting is not matched, since its comment is removed first.
      if (setting && lower(setting->first) == name) at = i;
    }
    if (!at) {
      // An unfinished last line must be closed first, or the new setting would be joined to it:
      // "mute = no" would become "mute = novolume = 40".
      if (!lines.empty() && lines.back().end.empty()) lines.back().end = new_end;
      lines.push_back({name + " = " + value, new_end});
      continue;
    }
    std::string& line = lines[*at].body;
    // The line was matched with its comment removed, so its first "=" is sure to exist and to
    // stand before any comment.
    const std::size_t eq = line.find('=');
    const std::size_t comment = without_comment(line).size();
    std::string rest = line.substr(comment);
    // Everything before the "=" stays as written, indentation and capitals included, and the
    // comment is put back after one blank. With the value 40, "Volume = 70   # loud" becomes
    // "Volume = 40 # loud".
    line = line.substr(0, eq) + "= " + value + (rest.empty() ? "" : " " + rest);
  }
  std::string out;
  for (const Line& l : lines) out += l.body + l.end;
  return out;
}

std::string settings_path(const char* xdg_config_home, const char* home) {
  // The XDG rules: a relative XDG_CONFIG_HOME is to be ignored.
  if (xdg_config_home && xdg_config_home[0] == '/') return std::string(xdg_config_home) + "/wumple/settings.conf";
  if (home && *home) return std::string(home) + "/.config/wumple/settings.conf";
  // With neither folder to go by there is no path, and the empty string tells the caller so.
  return "";
}

}  // namespace wumple
