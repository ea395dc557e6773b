/*
 * Converts text between wide characters and UTF-8, manages the buffers handed out to callers, and
 * decides when two symbol names are the same. Names are compared through a folded key: pure ASCII
 * names are folded byte by byte, while others are decoded, folded per character and encoded again.
 * Neither conversion reports an error; what cannot be represented becomes U+FFFD.
 */
#include "host/db/acstring.h"

#include <cstring>
#include <cwctype>

std::string toUtf8(std::wstring_view w) {
  std::string out;
  out.reserve(w.size());
  for (wchar_t wc : w) {
    // The unsigned cast sends a negative wchar_t to the last branch, which writes U+FFFD, instead
    // of the ASCII one.
    uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // A surrogate has no UTF-8 form of its own; its replacement also takes three bytes, so this
      // branch can go on to encode it.
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

// Malformed sequences (a stray continuation byte, a lead byte without its
// continuations, overlong forms, surrogates, beyond U+10FFFF) give one U+FFFD
// per offending byte, so a bad byte never swallows the characters after it.
std::wstring fromUtf8(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<wchar_t>(c));
      ++i;
      continue;
    }
    size_t len = 0;
    // min is the smallest code point that needs the sequence length, which is how overlong forms
    // are caught: C0 80 decodes to 0, below 0x80. For C3 A9, cp starts as 3 and becomes (3 << 6) |
    // 0x29 = 0xE9.
    uint32_t cp = 0, min = 0;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1Fu; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0Fu; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07u; min = 0x10000; }
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      unsigned char b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (b & 0x3Fu);
    }
    if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(static_cast<wchar_t>(cp));
      i += len;
    } else {
      out.push_back(static_cast<wchar_t>(0xFFFD));
      ++i;
    }
  }
  return out;
}

ACHAR* acutNewString(std::wstring_view w) {
  ACHAR* p = new ACHAR[w.size() + 1];
  std::wmemcpy(p, w.data(), w.size());
  p[w.size()] = L'\0';
  return p;
}

ACHAR* acutNewStringUtf8(std::string_view s) { return acutNewString(fromUtf8(s)); }

// Clearing the caller's pointer makes a second call on it harmless, as deleting null does nothing.
void acutDelBuffer(ACHAR*& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

static uint32_t foldChar(uint32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  return static_cast<uint32_t>(std::towupper(static_cast<wint_t>(c)));
}

std::string symbolNameKey(std::string_view name) {
  bool ascii = true;
  for (char ch : name)
    if (static_cast<unsigned char>(ch) >= 0x80) { ascii = false; break; }
  if (ascii) {
    std::string k(name);
    for (char& ch : k)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return k;
  }
  std::wstring w = fromUtf8(name);
  for (wchar_t& c : w) {
    // With the ranges below 0x44F becomes 0x42F, 0x451 becomes 0x401 and 0xE9 becomes 0xC9. 0xF7
    // is the division sign, not a letter, so it is kept out of the shift.
    uint32_t u = static_cast<uint32_t>(c);
    // Cyrillic and Latin-1 letters fold as the host does; towupper depends on the
    // C locale, so fold the common ranges by hand.
    if (u >= 0x430 && u <= 0x44F) u -= 0x20;
    else if (u >= 0x450 && u <= 0x45F) u -= 0x50;
    else if (u >= 0xE0 && u <= 0xFE && u != 0xF7) u -= 0x20;
    else u = foldChar(u);
    c = static_cast<wchar_t>(u);
  }
  return toUtf8(w);
}

// The byte loop can only prove equality, without building keys. A mismatch there is not final,
// since letters outside ASCII may still fold together, so the keys decide.
bool symbolNameEquals(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    bool eq = true;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x == y) continue;
      // The letter test is needed because other pairs, such as '@' and '`', also differ by just
      // 0x20.
      if ((x ^ y) == 0x20 && ((x | 0x20) >= 'a' && (x | 0x20) <= 'z')) continue;
      eq = false;
      break;
    }
    if (eq) return true;
  }
  return symbolNameKey(a) == symbolNameKey(b);
}
