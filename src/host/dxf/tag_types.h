// One (group code, value) pair of a drawing file, and what type of value each
// group code carries.
#pragma once
#include <cstdint>
#include <string_view>

// A tag as the reader hands it out. `value` is UTF-8 text (numbers keep their
// text; binary files' numbers are formatted so that they read back exactly) and
// stays valid until the reader's next call of next(). `line` is the 1-based line
// of the group code in an ASCII file, the byte offset of the tag in a binary one.
struct DxfTag {
  int code = 0;
  std::string_view value;
  int line = 0;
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

// The value type of a group code by the ranges of the DXF reference. Codes the
// reference leaves unassigned are strings.
DxfValueType dxfValueType(int code);

inline bool dxfIsNumeric(DxfValueType t) {
  return t == DxfValueType::Int16 || t == DxfValueType::Int32 || t == DxfValueType::Int64 ||
         t == DxfValueType::Double || t == DxfValueType::Bool;
}
