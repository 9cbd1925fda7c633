// The page's side of the runs (host/common/runs/session.h): the folder of
// recordings, saved moments and the note of the run to resume, kept in the
// browser's storage file by file and put back at the next visit; the
// session's words for the player over the picture; the button that goes on
// with the game left. The JavaScript side is site/page-runs.js.
#pragma once

#include <functional>
#include <string>

namespace wumple::page {

// Puts the kept files back into `dir` (made if missing) and from then on
// keeps what changes there: at least once a second, and when the page is
// hidden or left. When the browser's storage is full or blocked, the game
// plays on and the page says once what is not kept.
void restore_runs(const char* dir);
// A message for the player over the picture for about `seconds` (0: until
// the next one); an empty message takes the last away.
void tell(const std::string& message, double seconds);
// Called as the page is hidden or left, while the game waits, before the
// page keeps the folder: the run sealed up to this very moment.
void on_leave(std::function<void()> call);
// Whether the page shows its button that goes on with the game left (it
// sends the resume key, F9, as a key of the page).
void offer_resume(bool offered);

}  // namespace wumple::page
