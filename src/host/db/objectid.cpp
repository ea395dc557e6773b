#include "host/db/objectid.h"

#include <charconv>

#include "host/db/dxfio.h"

AcDbHandle AcDbHandle::fromText(std::string_view s) {
  s = dxfTrimmed(s);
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
