// The page's side of the runs: each call goes to the page's script for runs
// (window.WumpleRuns, site/page-runs.js, set by site/page-main.js).
#include "host/web/page_runs.h"

#include <emscripten.h>

#include <utility>

namespace wumple::page {

namespace {

EM_JS(void, js_restore_runs, (const char* dir), { WumpleRuns.restore(UTF8ToString(dir)); });
EM_JS(void, js_tell, (const char* message, double seconds), { WumpleRuns.tell(UTF8ToString(message), seconds); });
EM_JS(void, js_offer_resume, (int offered), { WumpleRuns.offerResume(offered !== 0); });

// What the program does as the page is left.
std::function<void()> leaving;

}  // namespace

void restore_runs(const char* dir) { js_restore_runs(dir); }

void tell(const std::string& message, double seconds) { js_tell(message.c_str(), seconds); }

void offer_resume(bool offered) { js_offer_resume(offered ? 1 : 0); }

void on_leave(std::function<void()> call) { leaving = std::move(call); }

}  // namespace wumple::page

// For the page's script, as it is hidden or left: the game is asleep in one
// of its waits, and its run is sealed up to now.
extern "C" EMSCRIPTEN_KEEPALIVE void wumple_leaving() {
  if (wumple::page::leaving) wumple::page::leaving();
}
