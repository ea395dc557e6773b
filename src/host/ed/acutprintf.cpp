#include "host/ed/acutprintf.h"

#include <cwchar>
#include <vector>

#include "host/ed/transcript.h"

namespace vqed {

std::wstring toWidePrintfFormat(const ACHAR* format) {
  std::wstring out;
  if (!format) return out;
  for (const ACHAR* p = format; *p; ++p) {
    out.push_back(*p);
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') {
      out.push_back(*p);
      continue;
    }
    // Flags, width, precision.
    while (*p && std::wcschr(L"-+ #0123456789.*'", *p)) out.push_back(*p++);
    // Length modifiers: remember an explicit narrow (h) or wide (l) one.
    bool narrow = false, wide = false;
    std::wstring len;
    while (*p && std::wcschr(L"hlLqjzt", *p)) {
      if (*p == L'h') narrow = true;
      if (*p == L'l') wide = true;
      len.push_back(*p++);
    }
    if (!*p) {
      out += len;
      break;
    }
    if (*p == L's' || *p == L'c') {
      if (narrow && len == L"h") {
        // %hs: a narrow string argument, which the wide printf takes as %s.
      } else if (!wide) {
        out += L"l";
      } else {
        out += len;
      }
    } else if (*p == L'S' || *p == L'C') {
      // %S on the host's platform is the other width: a narrow argument.
      out.push_back(static_cast<wchar_t>(*p == L'S' ? L's' : L'c'));
      continue;
    } else {
      out += len;
    }
    out.push_back(*p);
  }
  return out;
}

std::wstring hostFormatV(const ACHAR* format, va_list args) {
  if (!format) return {};
  std::wstring fmt = toWidePrintfFormat(format);
  std::vector<wchar_t> buf(256);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vswprintf(buf.data(), buf.size(), fmt.c_str(), copy);
    va_end(copy);
    if (n >= 0) return std::wstring(buf.data(), static_cast<size_t>(n));
    // vswprintf gives -1 both when the buffer is short and on an encoding
    // error; past a megacharacter it is the latter.
    if (buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 4);
  }
}

std::wstring hostFormat(const ACHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::wstring s = hostFormatV(format, ap);
  va_end(ap);
  return s;
}
}  // namespace vqed

int acutPrintf(const ACHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::wstring s = vqed::hostFormatV(format, ap);
  va_end(ap);
  vqed::transcriptWrite(s);
  return static_cast<int>(s.size());
}
