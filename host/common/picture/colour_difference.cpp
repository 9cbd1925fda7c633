// sRGB to L*a*b*, CIEDE2000, and the simulated colour-vision deficiencies.
#include "host/common/picture/colour_difference.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wumple {

namespace {

// From 0..255 to linear light in 0..1. Dark values take the straight piece: 10 gives 0.039 and is
// divided, 11 gives 0.043 and goes through the power.
double to_linear(double c) {
  c /= 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The clamp is needed because the matrices below have negative entries and some above 1: pure red
// through kProtanopia gives a blue of -0.003882, which becomes 0.
double to_srgb(double c) {
  c = std::clamp(c, 0.0, 1.0);
  return 255.0 * (c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055);
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The model's matrices at severity 1.0, on linear RGB.
constexpr double kProtanopia[3][3] = {
    {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
// Each row sums to 1 within rounding, as in the other two matrices, so greys come out unchanged.
constexpr double kDeuteranopia[3][3] = {
    {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
constexpr double kTritanopia[3][3] = {
    {1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}};

}  // namespace

// Takes doubles on the 0..255 scale, so that the unrounded results of seen_by go in without loss.
Lab lab_of(double r8, double g8, double b8) {
  const double r = to_linear(r8), g = to_linear(g8), b = to_linear(b8);
  // The three rows sum to the white point below, so 255, 255, 255 comes out as l 100 with a and b
  // about 0.
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  // D65 white.
  constexpr double xn = 0.95047, yn = 1.0, zn = 1.08883;
  const auto f = [](double t) {
    constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    // The two pieces meet at e, where both give 24/116. Black takes the straight one: 16/116,
    // hence l 0.
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
  };
  const double fx = f(x / xn), fy = f(y / yn), fz = f(z / zn);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double ciede2000(const Lab& p, const Lab& q) {
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
  const double c_mean = (c1 + c2) / 2.0;
  const double c7 = std::pow(c_mean, 7.0);
  // Stretches the a axis for colours near grey: g is 0.5 at zero chroma, so a grows by half, and
  // falls towards 0 as chroma rises well past 25.
  const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + std::pow(25.0, 7.0))));
  const double a1 = (1.0 + g) * p.a, a2 = (1.0 + g) * q.a;
  const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
  const auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = degrees(std::atan2(b, a));
    // atan2 gives -180..180; the hue steps below count on 0..360.
    return h < 0 ? h + 360.0 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);

  const double dl = q.l - p.l;
  const double dc = c2p - c1p;
  double dh = 0;
  // A grey has no hue, so with one in the pair the hue difference stays 0. Otherwise it goes the
  // short way round: 350 to 10 is -340, made 20.
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
  }
  // Turns the angle into a distance that grows with both chromas, on the same scale as dl and dc.
  const double d_big_h = 2.0 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2.0));

  const double l_mean = (p.l + q.l) / 2.0;
  const double cp_mean = (c1p + c2p) / 2.0;
  // The plain sum serves when one colour is grey: its hue is 0, so the sum is the other's hue.
  double h_mean = h1 + h2;
  if (c1p * c2p != 0) {
    if (std::abs(h1 - h2) <= 180) h_mean = (h1 + h2) / 2.0;
    else if (h1 + h2 < 360) h_mean = (h1 + h2 + 360) / 2.0;
    else h_mean = (h1 + h2 - 360) / 2.0;
  }
  const double t = 1.0 - 0.17 * std::cos(radians(h_mean - 30)) + 0.24 * std::cos(radians(2 * h_mean)) +
                   0.32 * std::cos(radians(3 * h_mean + 6)) - 0.20 * std::cos(radians(4 * h_mean - 63));
  // A bell around hue 275, in the blues, with 30 degrees at its peak; away from there the rotation
  // term rt fades to nothing.
  const double d_theta = 30.0 * std::exp(-std::pow((h_mean - 275.0) / 25.0, 2.0));
  const double cp7 = std::pow(cp_mean, 7.0);
  const double rc = 2.0 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7.0)));
  // Lightness differences count in full around l 50 and for less towards black and white.
  const double sl = 1.0 + 0.015 * std::pow(l_mean - 50, 2.0) / std::sqrt(20 + std::pow(l_mean - 50, 2.0));
  const double sc = 1.0 + 0.045 * cp_mean;
  const double sh = 1.0 + 0.015 * cp_mean * t;
  const double rt = -std::sin(radians(2 * d_theta)) * rc;
  const double tl = dl / sl, tc = dc / sc, th = d_big_h / sh;
  // The last term ties chroma and hue together, and may lower the sum when tc and th have the same
  // sign.
  return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

SeenRgb seen_by(Vision v, const Rgb& c) {
  // Each deficiency must set this before the product below; normal vision returns early with its
  // values untouched.
  const double (*m)[3] = nullptr;
  switch (v) {
    case Vision::normal:
      return {static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)};
    case Vision::protanopia:
      m = kProtanopia;
      break;
    case Vision::deuteranopia:
      m = kDeuteranopia;
      break;
    case Vision::tritanopia:
      m = kTritanopia;
      break;
  }
  // The matrices hold for linear light only, so the colour is decoded first and encoded again
  // after the product.
  const double in[3] = {to_linear(c.r), to_linear(c.g), to_linear(c.b)};
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = to_srgb(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2]);
  return {out[0], out[1], out[2]};
}

// Both colours go through the same vision before they are compared, so a pair that differs clearly
// for normal vision can score low for another.
double seen_difference(Vision v, const Rgb& x, const Rgb& y) {
  const SeenRgb a = seen_by(v, x), b = seen_by(v, y);
  return ciede2000(lab_of(a.r, a.g, a.b), lab_of(b.r, b.g, b.b));
}

}  // namespace wumple
