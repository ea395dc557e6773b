#include "host/db/dxfio.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace {
struct VersionName {
  AcDb::AcDbDwgVersion v;
  const char* name;
};
constexpr VersionName kVersions[] = {
    {AcDb::kDHL_1009, "AC1009"}, {AcDb::kDHL_1012, "AC1012"}, {AcDb::kDHL_1014, "AC1014"},
    {AcDb::kDHL_1015, "AC1015"}, {AcDb::kDHL_1018, "AC1018"}, {AcDb::kDHL_1021, "AC1021"},
    {AcDb::kDHL_1024, "AC1024"}, {AcDb::kDHL_1027, "AC1027"}, {AcDb::kDHL_1032, "AC1032"},
};

}  // namespace

std::string_view dxfTrimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool dwgVersionFromName(std::string_view acadver, AcDb::AcDbDwgVersion& out) {
  acadver = dxfTrimmed(acadver);
  for (const auto& v : kVersions)
    if (acadver == v.name) {
      out = v.v;
      return true;
    }
  // Versions in between (AC1006 ... AC1032+) map to the nearest one we know.
  if (acadver.size() == 6 && acadver.substr(0, 2) == "AC") {
    int n = std::atoi(std::string(acadver.substr(2)).c_str());
    if (n > 0 && n < 1012) { out = AcDb::kDHL_1009; return true; }
    if (n > 1032) { out = AcDb::kDHL_1032; return true; }
  }
  out = AcDb::kDHL_1015;
  return false;
}

const char* dwgVersionName(AcDb::AcDbDwgVersion v) {
  for (const auto& e : kVersions)
    if (e.v == v) return e.name;
  return "AC1015";
}

// Values of tags the tag reader did not parse (codes of string type that a
// class reads as numbers): a value that is no finite number reads as 0, and a
// real too large for an integer is clamped, never converted out of range.
double AcDbDxfIn::parseReal() const {
  std::string_view s = dxfTrimmed(mValue);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);  // some writers put a leading '+'
  double d = 0.0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (r.ec != std::errc() || !std::isfinite(d)) return 0.0;
  return d;
}

int64_t AcDbDxfIn::parseInteger() const {
  std::string_view s = dxfTrimmed(mValue);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc()) return v;
  // Integers written as reals ("1.0") by some programs.
  double d = 0.0;
  r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (r.ec != std::errc() || std::isnan(d)) return 0;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (d >= kLimit) return std::numeric_limits<int64_t>::max();
  if (d < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

int32_t AcDbDxfIn::integer() const {
  const int64_t v = integer64();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

uint64_t AcDbDxfIn::handle() const {
  std::string_view s = dxfTrimmed(mValue);
  uint64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v, 16);
  return v;
}

void AcDbDxfIn::fail(std::string message) {
  if (mError.empty()) {
    mError = std::move(message);
    mErrorLine = mLine;
  }
}

void AcDbDxfOut::storedTag(const DxfStoredTag& t) { mSink.text(t.code, t.value); }

// Writes the kept groups of one subclass once. When the class did not write the
// marker it is written here, so a reader files the tags under it again; a group
// that already starts with its marker (the document reader keeps it so for
// subclasses the class does not write) is not given a second one.
void AcDbDxfOut::flushKept(const std::string& subclass, bool markerWritten) {
  if (!mKept) return;
  for (const auto& f : mFlushed)
    if (f == subclass) return;
  mFlushed.push_back(subclass);
  bool marker = markerWritten || subclass.empty();
  for (const auto& g : *mKept) {
    if (g.subclass != subclass) continue;
    size_t from = 0;
    if (!g.tags.empty() && g.tags.front().code == 100 && g.tags.front().value == subclass) {
      if (marker) from = 1;
      marker = true;
    } else if (!marker) {
      text(100, subclass);
      marker = true;
    }
    for (size_t i = from; i < g.tags.size(); ++i) storedTag(g.tags[i]);
  }
}

void AcDbDxfOut::subclass(const char* name) {
  // Tags kept before any marker (R12 files, or object-level extras) are written
  // at the end (endObject); those of the previous subclass go before this marker.
  if (!mCurrent.empty()) flushKept(mCurrent, true);
  mCurrent = name;
  text(100, name);
}

void AcDbDxfOut::endObject() {
  if (!mKept) return;
  if (!mCurrent.empty()) flushKept(mCurrent, true);
  // Whatever stood under a marker this class does not write, or before any
  // marker, goes at the end so nothing is lost.
  for (const auto& g : *mKept) flushKept(g.subclass, false);
  mKept = nullptr;
}

static std::unordered_map<std::string, DxfClassResolver>& resolvers() {
  static std::unordered_map<std::string, DxfClassResolver> m;
  return m;
}
void registerDxfClassResolver(const char* dxfName, DxfClassResolver r) { resolvers()[dxfName] = r; }
DxfClassResolver dxfClassResolver(const std::string& dxfName) {
  auto it = resolvers().find(dxfName);
  return it == resolvers().end() ? nullptr : it->second;
}
