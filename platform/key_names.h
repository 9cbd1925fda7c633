// The names of keys as scripts and routes write them, and the key strings
// the game reads for them: one table for the script reader, the route
// writer, the hosts and the game's own controls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wumple {

// The key strings of the keys that have a name. An extended key is
// character 0 then its scan code.
inline constexpr std::string_view kKeyEsc = "\x1b";
inline constexpr std::string_view kKeySpace = " ";
inline constexpr std::string_view kKeyEnter = "\r";
inline constexpr std::string_view kKeyUp{"\0H", 2};     // scan code 72
inline constexpr std::string_view kKeyDown{"\0P", 2};   // scan code 80
inline constexpr std::string_view kKeyLeft{"\0K", 2};   // scan code 75
inline constexpr std::string_view kKeyRight{"\0M", 2};  // scan code 77
// A shift key alone: a press that ends a wait for a key and gives no key.
inline constexpr std::string_view kShiftPress = "";

// The key string of the key called `name`: a name of the table, or one
// printable character other than space, which is its own name ("p", "P",
// "1"). Nothing for any other name.
std::optional<std::string> key_named(std::string_view name);

// The name of the key whose key string is `chars`, or nothing when no name
// writes it.
std::optional<std::string> key_name(std::string_view chars);

}  // namespace wumple
