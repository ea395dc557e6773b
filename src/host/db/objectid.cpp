#include "host/db/objectid.h"

#include <charconv>

AcDbHandle AcDbHandle::fromText(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  uint64_t h = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), h, 16);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return AcDbHandle();
  return AcDbHandle(h);
}

std::string AcDbHandle::text() const {
  char b[24];
  char* e = std::to_chars(b, b + sizeof b, mValue, 16).ptr;
  for (char* p = b; p < e; ++p)
    if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
  return std::string(b, e);
}
