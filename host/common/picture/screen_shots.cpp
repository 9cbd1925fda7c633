// Naming and placing the window's screen shots.
#include "host/common/picture/screen_shots.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace wumple {

// The stamp is local time to the second, so shots within one second share a stem and differ by
// number. Nothing is created here: asking twice without writing a file between can give the same
// name.
std::string new_shot_name(const std::string& folder, const std::string& kind) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = folder + "/wumple-" + stamp + (kind.empty() ? "" : "-" + kind);
  std::string name = base + ".png";
  // With base.png and base-2.png present, n reaches 3 and the name is base-3.png.
  for (int n = 2; std::filesystem::exists(name); ++n) name = base + "-" + std::to_string(n) + ".png";
  return name;
}

std::string take_screen_shot(const std::string& folder, const std::function<bool(const std::string& path)>& write,
                             const std::string& kind) {
  std::error_code ec;
  // With an error code this doesn't throw on a filesystem error; the outcome told to the player
  // rests on what write returns.
  std::filesystem::create_directories(folder, ec);
  const std::string name = new_shot_name(folder, kind);
  if (write(name)) return "Screen shot: " + name;
  std::fprintf(stderr, "wumple: cannot write the screen shot %s\n", name.c_str());
  return "No screen shot: cannot write " + name;
}

}  // namespace wumple
