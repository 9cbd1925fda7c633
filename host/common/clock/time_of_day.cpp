// The local time of day: see time_of_day.h.
#include "host/common/clock/time_of_day.h"

#include <ctime>

namespace wumple {

double local_time_of_day() {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  const double hundredths = static_cast<double>(now.tv_nsec / 10000000);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

}  // namespace wumple
