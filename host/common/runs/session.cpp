// The window's runs: recorded, resumed, saved and replayed.
#include "host/common/runs/session.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host/common/runs/run_file.h"
#include "host/common/runs/sealed_part.h"
#include "platform/services.h"

namespace fs = std::filesystem;

namespace wumple {

namespace {

// The resume note's text (a path), or "" when there is none to read.
std::string read_note(const std::string& path, bool& ok) {
  constexpr std::size_t kLongestNote = 1 << 16;
  std::string text, why;
  ok = read_regular_file(path, text, why, kLongestNote);
  return ok ? text : "";
}

// A note's one line: the path it names.
std::string first_line(std::string text) {
  text.erase(std::min(text.size(), text.find_first_of("\r\n")));
  return text;
}

// What is wrong with the slot file at `path` as a saved moment ("" when
// nothing is, its text then in `text`), said after "Slot N": " cannot be
// used: ..." or " holds no saved moment: ...". The file is there.
std::string slot_fault(const std::string& path, std::string& text) {
  try {
    text = read_script_file(path, PathFrom::game);
  } catch (const ScriptError& e) {
    return " cannot be used: " + path + ": " + e.what();
  }
  try {
    if (!read_script(text).recording) return " holds no saved moment: " + path + " is not a recording";
  } catch (const ScriptError& e) {
    return std::string(" cannot be used: ") + e.what();
  }
  return "";
}

// The local date and time as a file name may hold it: 2024-05-01-134507.
std::string stamp_now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
  return text;
}

// Recordings of runs are named "run-<stamp>-<process>.txt" (a second
// one of the same process in the same second "-2" and on after it).
constexpr const char* kRunPrefix = "run-";
constexpr const char* kRecordingSuffix = ".txt";

}  // namespace

Session::Session(Host& live, SessionOptions options) : live_(live), options_(std::move(options)) {
  if (!options_.folder.empty()) {
    std::error_code ec;
    fs::create_directories(options_.folder, ec);
    if (ec || !fs::is_directory(options_.folder, ec)) {
      // (Said once the player can see it, as the run begins.)
      folder_trouble_ = "Runs and saved moments are not kept: " + options_.folder +
                        (fs::exists(fs::symlink_status(options_.folder)) && !fs::is_directory(options_.folder, ec)
                             ? " is not a folder"
                             : " cannot be made (" + ec.message() + ")") +
                        ". Play goes on.";
      options_.folder.clear();
    }
  }
}

std::string Session::slot_path(int slot) const {
  return options_.folder.empty() ? "" : (fs::path(options_.folder) / ("slot-" + std::to_string(slot) + kRecordingSuffix)).string();
}

std::string Session::resume_note_path() const {
  return options_.folder.empty() ? "" : (fs::path(options_.folder) / "resume").string();
}

void Session::say(const std::string& message, double seconds) {
  if (tell) tell(message, seconds);
}

void Session::set_offer(std::optional<std::string> offer) {
  const bool changed = offer.has_value() != offer_.has_value();
  offer_ = std::move(offer);
  if (changed && on_offer) on_offer(offer_.has_value());
}

bool Session::key(SessionKey k) {
  // Asked from the window's own turn (its key events): acted on at once,
  // the recorder taking in what that turn has done so far.
  if (!recorder_) return false;
  Recorder& recorder = *recorder_;
  switch (k) {
    case SessionKey::resume: {
      // F9 means something only while the offer stands: otherwise the key
      // is the window's or the game's.
      if (!offer_) return false;
      std::string text;
      try {
        text = read_script_file(*offer_, PathFrom::game);
      } catch (const ScriptError& e) {
        say("Cannot go on with the game you left: " + *offer_ + ": " + e.what() + ". Play goes on.", 8);
        set_offer(std::nullopt);
        return true;
      }
      say("", 0);
      throw RestartRequest{text};
    }
    case SessionKey::next_slot: {
      slot_ = slot_ % kSlots + 1;
      const std::string slot = "Slot " + std::to_string(slot_);
      std::error_code ec;
      if (slot_path(slot_).empty() || !fs::exists(fs::symlink_status(slot_path(slot_), ec))) {
        say(slot + ": empty, " + options_.save_key + " saves here");
        return true;
      }
      // Only a moment F6 can return to is offered as one.
      std::string text;
      const std::string fault = slot_fault(slot_path(slot_), text);
      if (fault.empty()) say(slot + ": " + options_.load_key + " returns to its moment");
      else say(slot + fault + ". " + options_.save_key + " saves here.", 8);
      return true;
    }
    case SessionKey::save: {
      const std::string slot = "slot " + std::to_string(slot_);
      std::string why = "runs are not kept";
      if (slot_path(slot_).empty() || !replace_file(slot_path(slot_), recorder.snapshot(), why)) {
        say("Cannot save in " + slot + ": " + why + ". Play goes on.", 8);
      } else {
        say("Saved in " + slot + ": " + options_.load_key + " returns here");
      }
      return true;
    }
    case SessionKey::load: {
      const std::string slot = "Slot " + std::to_string(slot_);
      std::string text;
      std::error_code ec;
      if (slot_path(slot_).empty() || !fs::exists(fs::symlink_status(slot_path(slot_), ec))) {
        say(slot + " is empty");
        return true;
      }
      if (const std::string fault = slot_fault(slot_path(slot_), text); !fault.empty()) {
        say(slot + fault + ". Play goes on.", 8);
        return true;
      }
      say("Back in " + std::string("slot ") + std::to_string(slot_) + "'s moment");
      throw RestartRequest{text};
    }
    case SessionKey::fast_forward:
      // Only while a replay plays.
      if (!recorder.replaying()) return false;
      recorder.set_speed(recorder.speed() == 1 ? kFastForward : 1);
      say(recorder.speed() == 1 ? "Replay at its pace" : "Replay fast forward");
      return true;
  }
  return false;
}

std::optional<Session::Start> Session::read_start(const std::string& path, PathFrom from, const std::string& what,
                                                  Recorder::Pace pace, const std::string& why) {
  std::string text;
  try {
    text = read_script_file(path, from);
  } catch (const ScriptError& e) {
    say("Cannot read " + what + ": " + e.what() + ". The game starts anew.", 8);
    return std::nullopt;
  }
  try {
    return Start{read_script(text), pace, why};
  } catch (const ScriptError& e) {
    // A recording whose end was lost or damaged goes on from its last
    // whole part.
    const SealedPart part = sealed_part(text);
    if (part.lines_kept > 2) {
      try {
        Start start{read_script(part.text), pace, why};
        say("Only the first " + std::to_string(part.lines_kept) + " of " + std::to_string(part.lines_total) +
                " lines of " + what + " are whole (" + e.what() + "): the game goes on from there.",
            8);
        return start;
      } catch (const ScriptError&) {
      }
    }
    say("Cannot use " + what + ": " + e.what() + ". The game starts anew.", 8);
    return std::nullopt;
  }
}

void Session::offer_resume() {
  const std::string note = resume_note_path();
  if (note.empty()) return;
  bool ok = false;
  const std::string path = first_line(read_note(note, ok));
  if (!ok) return;
  if (read_start(path, PathFrom::game, "the game you left", Recorder::Pace::virtual_clock, "")) {
    set_offer(path);
    say(options_.resume_key + " goes on with the game you left", 15);
  } else {
    // Refused once, said once.
    std::error_code ec;
    fs::remove(note, ec);
  }
}

bool Session::start_run_file(Recorder& recorder, std::string& why) {
  if (!options_.record.empty()) {
    run_path_ = options_.record;
    return recorder.record_to(run_path_, why, false);
  }
  if (options_.folder.empty()) return true;
  // A name of this process's own, made only where nothing is: two
  // programs started at once never write into one file.
  const std::string base =
      (fs::path(options_.folder) / (kRunPrefix + stamp_now() + "-" + std::to_string(::getpid()))).string();
  for (int n = 1; n < 100; ++n) {
    run_path_ = base + (n > 1 ? "-" + std::to_string(n) : "") + kRecordingSuffix;
    if (recorder.record_to(run_path_, why, true)) return true;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(run_path_, ec))) return false;
  }
  return false;
}

void Session::keep_newest_runs() {
  if (options_.folder.empty()) return;
  std::vector<fs::path> runs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(options_.folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kRunPrefix, 0) == 0 && e.path().extension() == kRecordingSuffix) runs.push_back(e.path());
  }
  std::sort(runs.begin(), runs.end());
  bool ok = false;
  const std::string noted = first_line(read_note(resume_note_path(), ok));
  for (std::size_t i = 0; i + kRunsKept < runs.size(); ++i) {
    if (runs[i].string() != noted) fs::remove(runs[i], ec);
  }
}

void Session::note_resume(const std::string& path) {
  noted_ = true;
  set_offer(std::nullopt);
  if (path.empty() || resume_note_path().empty()) return;
  std::string why;
  if (!replace_file(resume_note_path(), fs::absolute(path).string() + "\n", why) && !note_trouble_told_) {
    note_trouble_told_ = true;
    say("The game cannot be offered again at the next start: " + resume_note_path() + ": " + why + ". Play goes on.", 8);
  }
}

void Session::forget_resume(const std::string& path) {
  if (!noted_ || path.empty() || resume_note_path().empty()) return;
  bool ok = false;
  const std::string noted = first_line(read_note(resume_note_path(), ok));
  std::error_code ec;
  if (ok && noted == fs::absolute(path).string()) fs::remove(resume_note_path(), ec);
}

void Session::turn(Machine& m) {
  if (!recorder_->replaying()) keep_note();
  if (on_turn) on_turn(m);
}

void Session::keep_note() {
  const GamePhase now = game_phase();
  // A run that has begun a game is the one to go on with from now on.
  if (!noted_ && now == GamePhase::playing) {
    if (offer_) say("", 0);
    note_resume(run_path_);
  }
  // A finished campaign leaves nothing to go on with.
  if (noted_ && !finished_ && now == GamePhase::finished) {
    finished_ = true;
    forget_resume(run_path_);
  }
}

void Session::speed_changed(int speed) {
  options_.speed = speed;
  if (recorder_) recorder_->comment("speed " + std::to_string(speed));
}

int Session::run(const std::function<void(Machine&)>& game) {
  std::optional<Start> start;
  if (!options_.replay.empty()) {
    const std::string& name = options_.replay_name.empty() ? options_.replay : options_.replay_name;
    start = read_start(options_.replay, PathFrom::player, name, Recorder::Pace::as_played, "The replay is over: your turn");
  } else {
    offer_resume();
  }
  for (;;) {
    const double clock = start ? start->script.start_clock : options_.time_of_day;
    Recorder recorder(live_, clock, options_.speed);
    recorder_ = &recorder;
    noted_ = false;
    finished_ = false;
    if (!folder_trouble_.empty()) say(folder_trouble_, 8);
    folder_trouble_.clear();
    run_path_.clear();
    if (std::string why; !start_run_file(recorder, why)) {
      say("Cannot record the game in " + run_path_ + ": " + why + ". Play goes on, not recorded.", 8);
      run_path_.clear();
    }
    recorder.on_stop = [this](const std::string& name, const std::string& why) {
      say("The game is no longer recorded: cannot write " + name + ": " + why +
              ". Play goes on; the recording keeps what was written before.",
          8);
    };
    if (start) {
      recorder.replay_first(start->script, start->pace);
      recorder.on_live = [this, &recorder, why = start->why](Machine& m) {
        // The note moves to this run once it holds the whole game it goes
        // on with (else the run it came from stays the one to resume).
        if (game_phase() == GamePhase::playing) {
          if (recorder.keep_now()) note_resume(run_path_);
          noted_ = true;
        }
        if (!why.empty()) say(why);
        if (on_live) on_live(m);
      };
    }
    recorder.on_turn = [this](Machine& m) { turn(m); };

    Machine m;
    init_machine(m, recorder, clock);
    std::optional<std::string> restart;
    int status = 0;
    try {
      recorder.begin(m);
      game(m);
      forget_resume(run_path_);
    } catch (const QuitRequest& q) {
      status = q.status;
      // Closed with no game on (or the campaign finished): nothing to go
      // on with.
      if (game_phase() != GamePhase::playing) forget_resume(run_path_);
    } catch (const RestartRequest& r) {
      restart = r.recording;
    } catch (const PlatformFailure& failure) {
      status = 1;
      try {
        report_failure(m, failure.what());
        if (on_failure) on_failure(m, failure);
        recorder.failure_wait(m);
      } catch (const QuitRequest&) {
      } catch (const RestartRequest&) {
        // After a failure the program ends, whatever else was asked.
      }
      forget_resume(run_path_);
    }
    close_files(m);
    recorder.speaker_silence(recorder.now());
    recorder.finish();
    keep_newest_runs();
    if (restart) {
      // A run left before it began a game (F9 at the title) is of no use.
      if (!noted_ && !run_path_.empty() && options_.record.empty()) {
        std::error_code ec;
        fs::remove(run_path_, ec);
      }
      try {
        try {
          start = Start{read_script(*restart), Recorder::Pace::virtual_clock, ""};
        } catch (const ScriptError&) {
          // The game left, its end lost (as offered): from its last whole
          // part.
          const SealedPart part = sealed_part(*restart);
          if (part.lines_kept <= 2) throw;
          start = Start{read_script(part.text), Recorder::Pace::virtual_clock, ""};
        }
      } catch (const ScriptError& e) {
        say(std::string("Cannot go back: ") + e.what() + ". The game starts anew.", 8);
        start.reset();
      }
      options_.record.clear();
      set_offer(std::nullopt);
      continue;
    }
    if (!options_.sound_log.empty()) recorder.sound().write(options_.sound_log);
    if (at_end) at_end(m);
    recorder_ = nullptr;
    return status;
  }
}

}  // namespace wumple
