// ASCII tag writer; see tag_writer.h.
#include "host/dxf/tag_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>

#include "host/dxf/atomic_file.h"

DxfTagWriter::DxfTagWriter() { mOut.reserve(1 << 20); }

void DxfTagWriter::reserve(size_t bytes) {
  // A stream never holds much more than a chunk (plus the largest object).
  if (mStream) bytes = std::min(bytes, 2 * kChunk);
  mOut.reserve(bytes);
#ifdef MADV_HUGEPAGE
  // Filling a fresh buffer of many megabytes in 4 KB pages costs a page fault
  // each, which on some machines takes longer than formatting the tags. The
  // 2 MB-aligned inside of the buffer is ours alone, so it may ask for huge pages
  // (a hint: where they are off nothing changes).
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (mOut.capacity() >= 4 * kHuge) {
    auto begin = reinterpret_cast<uintptr_t>(mOut.data());
    uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1);
    uintptr_t to = (begin + mOut.capacity()) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
#endif
}

void DxfTagWriter::clear() {
  mOut.clear();
  mErrorCount = 0;
  mError.clear();
}

void DxfTagWriter::problem(std::string message) {
  if (mErrorCount++ == 0) mError = std::move(message);
}

inline char* DxfTagWriter::eolAt(char* b) const {
  if (mCrlf) *b++ = '\r';
  *b++ = '\n';
  return b;
}

inline void DxfTagWriter::eol() {
  if (mCrlf) {
    mOut.append("\r\n", 2);
  } else {
    mOut.push_back('\n');
  }
}

inline char* DxfTagWriter::codeLine(char* b, int c) const {
  if (c >= 0 && c < 1000) {
    b[0] = c >= 100 ? static_cast<char>('0' + c / 100) : ' ';
    b[1] = c >= 10 ? static_cast<char>('0' + (c / 10) % 10) : ' ';
    b[2] = static_cast<char>('0' + c % 10);
    b += 3;
  } else {
    char d[16];
    auto r = std::to_chars(d, d + sizeof d, c);
    for (std::ptrdiff_t pad = 3 - (r.ptr - d); pad > 0; --pad) *b++ = ' ';
    b = std::copy(d, r.ptr, b);
  }
  return eolAt(b);
}

inline void DxfTagWriter::code(int c) {
  char b[24];
  mOut.append(b, codeLine(b, c));
}

void DxfTagWriter::tag(int c, std::string_view utf8) {
  code(c);
  if (std::memchr(utf8.data(), '\n', utf8.size()) || std::memchr(utf8.data(), '\r', utf8.size())) {
    // A line break would end the value early and shift every later tag.
    std::string flat(utf8);
    for (char& ch : flat) {
      if (ch == '\n' || ch == '\r') ch = ' ';
    }
    problem("line break in the value of group code " + std::to_string(c) + " written as a space");
    mEncoder.encode(flat, mOut);
  } else {
    mEncoder.encode(utf8, mOut);
  }
  eol();
}

char* DxfTagWriter::real(char* b, double v, int c) {
  if (!std::isfinite(v)) {
    problem("non-finite value for group code " + std::to_string(c) + " written as 0.0");
    std::memcpy(b, "0.0", 3);
    return b + 3;
  }
  // Plain notation across the range drawings use, exponents outside it; either
  // way the shortest digits that read back to the same double.
  double a = std::fabs(v);
  auto format =
      (a == 0.0 || (a >= 1e-5 && a < 1e16)) ? std::chars_format::fixed : std::chars_format::scientific;
  char* end = std::to_chars(b, b + 40, v, format).ptr;
  char* e = static_cast<char*>(std::memchr(b, 'e', static_cast<size_t>(end - b)));
  char* mantissaEnd = e ? e : end;
  if (!std::memchr(b, '.', static_cast<size_t>(mantissaEnd - b))) {
    // Room for ".0" before the exponent, if any.
    std::memmove(mantissaEnd + 2, mantissaEnd, static_cast<size_t>(end - mantissaEnd));
    mantissaEnd[0] = '.';
    mantissaEnd[1] = '0';
    end += 2;
    if (e) e += 2;
  }
  if (e) *e = 'E';
  return end;
}

// Numeric tags are formatted on the stack and appended in one piece.
void DxfTagWriter::tag(int c, double v) {
  char b[96];
  char* p = codeLine(b, c);
  p = real(p, v, c);
  mOut.append(b, eolAt(p));
}

void DxfTagWriter::tag(int c, int64_t v) {
  char b[64];
  char* p = codeLine(b, c);
  p = std::to_chars(p, p + 24, v).ptr;
  mOut.append(b, eolAt(p));
}

void DxfTagWriter::handle(int c, uint64_t h) {
  char b[64];
  char* p = codeLine(b, c);
  char* end = std::to_chars(p, p + 24, h, 16).ptr;
  for (; p < end; ++p) {
    if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
  }
  mOut.append(b, eolAt(end));
}

void DxfTagWriter::point(int baseCode, double x, double y) {
  tag(baseCode, x);
  tag(baseCode + 10, y);
}

void DxfTagWriter::point(int baseCode, double x, double y, double z) {
  tag(baseCode, x);
  tag(baseCode + 10, y);
  tag(baseCode + 20, z);
}

void DxfTagWriter::spill() {
  if (!mStreamFailed && !mStream->append(mOut)) mStreamFailed = true;
  mOut.clear();
}

bool DxfTagWriter::finishStream() {
  if (!mStream) return false;
  spill();
  return !mStreamFailed;
}

bool DxfTagWriter::save(const std::string& path) {
  AtomicFile file(path);
  if (file.write(mOut)) return true;
  mError = file.error();
  return false;
}
