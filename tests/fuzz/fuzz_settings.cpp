// Fuzz target: arbitrary bytes as the settings file, through the settings
// reader and the bindings. The settings it reads survive being written
// back: the file rewritten with its remembered values reads as the same
// settings and bindings, and rewriting it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "front/controls.h"
#include "host/common/input/bindings.h"
#include "host/common/settings/settings.h"
#include "host/common/settings/settings_file.h"

using namespace wumple;

namespace {

struct Read {
  Settings settings;
  std::string bindings;  // the bindings as the settings file writes them
};

Read read(const std::string& text) {
  std::vector<SettingsProblem> problems;
  Read r;
  r.settings = read_settings(text, problems);
  Bindings b = default_bindings();
  b.apply(r.settings.bindings, problems);
  r.bindings = bindings_section(b);
  for (const SettingsProblem& p : problems)
    if (p.message.empty()) std::abort();  // every problem says what it is
  return r;
}

bool same(const Read& a, const Read& b) {
  const Settings &x = a.settings, &y = b.settings;
  return x.fullscreen == y.fullscreen && x.window_width == y.window_width && x.window_height == y.window_height &&
         x.scaling == y.scaling && x.volume == y.volume && x.mute == y.mute &&
         x.pause_on_focus_loss == y.pause_on_focus_loss && a.bindings == b.bindings;
}

void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A file the game would leave alone is never rewritten.
  if (!settings_text_fault(text).empty()) return 0;
  const Read first = read(text);
  const std::string written = update_settings_text(text, remembered_values(first.settings));
  const Read second = read(written);
  if (!same(first, second)) fail("the settings changed when written back", written);
  if (update_settings_text(written, remembered_values(second.settings)) != written)
    fail("a second rewrite changed the file", written);
  return 0;
}
