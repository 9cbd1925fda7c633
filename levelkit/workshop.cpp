// The level workshop's session: the slots' level files in a folder of their
// own, read and drawn and solved there by the same code as the level
// makers' commands, and the mending of a file into the game's format.
#include "levelkit/workshop.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "level/level.h"
#include "levelkit/board_file.h"
#include "levelkit/campaign.h"
#include "levelkit/level_tools.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "shell/game.h"

namespace wumple {

namespace {

// The place of slot `level`'s file among campaign_files().
std::size_t file_place(int level) {
  // The range check runs before the name is made. campaign_files() builds its list from these same
  // slots, so for a valid slot the search finds its name and the result is a valid index into
  // texts_.
  if (level < 0 || level >= kLevelSlots) throw std::out_of_range("no level slot " + std::to_string(level));
  const std::vector<std::string> files = campaign_files();
  const std::string name = level_file_name(static_cast<float>(level));
  return static_cast<std::size_t>(std::find(files.begin(), files.end(), name) - files.begin());
}

// An unreadable file gives nullopt while an empty one gives an empty string, so callers can tell
// them apart. Binary mode keeps the line ends as they are stored.
std::optional<std::string> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The flush pushes buffered bytes out before the answer is given, so a write that fails late
  // still counts as a failure.
  return static_cast<bool>(out << bytes) && static_cast<bool>(out.flush());
}

}  // namespace

// A name's position here is also its index in texts_, so the order has to stay the same from call
// to call.
std::vector<std::string> campaign_files() {
  std::vector<std::string> files;
  for (int level = 0; level < kLevelSlots; ++level) {
    const std::string name = level_file_name(static_cast<float>(level));
    if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
  }
  return files;
}

std::string mend_level_text(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kCarriageReturn) {
      lines += kLineEnd;
      // The line feed of a CR LF pair is skipped, or the pair would end two lines. In "a", CR, LF,
      // LF, "b" the pair gives one line end and the second LF another.
      if (i + 1 < text.size() && text[i + 1] == kLineFeed) ++i;
    } else if (c == kLineFeed) {
      lines += kLineEnd;
    } else {
      lines += c;
    }
  }
  return read_level_text(lines).board().level_text();
}

bool item_keeps_its_line(const std::string& item) {
  if (item == kEndMarker) return false;
  const std::string line = item + std::string(kLineEnd);
  const LevelRead read = read_level_text(line);
  // Both tests are needed: text that splits gives a count other than one, and text the reader
  // alters gives one item that no longer matches.
  return read.items.size() == 1 && read.items[0].text == item;
}

Workshop::Workshop(std::string folder) : folder_(std::move(folder)), texts_(campaign_files().size()) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // Each file is emptied on disk too, so that leftovers in the folder can't differ from the empty
  // texts_.
  for (const std::string& name : campaign_files()) write_bytes(std::filesystem::path(folder_) / name, "");
}

bool Workshop::open_campaign(const std::string& dir) {
  const std::vector<std::string> files = campaign_files();
  std::vector<std::string> texts;
  for (const std::string& name : files) {
    std::optional<std::string> bytes = read_bytes(std::filesystem::path(dir) / name);
    // Nothing is stored until every file has been read, so leaving here keeps both texts_ and the
    // folder as they were.
    if (!bytes) return false;
    texts.push_back(std::move(*bytes));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    texts_[i] = std::move(texts[i]);
    write_bytes(std::filesystem::path(folder_) / files[i], texts_[i]);
  }
  return true;
}

void Workshop::open(int level, std::string text) {
  // A bad level throws here, before the text is stored or written.
  const std::size_t place = file_place(level);
  texts_[place] = std::move(text);
  write_bytes(std::filesystem::path(folder_) / campaign_files()[place], texts_[place]);
}

const std::string& Workshop::text(int level) const { return texts_[file_place(level)]; }

SlotCheck Workshop::check(int level) const {
  const std::string name = level_file_name(static_cast<float>(level));
  SlotCheck out;
  CheckReport report;
  {
    // The file is named without a folder, so the workshop's folder has to be the current one while
    // the check reads it.
    InDirectory here(folder_);
    report = check_level_file(name);
  }
  out.report = format_check_report(report, name);
  out.ok = report.ok();
  for (const CheckProblem& p : report.problems) out.findings.push_back({p.line, p.item, p.text});
  return out;
}

std::string Workshop::picture(int level, Machine& m, HeadlessHost& host) const {
  InDirectory here(folder_);
  GameState g;
  return draw_first_frame(m, g, host, level, false);
}

GameState Workshop::state_before(int level) const {
  InDirectory here(folder_);
  return state_before_level(level);
}

GameState state_before_level(int level) {
  HeadlessHost host;
  Machine m;
  init_machine(m, host, kNoon);
  GameState g;
  // As the menu's "1" leaves it, then the boards before, for the checker
  // phase and the tile colour they leave.
  g.game_mode = 1;
  select_screen(m, ScreenMode::play);
  try {
    // One GameState runs through all the set-ups, so each board starts from what the last one
    // left. Level 3 builds 0, 1 and 2; level 0 builds none.
    for (int before = 0; before < level; ++before) {
      g.level_index = static_cast<float>(before);
      set_up_level_without_stars(m, g);
    }
  } catch (const PlatformFailure&) {
    // Files the machine may still hold open are closed before the same exception goes on to the
    // caller.
    close_files(m);
    throw;
  }
  g.level_index = static_cast<float>(level);
  return g;
}

std::string play_up_to_level(int level, Machine& m, Host& host, GameState& g) {
  CampaignPlayer player(Pace::person);
  // The whole run happens on the player's own machine and state; the caller's are written only
  // after the last level has been played.
  for (int before = 0; before < level; ++before) {
    const std::string which = std::string(level_file_name(static_cast<float>(before))) + " (level " + std::to_string(before) + ")";
    try {
      player.set_up();
    } catch (const PlatformFailure& e) {
      return which + ": " + e.what();
    }
    // The order matters: the route is searched from what set_up left, and playing it is what
    // brings the player to the next level, as the loop passes it no level number.
    const Route r = player.solve();
    if (!r.found) return which + ", which comes before, has no way";
    if (!player.play(r)) return which + ": its route does not replay";
  }
  copy_machine(m, player.machine(), host);
  g = player.state();
  return "";
}

bool Workshop::save_campaign(const std::string& dir) const {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::vector<std::string> files = campaign_files();
  // The bytes come from texts_, not from the session's folder. Files written before a failure stay
  // in place.
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!write_bytes(std::filesystem::path(dir) / files[i], texts_[i])) return false;
  return true;
}

std::string workshop_solve_command(int level, Pace pace) {
  // Level 3 at free pace gives "wumple-level solve --level 3 --dir wumple-campaign --free".
  return "wumple-level solve --level " + std::to_string(level) + " --dir " + kWorkshopFolderName +
         (pace == Pace::free ? " --free" : "");
}

// Only the folder's path is copied, so the workshop object need not outlive this one, but its
// folder must still be there at each step.
CampaignSolve::CampaignSolve(const Workshop& workshop, int last_level, Pace pace)
    : folder_(workshop.folder()), last_(last_level), pace_(pace), player_(pace) {
  run_.pace = pace;
}

bool CampaignSolve::step() {
  if (over_) return false;
  InDirectory here(folder_);
  const int level = next_;
  // The player already stands at this level, so naming it as the last one makes the call cover a
  // single level. Its state then tells which comes next.
  CampaignRun one = solve_campaign(player_, level);
  next_ = static_cast<int>(player_.state().level_index);
  // The levels are moved over before the failure test, so run_ also keeps whatever a failed step
  // reported.
  for (LevelRun& lr : one.levels) run_.levels.push_back(std::move(lr));
  if (!one.complete) {
    run_.failure = one.failure;
    over_ = true;
  } else {
    run_.calls_after = one.calls_after;
    // Solving the last level ends the run, so that step returns false as a failure does;
    // run().complete tells the two apart.
    run_.complete = level >= last_;
    over_ = run_.complete;
  }
  return !over_;
}

std::string CampaignSolve::output() const {
  // Until the last level is solved this answers "no way", even between successful steps, so it is
  // meaningful only once step() has returned false.
  return run_.complete ? campaign_script(run_, workshop_solve_command(last_, pace_)) : "no way";
}

}  // namespace wumple
