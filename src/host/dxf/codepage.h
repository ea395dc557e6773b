// Text of drawing files before R2007 is stored in the drawing's code page
// ($DWGCODEPAGE), with characters outside it written as "\U+XXXX" (and, by older
// Asian versions, "\M+NXXXX"). From R2007 on the text is UTF-8. Inside the host
// every string is UTF-8; these two classes convert at the file boundary.
//
// Single-byte code pages go through a 256-entry table built once from iconv, so
// decoding costs one table look-up per byte; multi-byte pages (932, 936, 949, 950,
// 1361) call iconv per string. Pure ASCII without a backslash is never copied.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The iconv name for a $DWGCODEPAGE value ("ANSI_1251" -> "CP1251",
// "MAC-ROMAN" -> "MACINTOSH", "ASCII" -> "CP1252"); names are case-blind.
// Empty when the name is not one the host knows; "UTF-8"/"UTF8" map to "UTF-8".
std::string dxfIconvName(std::string_view dwgcodepage);

// Appends the UTF-8 form of `cp` (U+FFFD for surrogates and values above U+10FFFF).
void dxfAppendUtf8(std::string& out, uint32_t cp);

// A byte the drawing's code page leaves undefined is kept as the private-use
// character U+F700 + byte, and written back as that byte: text a file holds is
// never lost to a replacement character.
constexpr uint32_t kDxfRawByteBase = 0xF700;

class DxfTextDecoder {
 public:
  DxfTextDecoder();  // ANSI_1252, the host's default code page
  ~DxfTextDecoder();
  DxfTextDecoder(const DxfTextDecoder&) = delete;
  DxfTextDecoder& operator=(const DxfTextDecoder&) = delete;

  // Later strings are decoded from this code page. False (and no change) for a
  // name iconv cannot convert.
  bool setCodepage(std::string_view dwgcodepage);
  // R2007 and later: strings are UTF-8; invalid bytes become U+FFFD. Off returns
  // to the last code page set.
  void setUtf8(bool on);
  bool utf8() const { return mMode == Mode::Utf8; }

  // Decodes `raw` to UTF-8 and expands "\U+XXXX" / "\M+NXXXX". The result is
  // either `raw` itself (nothing to change) or a view of `scratch`.
  std::string_view decode(std::string_view raw, std::string& scratch);

 private:
  enum class Mode { Utf8, Table, Iconv };
  struct Entry {
    char bytes[3];
    uint8_t len;
  };
  void decodeTable(std::string_view raw, std::string& out) const;
  void decodeIconv(std::string_view raw, std::string& out);
  void expandEscapes(std::string& s);
  bool decodeMbcs(int page, uint16_t code, uint32_t& cp);

  Mode mMode = Mode::Table;
  Mode mPageMode = Mode::Table;  // what setUtf8(false) returns to
  std::array<Entry, 128> mHigh{};  // bytes 0x80..0xFF of a single-byte page
  void* mIconv = reinterpret_cast<void*>(-1);
  std::array<void*, 6> mMbcs;  // iconv handles for "\M+N" pages, opened on demand
};

class DxfTextEncoder {
 public:
  DxfTextEncoder();  // ANSI_1252
  ~DxfTextEncoder();
  DxfTextEncoder(const DxfTextEncoder&) = delete;
  DxfTextEncoder& operator=(const DxfTextEncoder&) = delete;

  bool setCodepage(std::string_view dwgcodepage);
  void setUtf8(bool on);
  bool utf8() const { return mMode == Mode::Utf8; }

  // Appends `utf8` in the output encoding. A character the code page cannot hold
  // becomes "\U+XXXX" (a UTF-16 surrogate pair of escapes above U+FFFF); invalid
  // UTF-8 input becomes U+FFFD (or its escape).
  void encode(std::string_view utf8, std::string& out);

 private:
  enum class Mode { Utf8, Table, Iconv };
  void encodeChar(uint32_t cp, std::string& out);

  Mode mMode = Mode::Table;
  Mode mPageMode = Mode::Table;
  std::vector<uint8_t> mReverse;  // BMP code point -> byte (0 = not in the page)
  void* mIconv = reinterpret_cast<void*>(-1);
};
