/*
 * Keeps a colour's method, index and true colour in step as it is set, and converts between
 * palette indexes and RGB. The palette is mostly computed from hue, saturation and brightness
 * rather than stored, and the way back is a search for the nearest entry. Changing the method goes
 * through setColorIndex, except when turning to a true colour.
 */
#include "host/db/color.h"

#include <climits>
#include <cmath>

uint16_t AcCmColor::colorIndex() const {
  switch (mMethod) {
    case AcCmEntityColor::kByLayer: return 256;
    case AcCmEntityColor::kByBlock: return 0;
    case AcCmEntityColor::kNone: return kACInone;
    case AcCmEntityColor::kByACI: return mIndex;
    case AcCmEntityColor::kByColor:
      // A usable index kept from the file wins over the search; 0, 256 and other values outside 1
      // to 255 fall through to the nearest match.
      return mFileIndex > 0 && mFileIndex < 256 ? static_cast<uint16_t>(mFileIndex)
                                                : static_cast<uint16_t>(rgbToNearestAci(mRgb));
    default: return 7;
  }
}

void AcCmColor::setColorIndex(uint16_t index) {
  // Equality compares every field, so a leftover name or true colour would make equal indexes
  // differ.
  mName = AcDbInternedName();
  mRgb = 0;
  mFileIndex = static_cast<int16_t>(index);
  if (index == 256) { mMethod = AcCmEntityColor::kByLayer; mIndex = 256; }
  else if (index == 0) { mMethod = AcCmEntityColor::kByBlock; mIndex = 0; }
  else if (index == kACInone) { mMethod = AcCmEntityColor::kNone; mIndex = kACInone; }
  else { mMethod = AcCmEntityColor::kByACI; mIndex = index; }
}

void AcCmColor::setColorMethod(AcCmEntityColor::ColorMethod m) {
  switch (m) {
    case AcCmEntityColor::kByLayer: setColorIndex(256); return;
    case AcCmEntityColor::kByBlock: setColorIndex(0); return;
    case AcCmEntityColor::kNone: setColorIndex(kACInone); return;
    case AcCmEntityColor::kByACI:
      if (mMethod == AcCmEntityColor::kByACI) return;
      // colorIndex() is evaluated before the call, while mRgb still holds the true colour that
      // setColorIndex clears.
      setColorIndex(mMethod == AcCmEntityColor::kByColor ? colorIndex() : 7);
      return;
    case AcCmEntityColor::kByColor:
      if (mMethod == AcCmEntityColor::kByColor) return;
      // Only a palette colour has an RGB to carry over; the other methods start from black.
      mRgb = mMethod == AcCmEntityColor::kByACI ? acciToRgb(mIndex) : 0;
      mMethod = AcCmEntityColor::kByColor;
      return;
  }
}

void AcCmColor::setRGB(uint8_t r, uint8_t g, uint8_t b) {
  mMethod = AcCmEntityColor::kByColor;
  mRgb = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// The host's 256-colour palette. 1-9 are the standard colours; 10-249 follow the
// hue/saturation scheme; 250-255 are greys.
uint32_t acciToRgb(int index) {
  static const uint32_t base[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                    0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
  if (index <= 0 || index >= 256) return 0xFFFFFF;
  if (index < 10) return base[index];
  if (index >= 250) {
    static const uint8_t g[6] = {0x33, 0x50, 0x69, 0x82, 0xBE, 0xFF};
    uint8_t v = g[index - 250];
    return (uint32_t(v) << 16) | (uint32_t(v) << 8) | v;
  }
  int hueStep = (index - 10) / 10;  // 24 hues, 15 degrees apart
  int shade = (index - 10) % 10;    // even: full saturation, odd: pale; brightness falls
  double hue = hueStep * 15.0;
  static const double value[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
  double v = value[shade / 2];
  double s = (shade % 2) ? 0.5 : 1.0;
  // c is the spread between the strongest and weakest channel, and m lifts all three so that the
  // strongest equals v. Index 11 has hue 0, v = 1 and s = 0.5, so c and m are 0.5, x is 0, and the
  // result is 0xFF8080.
  double c = v * s, hp = hue / 60.0, x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  if (hp < 1) { r = c; g = x; } else if (hp < 2) { r = x; g = c; } else if (hp < 3) { g = c; b = x; }
  else if (hp < 4) { g = x; b = c; } else if (hp < 5) { r = x; b = c; } else { r = c; b = x; }
  auto to8 = [&](double t) { return static_cast<uint32_t>(std::lround((t + m) * 255.0)); };
  return (to8(r) << 16) | (to8(g) << 8) | to8(b);
}

int rgbToNearestAci(uint32_t rgb) {
  int best = 7;
  long bestD = LONG_MAX;
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  for (int i = 1; i < 256; ++i) {
    uint32_t c = acciToRgb(i);
    long dr = r - int((c >> 16) & 0xFF), dg = g - int((c >> 8) & 0xFF), db = b - int(c & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equals: pure red gives 1, although 10 has
    // the same RGB.
    if (d < bestD) { bestD = d; best = i; }
  }
  return best;
}
