// The local time of day now, as a game starts its clock: in seconds since
// midnight, to the hundredth.
#pragma once

namespace wumple {

double local_time_of_day();

}  // namespace wumple
