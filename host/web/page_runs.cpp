// The page's side of the runs: each call goes to the page's script for runs
// (window.WumpleRuns, site/wumple-runs.js).
#include "host/web/page_runs.h"

#include <emscripten.h>

namespace wumple::page {

namespace {

EM_JS(void, js_restore_runs, (const char* dir), { WumpleRuns.restore(UTF8ToString(dir)); });
EM_JS(void, js_tell, (const char* message, double seconds), { WumpleRuns.tell(UTF8ToString(message), seconds); });
EM_JS(void, js_offer_resume, (int offered), { WumpleRuns.offerResume(offered !== 0); });

}  // namespace

void restore_runs(const char* dir) { js_restore_runs(dir); }

void tell(const std::string& message, double seconds) { js_tell(message.c_str(), seconds); }

void offer_resume(bool offered) { js_offer_resume(offered ? 1 : 0); }

}  // namespace wumple::page
