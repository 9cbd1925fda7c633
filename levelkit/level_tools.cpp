// The level makers' check and render: a level file read item by item by
// the game's own reader (through the board file) and looked at byte by
// byte, and a level's board drawn as the first frame of play shows it,
// without the stars.
#include "levelkit/level_tools.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "level/level.h"
#include "levelkit/board_file.h"
#include "levelkit/campaign.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "shell/game.h"
#include "play/play.h"

namespace wumple {

namespace {

// An item as the report shows it: quoted, control bytes escaped, long ones
// cut short.
std::string shown_item(const std::string& item) {
  constexpr std::size_t kLongest = 24;
  std::string out = "'";
  for (std::size_t i = 0; i < item.size() && i < kLongest; ++i) {
    const unsigned char c = static_cast<unsigned char>(item[i]);
    if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (item.size() > kLongest) out += "...";
  return out + "'";
}

// Line numbers as an editor shows them: a line ends at a line feed, or at
// a carriage return that no line feed follows.
class LineMap {
 public:
  explicit LineMap(const std::string& bytes) : starts_{0} {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const bool ends = bytes[i] == kLineFeed || (bytes[i] == kCarriageReturn && (i + 1 >= bytes.size() || bytes[i + 1] != kLineFeed));
      if (ends) starts_.push_back(i + 1);
    }
  }
  int line_of(std::size_t offset) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<int>(it - starts_.begin());
  }

 private:
  std::vector<std::size_t> starts_;
};

// "1, 2, 3, 4, 5 and 635 more".
std::string line_list(const std::vector<int>& lines) {
  constexpr std::size_t kShown = 5;
  std::string out;
  for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) {
    if (i > 0) out += i + 1 == lines.size() ? " and " : ", ";
    out += std::to_string(lines[i]);
  }
  if (lines.size() > kShown) out += " and " + std::to_string(lines.size() - kShown) + " more";
  return out;
}

}  // namespace

std::string board_size_text(long long items) {
  const long long rows = (items + kTilesPerRow - 1) / kTilesPerRow;
  std::string out = std::to_string(rows) + (rows == 1 ? " row" : " rows") + " x 32, " + std::to_string(items) +
                    (items == 1 ? " item" : " items");
  if (items % kTilesPerRow != 0) out += " (the last row holds " + std::to_string(items % kTilesPerRow) + ")";
  return out;
}

CheckReport check_level_file(const std::string& path) {
  CheckReport report;
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      report.open_failure = "cannot read " + path;
      return report;
    }
    std::stringstream s;
    s << in.rdbuf();
    bytes = s.str();
  }
  const LineMap lines(bytes);

  // The game's own file lookup decides whether the file is there to read,
  // and its own reader what the items are.
  {
    Machine m;  // only its file is used
    try {
      open_for_reading(m, path);
    } catch (const PlatformFailure& e) {
      report.open_failure = std::string(e.what()) + ": " + path;
      return report;
    }
    close_files(m);
  }
  report.readable = true;
  const LevelRead read = read_level_text(bytes);

  int previous_line = 0;
  std::size_t after_marker = 0;
  for (const ItemRead& item : read.items) {
    const int line = lines.line_of(item.begin);
    ++report.items;
    const long long index = report.items - 1;
    if (line == previous_line)
      report.problems.push_back({line, "a second item on the line (a comma ends an item): " + shown_item(item.text), index});
    previous_line = line;
    if (item.text == kEndMarker) {
      report.end_marker = true;
      after_marker = item.end;
      break;
    }
    if (!terrain_colour(item.text, 1)) {
      report.problems.push_back(
          {line, item.text.empty() ? "an empty item, which is not a tile code" : shown_item(item.text) + " is not a tile code", index});
    }
  }

  if (!report.end_marker) {
    report.problems.push_back(
        {0, "no end marker \"*\": the game reads past the end of the file and stops with \"" + std::string(kInputPastEnd) + "\"",
         report.items});
  } else {
    // The end marker's own line feed belongs to it; anything else after it
    // is never read.
    std::size_t rest = after_marker;
    if (rest > 0 && rest <= bytes.size() && bytes[rest - 1] == kCarriageReturn && rest < bytes.size() && bytes[rest] == kLineFeed) ++rest;
    if (rest < bytes.size()) {
      report.problems.push_back({lines.line_of(rest), std::to_string(bytes.size() - rest) +
                                                          " bytes after the end marker, which the game never reads: " +
                                                          shown_item(bytes.substr(rest)),
                                 report.items - 1});
    }
  }

  std::vector<int> bare;
  std::size_t first_bare = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kLineFeed && (i == 0 || bytes[i - 1] != kCarriageReturn)) {
      if (bare.empty()) first_bare = i;
      bare.push_back(lines.line_of(i));
    }
  }
  if (!bare.empty()) {
    // The item the first lone line feed lies in (or comes after).
    long long lying_in = 0;
    for (std::size_t i = 0; i < read.items.size() && read.items[i].begin <= first_bare; ++i) lying_in = static_cast<long long>(i);
    report.problems.push_back({bare.front(), std::to_string(bare.size()) + " line feed" + (bare.size() > 1 ? "s" : "") +
                                                 " without a carriage return, at the end of line" + (bare.size() > 1 ? "s " : " ") +
                                                 line_list(bare) + " (the game skips a lone line feed: the line it ends runs on into the next)",
                               lying_in});
  }
  std::stable_sort(report.problems.begin(), report.problems.end(),
                   [](const CheckProblem& a, const CheckProblem& b) { return a.line < b.line; });
  return report;
}

std::string format_check_report(const CheckReport& report, const std::string& path) {
  std::ostringstream out;
  if (!report.readable) {
    out << path << ": " << report.open_failure << "\n";
    return out.str();
  }
  for (const CheckProblem& p : report.problems) {
    out << path << ":";
    if (p.line > 0) out << p.line << ":";
    out << " " << p.text << "\n";
  }
  out << path << ": board: " << board_size_text(report.items);
  if (!report.end_marker) out << ", and no end marker";
  out << "\n";
  out << path << ": " << (report.ok() ? "read as meant" : "not read as meant: " + std::to_string(report.problems.size()) + " problem" +
                                                             (report.problems.size() > 1 ? "s" : ""))
      << "\n";
  return out.str();
}

void set_up_level_without_stars(Machine& m, GameState& g) { set_up_level(m, g, false); }

std::string draw_first_frame(Machine& m, GameState& g, HeadlessHost& host, int level, bool as_played) {
  // The level being set up, for a failure's message.
  int setting_up = 0;
  auto which = [&] {
    return std::string(level_file_name(static_cast<float>(setting_up))) + " (level " + std::to_string(setting_up) + ")";
  };
  try {
    if (as_played && level > 0) {
      // The campaign up to this level, played by its routes: the player's
      // machine then holds everything the earlier levels leave behind.
      CampaignPlayer player(Pace::person);
      for (; setting_up < level; ++setting_up) {
        player.set_up();
        const Route r = player.solve();
        if (!r.found) return which() + ", which comes before, has no way";
        if (!player.play(r)) return which() + ": its route does not replay";
      }
      copy_machine(m, player.machine(), host);
      g = player.state();
    } else {
      init_machine(m, host, kNoon);
      g = GameState{};
      // As the menu's "1" leaves it: the play screen, the campaign, level 0.
      g.game_mode = 1;
      select_screen(m, ScreenMode::play);
      // The boards before this one, for the checker phase and tile colour
      // they leave.
      for (; setting_up < level; ++setting_up) {
        g.level_index = static_cast<float>(setting_up);
        set_up_level_without_stars(m, g);
      }
      g.level_index = static_cast<float>(level);
    }
    set_up_level_without_stars(m, g);
    play_frame(m, g);
  } catch (const PlatformFailure& e) {
    close_files(m);
    return which() + ": " + e.what();
  }
  return "";
}

InDirectory::InDirectory(const std::string& dir) {
  char buffer[4096];
  if (!getcwd(buffer, sizeof buffer)) return;
  previous_ = buffer;
  ok = dir.empty() || ::chdir(dir.c_str()) == 0;
}

InDirectory::~InDirectory() {
  if (!previous_.empty()) {
    [[maybe_unused]] const int back = ::chdir(previous_.c_str());
  }
}

}  // namespace wumple
