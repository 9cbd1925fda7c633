// The settings file on disk: read whole, or found unusable and then left
// alone; replaced whole and at once, through a temporary file of this
// process's own beside it, so that a game killed while writing, or two
// games writing at once, never leave half a file or one another's.
#pragma once

#include <string>
#include <string_view>

namespace wumple {

struct SettingsFileText {
  enum State {
    missing,   // no file: the first run writes one
    read,      // `text` is the file's
    unusable,  // there is something, but not a file the game can use: `why`
  } state = missing;
  std::string text;
  std::string why;
};

// Reads the settings file at `path`. A file that cannot be read (its
// permissions, a folder in its place) or that is no settings text (see
// settings_text_fault) is `unusable`: the game plays on its defaults and
// must not write over it.
SettingsFileText read_settings_file(const std::string& path);

// What makes `text` no settings file at all, or empty: bytes that are not
// text (a NUL), or lines of which not one is a setting, a comment or blank.
// A file with some broken lines among good ones is still a settings file.
std::string settings_text_fault(std::string_view text);

// Puts `text` in place of the file at `path` (its folder made when
// missing), whole or not at all. Empty on success, else what went wrong.
std::string replace_settings_file(const std::string& path, const std::string& text);

}  // namespace wumple
