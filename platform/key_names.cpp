// The table of key names, and the printable characters that name
// themselves.
#include "platform/key_names.h"

namespace wumple {

namespace {

// The named keys, and the key string the game reads for each.
struct KeyName {
  std::string_view name;
  std::string_view chars;
};
constexpr KeyName kKeyNames[] = {
    {"esc", kKeyEsc},
    {"space", kKeySpace},
    {"enter", kKeyEnter},
    {"up", kKeyUp},
    {"down", kKeyDown},
    {"left", kKeyLeft},
    {"right", kKeyRight},
    {"shift", kShiftPress},
};

// A printable character other than space names itself.
bool names_itself(std::string_view s) { return s.size() == 1 && s[0] > ' ' && s[0] < 127; }

}  // namespace

std::optional<std::string> key_named(std::string_view name) {
  for (const KeyName& k : kKeyNames) {
    if (k.name == name) return std::string(k.chars);
  }
  if (names_itself(name)) return std::string(name);
  return std::nullopt;
}

std::optional<std::string> key_name(std::string_view chars) {
  for (const KeyName& k : kKeyNames) {
    if (k.chars == chars) return std::string(k.name);
  }
  if (names_itself(chars)) return std::string(chars);
  return std::nullopt;
}

}  // namespace wumple
