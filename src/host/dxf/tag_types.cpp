// Group code -> value type, as one table built at compile time.
#include "host/dxf/tag_types.h"

#include <array>

namespace {

// Expands a short list of code ranges into an array indexed by group code, so that dxfValueType()
// needs only a bounds check and one load per tag.
constexpr int kMaxCode = dxf_detail::kMaxTypedCode;

struct Range {
  int first;
  int last;
  DxfValueType type;
};

// Both ends are inclusive. Codes in no row, such as 100 or 1000, stay strings; if rows overlapped,
// the later one would win.
constexpr Range kRanges[] = {
    {5, 5, DxfValueType::Handle},
    {10, 59, DxfValueType::Double},
    {60, 79, DxfValueType::Int16},
    {90, 99, DxfValueType::Int32},
    {105, 105, DxfValueType::Handle},
    {110, 149, DxfValueType::Double},
    {160, 169, DxfValueType::Int64},
    {170, 179, DxfValueType::Int16},
    {210, 239, DxfValueType::Double},
    {270, 289, DxfValueType::Int16},
    {290, 299, DxfValueType::Bool},
    {310, 319, DxfValueType::Binary},
    {320, 369, DxfValueType::Handle},
    {370, 389, DxfValueType::Int16},
    {390, 399, DxfValueType::Handle},
    {400, 409, DxfValueType::Int16},
    {420, 429, DxfValueType::Int32},
    {440, 459, DxfValueType::Int32},
    {460, 469, DxfValueType::Double},
    {480, 481, DxfValueType::Handle},
    {1004, 1004, DxfValueType::Binary},
    {1005, 1005, DxfValueType::Handle},
    {1010, 1059, DxfValueType::Double},
    {1060, 1070, DxfValueType::Int16},
    {1071, 1071, DxfValueType::Int32},
};

constexpr std::array<DxfValueType, kMaxCode + 1> makeTable() {
  std::array<DxfValueType, kMaxCode + 1> t{};
  for (auto& v : t) v = DxfValueType::String;
  for (const Range& r : kRanges) {
    // A row ending above kMaxCode would index past the array, which constant evaluation rejects,
    // so raise kMaxTypedCode along with it.
    for (int c = r.first; c <= r.last; ++c) t[static_cast<size_t>(c)] = r.type;
  }
  return t;
}

}  // namespace

// constinit rules out run-time initialization, so static initializers elsewhere can already read
// the filled table.
constinit const std::array<DxfValueType, dxf_detail::kMaxTypedCode + 1> dxf_detail::kValueTypes = makeTable();
