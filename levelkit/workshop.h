// The level workshop's session, for the workshop page: the level files of
// the catalogue's sixteen level slots as a level maker edits them, kept in a
// folder of their own where the game's code reads them. For a slot it gives
// the check of its file with each finding at its tile, the first frame of
// play as `wumple-level render` draws it and the shortest way as
// `wumple-level solve` prints it, the earlier slots' boards taken into
// account exactly as those tools take them; and it mends a file into the
// game's format and saves the whole campaign as a folder the game plays.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/headless_host.h"
#include "level/game_state.h"
#include "levelkit/campaign.h"
#include "levelkit/solver.h"
#include "platform/machine.h"

namespace wumple {

// The catalogue's level slots: level indices 0 to 15.
inline constexpr int kLevelSlots = 16;

// The folder a workshop's campaign is saved as, and the name its solve
// scripts give for it.
inline constexpr const char* kWorkshopFolderName = "wumple-campaign";

// The catalogue's level files, each once, in the order of the first slot
// that reads it (levels 13 and 14 read one file, as do 8 and 15).
std::vector<std::string> campaign_files();

// The text of a level file in the game's format for the board the game
// reads from `text` when every line is ended as meant: line feeds and
// carriage returns alone become CR LF first, then the items are read by the
// game's reader and written one a line, the end marker last (added when
// missing; anything after it dropped).
std::string mend_level_text(std::string_view text);

// Whether `item`, written on a line of its own, is read back by the game as
// that very item, and is not the end marker: the items a board can hold
// besides the tile codes.
bool item_keeps_its_line(const std::string& item);

// One finding of the check, with the tile it is about: the index of the item
// in the board walk (the end marker's included), or, for a file without an
// end marker, the place where the end marker's tile would go.
struct Finding {
  int line;          // as the check prints it; 0 for the file as a whole
  long long tile;
  std::string text;
};

struct SlotCheck {
  // Exactly what `wumple-level check NAME` prints in the campaign's folder.
  std::string report;
  std::vector<Finding> findings;
  bool ok = false;
};

class Workshop {
 public:
  // Keeps its files in `folder` (made when missing). Every slot starts with
  // an empty file.
  explicit Workshop(std::string folder);

  const std::string& folder() const { return folder_; }

  // Every slot's file from the campaign's own in `dir`; false (and nothing
  // changed) when one of them cannot be read.
  bool open_campaign(const std::string& dir);
  // The text of the level file that slot `level` reads: the slots that read
  // one file share it.
  void open(int level, std::string text);
  const std::string& text(int level) const;

  // The check of slot `level`'s file.
  SlotCheck check(int level) const;

  // The first frame of play of slot `level` on `m` (a fresh machine on
  // `host`), without the stars: the boards of the slots before it built
  // first, as `wumple-level render --level N` builds them. Returns the
  // error it met, or "".
  std::string picture(int level, Machine& m, HeadlessHost& host) const;

  // state_before_level on the session's files.
  GameState state_before(int level) const;

  // Writes every file into `dir` (made when missing); false when one cannot
  // be written.
  bool save_campaign(const std::string& dir) const;

 private:
  std::string folder_;
  std::vector<std::string> texts_;  // one a file of campaign_files()
};

// The game's state as the boards of the levels before `level` leave it,
// built from the level files of the current directory as `wumple-level
// render` builds them (on a machine of its own, without stars): ready for
// the set-up of `level` in a campaign (level index `level`, game mode 1),
// as the menu's "1" would have left it there. An earlier board the game
// cannot read throws its PlatformFailure.
GameState state_before_level(int level);

// The campaign from the title up to `level` as a player meets it: the
// levels before played by their shortest person-paced routes, from the
// level files of the current directory. On success `m` (with `host`) and
// `g` are as that run leaves them, ready for the set-up of `level`, and
// the answer is empty; otherwise it says which level stops the run, and
// `m` and `g` are left alone.
std::string play_up_to_level(int level, Machine& m, Host& host, GameState& g);

// The command line a solve script of the workshop names as its maker: what
// `wumple-level` prints the same script for, run beside the saved campaign.
std::string workshop_solve_command(int level, Pace pace);

// `wumple-level solve --level N` on a workshop's folder, one level at a
// time, so that a caller can tell how far it has got between levels.
class CampaignSolve {
 public:
  CampaignSolve(const Workshop& workshop, int last_level, Pace pace);

  // Solves and plays the next level; false once the run is over (every
  // level solved, or one without a way).
  bool step();
  // The level the next step solves.
  int next_level() const { return next_; }
  const CampaignRun& run() const { return run_; }
  // What `wumple-level solve` prints on its standard output: the script,
  // or "no way".
  std::string output() const;

 private:
  std::string folder_;
  int last_;
  Pace pace_;
  CampaignPlayer player_;
  CampaignRun run_;
  bool over_ = false;
  int next_ = 0;
};

}  // namespace wumple
