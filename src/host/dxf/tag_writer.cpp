// ASCII tag writer; see tag_writer.h.
#include "host/dxf/tag_writer.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "host/dxf/atomic_file.h"

DxfTagWriter::DxfTagWriter() { mOut.reserve(1 << 20); }

void DxfTagWriter::clear() {
  mOut.clear();
  mErrorCount = 0;
  mError.clear();
}

void DxfTagWriter::problem(std::string message) {
  if (mErrorCount++ == 0) mError = std::move(message);
}

inline void DxfTagWriter::eol() {
  if (mCrlf) {
    mOut.append("\r\n", 2);
  } else {
    mOut.push_back('\n');
  }
}

inline void DxfTagWriter::code(int c) {
  if (c >= 0 && c < 1000) {
    char b[3] = {' ', ' ', static_cast<char>('0' + c % 10)};
    if (c >= 10) b[1] = static_cast<char>('0' + (c / 10) % 10);
    if (c >= 100) b[0] = static_cast<char>('0' + c / 100);
    mOut.append(b, 3);
  } else {
    char b[16];
    auto r = std::to_chars(b, b + sizeof b, c);
    for (std::ptrdiff_t pad = 3 - (r.ptr - b); pad > 0; --pad) mOut.push_back(' ');
    mOut.append(b, r.ptr);
  }
  eol();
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

void DxfTagWriter::real(double v, int c) {
  if (!std::isfinite(v)) {
    problem("non-finite value for group code " + std::to_string(c) + " written as 0.0");
    mOut.append("0.0", 3);
    return;
  }
  // Plain notation across the range drawings use, exponents outside it; either
  // way the shortest digits that read back to the same double.
  char b[40];
  double a = std::fabs(v);
  auto format =
      (a == 0.0 || (a >= 1e-5 && a < 1e16)) ? std::chars_format::fixed : std::chars_format::scientific;
  char* end = std::to_chars(b, b + sizeof b, v, format).ptr;
  char* e = static_cast<char*>(std::memchr(b, 'e', static_cast<size_t>(end - b)));
  char* mantissaEnd = e ? e : end;
  mOut.append(b, mantissaEnd);
  if (!std::memchr(b, '.', static_cast<size_t>(mantissaEnd - b))) mOut.append(".0", 2);
  if (e) {
    mOut.push_back('E');
    mOut.append(e + 1, end);
  }
}

void DxfTagWriter::tag(int c, double v) {
  code(c);
  real(v, c);
  eol();
}

void DxfTagWriter::tag(int c, int64_t v) {
  code(c);
  char b[24];
  mOut.append(b, std::to_chars(b, b + sizeof b, v).ptr);
  eol();
}

void DxfTagWriter::handle(int c, uint64_t h) {
  code(c);
  char b[24];
  char* end = std::to_chars(b, b + sizeof b, h, 16).ptr;
  for (char* p = b; p < end; ++p) {
    if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
  }
  mOut.append(b, end);
  eol();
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

bool DxfTagWriter::save(const std::string& path) {
  AtomicFile file(path);
  if (file.write(mOut)) return true;
  mError = file.error();
  return false;
}
