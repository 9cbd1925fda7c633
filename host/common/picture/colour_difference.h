// How far apart two colours look: sRGB to CIE L*a*b* (D65), the CIEDE2000
// colour difference, and the colours a colour-vision deficiency sees in
// place of an sRGB colour (the Machado, Oliveira and Fernandes 2009
// model at full severity, applied to linear light). For measuring the
// palettes, not for drawing.
#pragma once

#include "platform/machine.h"

namespace wumple {

struct Lab {
  double l, a, b;
};

Lab lab_of(double r, double g, double b);  // sRGB channels 0..255
inline Lab lab_of(const Rgb& c) { return lab_of(c.r, c.g, c.b); }

// CIEDE2000 ΔE between two colours, with kL = kC = kH = 1.
double ciede2000(const Lab& x, const Lab& y);

enum class Vision { normal, protanopia, deuteranopia, tritanopia };

// What an eye with `v` sees of `c`, as sRGB (0..255, clipped); `c` itself
// for normal vision.
struct SeenRgb {
  double r, g, b;
};
SeenRgb seen_by(Vision v, const Rgb& c);

// ΔE of two colours as an eye with `v` sees them.
double seen_difference(Vision v, const Rgb& x, const Rgb& y);

}  // namespace wumple
