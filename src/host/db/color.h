// Entity colour: by layer, by block, an index of the host's 256-colour palette,
// a true colour, or none (no colour at all: a hatch without background); plus
// transparency.
#pragma once
#include <cstdint>
#include <string>

#include "host/db/interned_name.h"

namespace AcCmEntityColor {
enum ColorMethod { kByLayer = 0xC0, kByBlock = 0xC1, kByColor = 0xC2, kByACI = 0xC3, kNone = 0xC8 };
}

class AcCmColor {
 public:
  AcCmColor() = default;
  static AcCmColor byLayer() { return AcCmColor(); }
  static AcCmColor none() {
    AcCmColor c;
    c.setColorMethod(AcCmEntityColor::kNone);
    return c;
  }
  AcCmEntityColor::ColorMethod colorMethod() const { return mMethod; }
  // kByLayer, kByBlock and kNone set the colour itself; kByACI and kByColor keep
  // the index or true colour held (index 7 when there is none).
  void setColorMethod(AcCmEntityColor::ColorMethod m);
  bool isNone() const { return mMethod == AcCmEntityColor::kNone; }
  bool isByLayer() const { return mMethod == AcCmEntityColor::kByLayer; }
  bool isByBlock() const { return mMethod == AcCmEntityColor::kByBlock; }
  bool isByACI() const { return mMethod == AcCmEntityColor::kByACI; }
  bool isByColor() const { return mMethod == AcCmEntityColor::kByColor; }
  // 0 by block, 256 by layer, 257 none, 1..255 palette; a true colour answers
  // its nearest palette index as read from the file.
  static constexpr uint16_t kACInone = 257;
  uint16_t colorIndex() const;
  void setColorIndex(uint16_t index);
  void setRGB(uint8_t r, uint8_t g, uint8_t b);
  uint32_t rgb() const { return mRgb; }  // 0x00RRGGBB
  uint8_t red() const { return (mRgb >> 16) & 0xFF; }
  uint8_t green() const { return (mRgb >> 8) & 0xFF; }
  uint8_t blue() const { return mRgb & 0xFF; }
  const std::string& colorName() const { return mName.str(); }
  void setColorName(std::string_view n) { mName = n; }
  // The file keeps both an index (62) and a true colour (420); keep the index too.
  void setFileIndex(int16_t i) { mFileIndex = i; }
  int16_t fileIndex() const { return mFileIndex; }
  bool operator==(const AcCmColor&) const = default;

 private:
  AcCmEntityColor::ColorMethod mMethod = AcCmEntityColor::kByLayer;
  uint16_t mIndex = 256;
  uint32_t mRgb = 0;
  int16_t mFileIndex = 256;
  AcDbInternedName mName;
};

// RGB of a palette index (1..255); 0 and 256 give white.
uint32_t acciToRgb(int index);
int rgbToNearestAci(uint32_t rgb);

class AcCmTransparency {
 public:
  AcCmTransparency() = default;
  explicit AcCmTransparency(uint32_t raw) : mRaw(raw) {}
  // Raw form of the file's group 440: 0x02000000 | alpha, 0 by layer, 0x01000000 by block.
  uint32_t serializeOut() const { return mRaw; }
  bool isByLayer() const { return mRaw == 0; }
  bool isByBlock() const { return mRaw == 0x01000000; }
  // 0 = opaque ... 255 = fully transparent is NOT the host's; alpha 255 is opaque.
  uint8_t alpha() const { return (mRaw & 0x02000000) ? static_cast<uint8_t>(mRaw & 0xFF) : 255; }
  bool operator==(const AcCmTransparency&) const = default;

 private:
  uint32_t mRaw = 0;
};
