// Writes tags as an ASCII drawing file the way the host does: group codes
// right-aligned in three columns, CRLF line ends, text in the drawing's code
// page before R2007 (characters it lacks as "\U+XXXX") and UTF-8 from R2007 on.
// Everything goes to one in-memory buffer, or to a file a chunk at a time when
// streaming; save() replaces the target file atomically.
//
// Reals are written in the shortest form that reads back to the same double,
// plain from 1e-5 to 1e16 and with an exponent outside, always with a decimal
// point ("1.0", "1.0E-300") so that no reader takes them for integers. A
// non-finite real is written as 0.0 and a value with a line break has it
// replaced by a space; both count as errors.
#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "host/dxf/codepage.h"

class AtomicFile;

class DxfTagWriter {
 public:
  DxfTagWriter();

  bool setCodepage(const std::string& dwgcodepage) { return mEncoder.setCodepage(dwgcodepage); }
  void setUtf8(bool on) { mEncoder.setUtf8(on); }
  void setCrlf(bool on) { mCrlf = on; }  // default on; off writes LF

  void tag(int code, std::string_view utf8);
  void tag(int code, const char* utf8) { tag(code, std::string_view(utf8)); }
  void tag(int code, double v);
  void tag(int code, int64_t v);
  template <std::integral T>
  void tag(int code, T v) {
    tag(code, static_cast<int64_t>(v));
  }
  void handle(int code, uint64_t h);  // uppercase hex, no leading zeros
  void point(int baseCode, double x, double y);
  void point(int baseCode, double x, double y, double z);

  const std::string& data() const { return mOut; }
  // Hands the buffer over (the writer is empty afterwards), sparing a copy of
  // a whole file.
  std::string takeData() { return std::move(mOut); }
  void clear();
  // Room for `bytes`; a large buffer is backed by huge pages where the system
  // offers them on request.
  void reserve(size_t bytes);

  // Writes the buffer to `path` through AtomicFile. False with error().
  bool save(const std::string& path);

  // Streaming: from now on the buffer goes to `file` (begun by the caller)
  // whenever flushChunk() finds a chunk's worth in it, so that a large file is
  // never held whole in memory; finishStream() sends the rest. data() then
  // holds only what was not sent yet. After a failed append nothing more is
  // sent and finishStream() answers false (the file's error() says why).
  void streamTo(AtomicFile* file) { mStream = file; }
  void flushChunk() {
    if (mStream && mOut.size() >= kChunk) spill();
  }
  bool finishStream();

  int errorCount() const { return mErrorCount; }
  // Why the last save failed, else the first problem met; empty when none.
  const std::string& error() const { return mError; }

 private:
  void code(int c);
  void eol();
  // The group code line and its line end into `b`; returns the end.
  char* codeLine(char* b, int c) const;
  char* eolAt(char* b) const;
  char* real(char* b, double v, int c);
  void problem(std::string message);
  void spill();

  // Big enough to keep system calls few, small enough to stay in the cache
  // while the system copies it.
  static constexpr size_t kChunk = size_t{256} << 10;
  std::string mOut;
  AtomicFile* mStream = nullptr;
  bool mStreamFailed = false;
  DxfTextEncoder mEncoder;
  bool mCrlf = true;
  int mErrorCount = 0;
  std::string mError;
};
