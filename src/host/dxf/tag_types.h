// One (group code, value) pair of a drawing file, and what type of value each
// group code carries.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A tag as the reader hands it out. `value` is UTF-8 text (numbers keep their
// text; binary files' numbers are formatted so that they read back exactly) and
// stays valid until the reader's next call of next(). `line` is the 1-based line
// of the group code in an ASCII file, the byte offset of the tag in a binary one.
struct DxfTag {
  enum class Number : uint8_t { None, Real, Integer };
  int code = 0;
  std::string_view value;
  int line = 0;
  // The value of a numeric tag as the reader parsed it, when that is exactly
  // what AcDbDxfIn::real() / integer64() read from the text (None otherwise:
  // strings, out-of-range reals, integers written as reals).
  Number number = Number::None;
  double real = 0.0;
  int64_t integer = 0;
};

enum class DxfValueType : uint8_t {
  String,
  Int16,
  Int32,
  Int64,
  Double,
  Bool,    // 290-299: one byte in binary files, 0/1 in ASCII ones
  Handle,  // hexadecimal text
  Binary,  // 310-319, 1004: hex text in ASCII files, length-prefixed bytes in binary ones
};

namespace dxf_detail {
constexpr int kMaxTypedCode = 1071;
extern const std::array<DxfValueType, kMaxTypedCode + 1> kValueTypes;
}  // namespace dxf_detail

// The value type of a group code by the ranges of the DXF reference. Codes the
// reference leaves unassigned are strings.
inline DxfValueType dxfValueType(int code) {
  if (code < 0 || code > dxf_detail::kMaxTypedCode) return DxfValueType::String;
  return dxf_detail::kValueTypes[static_cast<size_t>(code)];
}

inline bool dxfIsNumeric(DxfValueType t) {
  return t == DxfValueType::Int16 || t == DxfValueType::Int32 || t == DxfValueType::Int64 ||
         t == DxfValueType::Double || t == DxfValueType::Bool;
}
