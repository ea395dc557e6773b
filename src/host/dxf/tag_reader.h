// Streams the tags of a drawing file, ASCII or binary, as (group code, UTF-8
// value, line). The whole file is read into memory once (not mapped: a file
// that another program truncates while it is read would kill the process with
// SIGBUS); tags are views into it (or into one reused buffer for decoded
// text), so reading allocates nothing per tag. Numeric values are checked while reading, so a bad number fails at its
// line and the as*() accessors need not check again.
//
// Accepted ASCII: LF or CRLF line ends, a UTF-8 byte order mark, blanks around
// group codes and numbers, integer codes written as reals ("1.0"). Accepted
// binary: the R12 form (one-byte group codes, 255 escaping a two-byte one) and
// the R13+ form (two-byte little-endian codes), told apart by the first tag.
//
// Errors read "<file>:<line>: <message>" ("<file>:offset <n>: ..." in binary
// files); after one, next() answers false.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/dxf/codepage.h"
#include "host/dxf/tag_types.h"

class DxfTagReader {
 public:
  DxfTagReader() = default;
  ~DxfTagReader();
  DxfTagReader(const DxfTagReader&) = delete;
  DxfTagReader& operator=(const DxfTagReader&) = delete;

  // Reads the file; false (and error()) when it cannot be read or is a
  // binary file shorter than its sentinel.
  bool open(const std::string& path);
  // The same from memory; `name` stands for the file in messages.
  bool openBuffer(std::string data, const std::string& name);
  // The same from memory the caller keeps alive while this reader reads it.
  bool openView(std::string_view data, const std::string& name);
  bool isBinary() const { return mBinary; }
  size_t size() const { return mData.size(); }  // of the whole file
  std::string_view data() const { return mData; }  // the whole file

  // The next tag; false at the end of the file or on an error (see ok()).
  bool next(DxfTag& tag);
  // Makes the next call of next() return the last tag again (one tag only).
  void pushBack();
  bool ok() const { return mError.empty(); }
  const std::string& error() const { return mError; }

  // How later string tags are decoded; see DxfTextDecoder. The default is
  // ANSI_1252 until the header says otherwise.
  bool setCodepage(const std::string& dwgcodepage) { return mDecoder.setCodepage(dwgcodepage); }
  void setUtf8(bool on) { mDecoder.setUtf8(on); }

  // Values of tags this reader validated. An integer written as a real is
  // truncated toward zero; a handle that is not hex gives 0.
  static double asDouble(const DxfTag& tag);
  static int32_t asInt(const DxfTag& tag);
  static int64_t asInt64(const DxfTag& tag);
  static uint64_t asHandle(const DxfTag& tag);

 private:
  bool start();
  bool nextAscii(DxfTag& tag);
  bool nextBinary(DxfTag& tag);
  bool fail(long long where, const std::string& message);
  void release();

  std::string mPath;
  std::string_view mData;  // mBytes, mOwned or the caller's
  std::unique_ptr<char[]> mBytes;  // a file's bytes (not zero-filled first)
  std::string mOwned;
  size_t mPos = 0;
  int mLine = 1;
  bool mBinary = false;
  bool mTwoByteCodes = false;
  bool mPushed = false;
  DxfTag mLast;
  std::string mText;  // decoded string or hex of a binary chunk
  char mNumber[40];   // a binary file's number as text
  std::string mError;
  DxfTextDecoder mDecoder;
};
