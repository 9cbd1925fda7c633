// The window's runs: recorded, resumed, saved and replayed.
#include "host/common/runs/session.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace fs = std::filesystem;

namespace wumple {

namespace {

std::string read_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a whole file or none: into a file beside it, then renamed over it.
bool write_file_whole(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  return !ec;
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

// Recordings of runs are named "run-<stamp>.txt".
constexpr const char* kRunPrefix = "run-";
constexpr const char* kRecordingSuffix = ".txt";

}  // namespace

Session::Session(Host& live, SessionOptions options) : live_(live), options_(std::move(options)) {
  if (!options_.folder.empty()) {
    std::error_code ec;
    fs::create_directories(options_.folder, ec);
    if (ec) options_.folder.clear();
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
      bool ok = false;
      const std::string text = read_file(*offer_, ok);
      say("", 0);
      throw RestartRequest{text};
    }
    case SessionKey::next_slot:
      slot_ = slot_ % kSlots + 1;
      say("Slot " + std::to_string(slot_) +
          (fs::exists(slot_path(slot_)) ? ": F6 returns to its moment" : ": empty, F5 saves here"));
      return true;
    case SessionKey::save:
      if (slot_path(slot_).empty() || !write_file_whole(slot_path(slot_), recorder.snapshot())) {
        say("Cannot save in slot " + std::to_string(slot_));
      } else {
        say("Saved in slot " + std::to_string(slot_) + ": F6 returns here");
      }
      return true;
    case SessionKey::load: {
      const std::string what = "slot " + std::to_string(slot_);
      if (slot_path(slot_).empty() || !fs::exists(slot_path(slot_))) {
        say("Slot " + std::to_string(slot_) + " is empty");
      } else if (read_start(slot_path(slot_), what, Recorder::Pace::virtual_clock, "")) {
        bool ok = false;
        const std::string text = read_file(slot_path(slot_), ok);
        say("Back in slot " + std::to_string(slot_) + "'s moment");
        throw RestartRequest{text};
      }
      return true;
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

std::optional<Session::Start> Session::read_start(const std::string& path, const std::string& what,
                                                  Recorder::Pace pace, const std::string& why) {
  bool ok = false;
  const std::string text = read_file(path, ok);
  if (!ok) {
    say("Cannot read " + what + ": no such file. The game starts anew.", 8);
    return std::nullopt;
  }
  try {
    return Start{read_script(text), pace, why};
  } catch (const ScriptError& e) {
    say("Cannot use " + what + ": " + e.what() + ". The game starts anew.", 8);
    return std::nullopt;
  }
}

void Session::offer_resume() {
  const std::string note = resume_note_path();
  if (note.empty()) return;
  bool ok = false;
  std::string path = read_file(note, ok);
  if (!ok) return;
  path.erase(path.find_last_not_of("\r\n") + 1);
  if (read_start(path, "the game you left", Recorder::Pace::virtual_clock, "")) {
    offer_ = path;
    say("F9 goes on with the game you left", 15);
  } else {
    // Refused once, said once.
    std::error_code ec;
    fs::remove(note, ec);
  }
}

std::string Session::new_run_path() {
  if (options_.folder.empty()) return "";
  const std::string base = (fs::path(options_.folder) / (kRunPrefix + stamp_now())).string();
  std::string path = base + kRecordingSuffix;
  for (int n = 2; fs::exists(path); ++n) path = base + "-" + std::to_string(n) + kRecordingSuffix;
  return path;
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
  std::string noted = read_file(resume_note_path(), ok);
  noted.erase(noted.find_last_not_of("\r\n") + 1);
  for (std::size_t i = 0; i + kRunsKept < runs.size(); ++i) {
    if (runs[i].string() != noted) fs::remove(runs[i], ec);
  }
}

void Session::note_resume(const std::string& path) {
  noted_ = true;
  offer_.reset();
  if (path.empty() || resume_note_path().empty()) return;
  write_file_whole(resume_note_path(), fs::absolute(path).string() + "\n");
}

void Session::forget_resume(const std::string& path) {
  if (!noted_ || path.empty() || resume_note_path().empty()) return;
  bool ok = false;
  std::string noted = read_file(resume_note_path(), ok);
  noted.erase(noted.find_last_not_of("\r\n") + 1);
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

int Session::run(const std::function<void(Machine&)>& game) {
  std::optional<Start> start;
  if (!options_.replay.empty()) {
    start = read_start(options_.replay, options_.replay, Recorder::Pace::as_played, "The replay is over: your turn");
  } else {
    offer_resume();
  }
  for (;;) {
    const double clock = start ? start->script.start_clock : options_.time_of_day;
    Recorder recorder(live_, clock);
    recorder_ = &recorder;
    noted_ = false;
    finished_ = false;
    run_path_ = options_.record.empty() ? new_run_path() : options_.record;
    if (!run_path_.empty()) {
      std::string why;
      if (!recorder.record_to(run_path_, why)) {
        say("Cannot record the game in " + run_path_ + ": " + why, 8);
        run_path_.clear();
      }
    }
    if (start) {
      recorder.replay_first(start->script, start->pace);
      recorder.on_live = [this, &recorder, why = start->why](Machine&) {
        // The note moves to this run once it holds the whole game it goes
        // on with (else the run it came from stays the one to resume).
        if (game_phase() == GamePhase::playing) {
          if (recorder.keep_now()) note_resume(run_path_);
          noted_ = true;
        }
        if (!why.empty()) say(why);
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
        start = Start{read_script(*restart), Recorder::Pace::virtual_clock, ""};
      } catch (const ScriptError& e) {
        say(std::string("Cannot go back: ") + e.what() + ". The game starts anew.", 8);
        start.reset();
      }
      options_.record.clear();
      offer_.reset();
      continue;
    }
    if (!options_.sound_log.empty()) recorder.sound().write(options_.sound_log);
    if (at_end) at_end(m);
    recorder_ = nullptr;
    return status;
  }
}

}  // namespace wumple
