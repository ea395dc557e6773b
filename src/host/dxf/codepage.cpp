// Code page <-> UTF-8 conversion for drawing files; see codepage.h.
#include "host/dxf/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// Converts drawing text between a file's code page and UTF-8, in both directions. A header code
// page name is mapped to an iconv name, then probed: a single-byte page becomes a lookup table,
// and other pages keep an open iconv descriptor. The decoder hands back untouched ASCII without
// copying, converts high bytes first and expands \U+ and \M+ escapes afterwards. The encoder
// reverses this and writes an escape for a character the page cannot hold. Bytes a page does not
// define travel as code points from kDxfRawByteBase up, so they return as the same bytes.
// setCodepage() chooses the page; setUtf8() switches it off and on without losing it.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// Folds ASCII letters only, so the result does not depend on the locale. A trailing carriage
// return is cut too, otherwise a value from a CRLF line would match none of the names in
// dxfIconvName.
std::string lowerTrimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

// An empty string counts as false, which makes a bare "ansi_" or "dos" an unknown page and not
// "CP".
bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Four hex digits at s[i..i+3], or -1.
int hex4(const std::string& s, size_t i) {
  // Checked before any digit is read, so callers may pass an index near or past the end of the
  // string.
  if (i + 4 > s.size()) return -1;
  int v = 0;
  for (size_t k = 0; k < 4; ++k) {
    int d = hexDigit(s[i + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Decodes one UTF-8 sequence at p (p < end). Returns the code point and its
// length in `len`; an invalid or truncated sequence gives U+FFFD with len 1.
uint32_t nextUtf8(const unsigned char* p, const unsigned char* end, size_t& len) {
  unsigned char c = p[0];
  if (c < 0x80) {
    len = 1;
    return c;
  }
  size_t n;
  uint32_t cp;
  uint32_t min;
  // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards would exceed U+10FFFF, so they
  // fall to the last branch together with stray continuation bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
    min = 0x10000;
  } else {
    len = 1;
    return 0xFFFD;
  }
  if (static_cast<size_t>(end - p) < n) {
    len = 1;
    return 0xFFFD;
  }
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) {
      len = 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF and surrogates. For example E0 80 AF decodes to
  // 0x2F, which is below the three-byte minimum 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    len = 1;
    return 0xFFFD;
  }
  len = n;
  return cp;
}

// Appends `raw` as valid UTF-8, each invalid byte replaced by U+FFFD.
void appendValidUtf8(std::string_view raw, std::string& out) {
  auto p = reinterpret_cast<const unsigned char*>(raw.data());
  auto end = p + raw.size();
  while (p < end) {
    size_t len;
    uint32_t cp = nextUtf8(p, end, len);
    if (cp == 0xFFFD && len == 1) {
      dxfAppendUtf8(out, 0xFFFD);
    } else {
      out.append(reinterpret_cast<const char*>(p), len);
    }
    p += len;
  }
}

// Accepts a real U+FFFD in the text, since only the length 1 result marks an error.
bool isValidUtf8(std::string_view raw) {
  auto p = reinterpret_cast<const unsigned char*>(raw.data());
  auto end = p + raw.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    size_t len;
    uint32_t cp = nextUtf8(p, end, len);
    if (cp == 0xFFFD && len == 1) return false;
    p += len;
  }
  return true;
}

// What a raw string needs: bit 0 a byte >= 0x80, bit 1 a backslash. Eight
// bytes at a time, as most strings pass untouched.
unsigned scanRaw(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  constexpr uint64_t kBackslashes = kOnes * static_cast<unsigned char>('\\');
  uint64_t high = 0;
  uint64_t backslash = 0;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    high |= w;
    // Subtracting one from each byte borrows into the top bit where the byte was zero, and ~x
    // drops bytes whose top bit was already set. A borrow can mark a neighbour falsely, but only
    // above a true zero byte, so the test for "any backslash" stays exact.
    const uint64_t x = w ^ kBackslashes;  // a zero byte where there was a backslash
    backslash |= (x - kOnes) & ~x & kHighs;
  }
  unsigned tail = 0;
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The remaining bytes land in the lowest byte of `high`, where the same kHighs mask finds
    // them.
    high |= c;
    tail |= (c == '\\');
  }
  return ((high & kHighs) != 0 ? 1u : 0u) | ((backslash != 0 || tail != 0) ? 2u : 0u);
}

// Code points of the bytes 0x80..0xFF of a page (U+FFFD where it has none).
// False when the page is not single-byte: some byte starts a longer sequence
// (EINVAL when alone) or stands for more than one character.
bool highByteTable(const std::string& iconvName, std::array<uint32_t, 128>& cps) {
  iconv_t cd = iconv_open("UTF-32LE", iconvName.c_str());
  if (cd == kNoIconv) return false;
  bool single = true;
  for (int b = 0x80; b <= 0xFF && single; ++b) {
    char in = static_cast<char>(b);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = &in;
    size_t il = 1;
    unsigned char buf[16];
    char* op = reinterpret_cast<char*>(buf);
    size_t ol = sizeof buf;
    uint32_t& cp = cps[static_cast<size_t>(b - 0x80)];
    // Stays in place when iconv rejects the byte (EILSEQ) or yields nothing, which marks it as
    // undefined for both setCodepage functions.
    cp = 0xFFFD;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
      if (errno == EINVAL) single = false;
      continue;
    }
    // Some converters hold a character back in case a combining mark follows; this flush brings it
    // out so it is counted below.
    iconv(cd, nullptr, nullptr, &op, &ol);
    size_t n = static_cast<size_t>(reinterpret_cast<unsigned char*>(op) - buf);
    if (n > 4) single = false;
    if (n == 4) {
      cp = buf[0] | (static_cast<uint32_t>(buf[1]) << 8) | (static_cast<uint32_t>(buf[2]) << 16) |
           (static_cast<uint32_t>(buf[3]) << 24);
    }
  }
  iconv_close(cd);
  return single;
}

// Converts `in` completely; false when iconv rejects any of it.
bool iconvWhole(iconv_t cd, std::string_view in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[64];
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  char* op = buf;
  size_t ol = sizeof buf;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
  out.assign(buf, static_cast<size_t>(op - buf));
  return true;
}

// Indexed by the digit after "\M+". Slot 0 has no page, and decodeMbcs refuses it before looking
// here.
const char* const kMbcsPages[6] = {nullptr, "CP932", "CP950", "CP949", "JOHAB", "GBK"};

}  // namespace

// Turns a header value into a name for iconv_open, or an empty string when the form is unknown:
// "ANSI_1252" gives "CP1252", "dos850" gives "CP850", "ISO8859-1" gives "ISO-8859-1". It does not
// check that iconv has the page; setCodepage finds that out by opening it.
std::string dxfIconvName(std::string_view dwgcodepage) {
  std::string n = lowerTrimmed(dwgcodepage);
  std::string_view v = n;
  if (v.starts_with("ansi_")) {
    std::string_view d = v.substr(5);
    if (!allDigits(d)) return {};
    if (d == "1361") return "JOHAB";
    return "CP" + std::string(d);
  }
  if (v.starts_with("dos")) {
    std::string_view d = v.substr(3);
    return allDigits(d) ? "CP" + std::string(d) : std::string();
  }
  if (v.starts_with("iso8859-") || v.starts_with("iso8859_")) {
    std::string_view d = v.substr(8);
    return allDigits(d) ? "ISO-8859-" + std::string(d) : std::string();
  }
  if (v.starts_with("cp") && allDigits(v.substr(2))) return upper(v);
  if (v == "mac-roman" || v == "mac_roman" || v == "macroman") return "MACINTOSH";
  if (v == "ascii" || v == "us-ascii") return "CP1252";  // high bytes in such files are Windows Latin-1
  if (v == "big5") return "BIG5";
  if (v == "gb2312") return "GBK";
  if (v == "ksc5601") return "CP949";
  if (v == "johab") return "JOHAB";
  if (v == "utf-8" || v == "utf8") return "UTF-8";
  return {};
}

// Surrogates and values past U+10FFFF become U+FFFD, so the appended bytes are valid UTF-8 for any
// input. Example: U+20AC takes the three-byte branch and gives E2 82 AC.
void dxfAppendUtf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// ---------------------------------------------------------------- decoder

DxfTextDecoder::DxfTextDecoder() {
  // decodeMbcs and the destructor take any other value for an open descriptor, so every slot must
  // hold the invalid one from the start.
  mMbcs.fill(reinterpret_cast<void*>(-1));
  setCodepage("ANSI_1252");
}

DxfTextDecoder::~DxfTextDecoder() {
  if (mIconv != kNoIconv) iconv_close(static_cast<iconv_t>(mIconv));
  for (void* h : mMbcs) {
    if (h != kNoIconv) iconv_close(static_cast<iconv_t>(h));
  }
}

// On failure the previous page stays in force, because members change only after the new page has
// been opened. Choosing UTF-8 leaves the loaded page alone, so setUtf8(false) returns to it.
bool DxfTextDecoder::setCodepage(std::string_view dwgcodepage) {
  std::string name = dxfIconvName(dwgcodepage);
  // A name the mapping does not know is still offered to iconv, in upper case.
  if (name.empty()) name = upper(lowerTrimmed(dwgcodepage));
  if (name == "UTF-8") {
    setUtf8(true);
    return true;
  }
  if (name.empty()) return false;
  std::array<uint32_t, 128> cps;
  // Fails for a multi-byte page as well as for an unknown one; the iconv_open below tells the two
  // apart.
  if (highByteTable(name, cps)) {
    for (size_t i = 0; i < cps.size(); ++i) {
      std::string u;
      // An undefined byte gets its own code point, offset by its value, so the encoder can restore
      // it where U+FFFD would lose it.
      dxfAppendUtf8(u, cps[i] == 0xFFFD ? kDxfRawByteBase + 0x80 + static_cast<uint32_t>(i) : cps[i]);
      std::memcpy(mHigh[i].bytes, u.data(), u.size());
      mHigh[i].len = static_cast<uint8_t>(u.size());
    }
    if (mIconv != kNoIconv) iconv_close(static_cast<iconv_t>(mIconv));
    mIconv = kNoIconv;
    mMode = mPageMode = Mode::Table;
    return true;
  }
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == kNoIconv) return false;
  if (mIconv != kNoIconv) iconv_close(static_cast<iconv_t>(mIconv));
  mIconv = cd;
  mMode = mPageMode = Mode::Iconv;
  return true;
}

void DxfTextDecoder::setUtf8(bool on) { mMode = on ? Mode::Utf8 : mPageMode; }

// The result views either `raw` or `scratch`, so it holds only while both are alive and unchanged.
// `raw` must not itself point into `scratch`, which is resized while `raw` is being read.
std::string_view DxfTextDecoder::decode(std::string_view raw, std::string& scratch) {
  unsigned need = scanRaw(raw);
  if (need == 0) return raw;
  if (need & 1u) {
    switch (mMode) {
      case Mode::Utf8:
        if (!(need & 2u) && isValidUtf8(raw)) return raw;
        scratch.clear();
        appendValidUtf8(raw, scratch);
        break;
      case Mode::Table:
        decodeTable(raw, scratch);
        break;
      case Mode::Iconv:
        decodeIconv(raw, scratch);
        break;
    }
  } else {
    scratch.assign(raw);
  }
  // Runs after the conversion because in pages such as CP932 the second byte of a character can be
  // 0x5C. In the decoded UTF-8 a backslash byte is a real backslash.
  if (need & 2u) expandEscapes(scratch);
  return scratch;
}

void DxfTextDecoder::decodeTable(std::string_view raw, std::string& out) const {
  // Three bytes per input byte is the worst case. It also leaves room for the loop to copy three
  // bytes every time and advance by the true length, the surplus being overwritten by the next
  // character or cut by the final resize.
  out.resize(raw.size() * 3);
  char* o = out.data();
  for (unsigned char c : raw) {
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else {
      const Entry& e = mHigh[c - 0x80];
      o[0] = e.bytes[0];
      o[1] = e.bytes[1];
      o[2] = e.bytes[2];
      o += e.len;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

void DxfTextDecoder::decodeIconv(std::string_view raw, std::string& out) {
  auto cd = static_cast<iconv_t>(mIconv);
  // The descriptor is shared by successive strings, and an earlier one may have left it in a
  // shifted state.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(raw.size() * 4 + 16);
  char* ip = const_cast<char*>(raw.data());
  size_t il = raw.size();
  size_t used = 0;
  while (true) {
    // Recomputed on every pass, since a resize may have moved the buffer. iconv has advanced `ip`
    // and `il` past what it converted, so the loop resumes there.
    char* op = out.data() + used;
    size_t ol = out.size() - used;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    used = static_cast<size_t>(op - out.data());
    if (r != static_cast<size_t>(-1)) {
      if (il == 0) {
        iconv(cd, nullptr, nullptr, &op, &ol);
        used = static_cast<size_t>(op - out.data());
        break;
      }
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // A byte the page does not define (EILSEQ) or a sequence cut at the end
    // (EINVAL): keep the byte and go on with the next.
    std::string kept;
    dxfAppendUtf8(kept, kDxfRawByteBase + static_cast<unsigned char>(*ip));
    if (out.size() - used < kept.size()) out.resize(out.size() + 16);
    std::memcpy(out.data() + used, kept.data(), kept.size());
    used += kept.size();
    ++ip;
    --il;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (il == 0) break;
  }
  out.resize(used);
}

// Takes the digit and the four hex digits of a \M+ escape. Converters are opened on first use and
// kept for the destructor to close. A code below 0x100 is passed as one byte, and the result must
// be exactly one character. Example: "\M+182A0" is page 1, bytes 82 A0, which CP932 maps to
// U+3042.
bool DxfTextDecoder::decodeMbcs(int page, uint16_t code, uint32_t& cp) {
  if (page < 1 || page > 5) return false;
  auto& h = mMbcs[static_cast<size_t>(page)];
  if (h == kNoIconv) h = iconv_open("UTF-32LE", kMbcsPages[page]);
  if (h == kNoIconv) return false;
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  std::string_view src = (code >> 8) ? std::string_view(in, 2) : std::string_view(in + 1, 1);
  std::string out;
  if (!iconvWhole(static_cast<iconv_t>(h), src, out) || out.size() != 4) return false;
  auto u = reinterpret_cast<const unsigned char*>(out.data());
  cp = static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) |
       (static_cast<uint32_t>(u[2]) << 16) | (static_cast<uint32_t>(u[3]) << 24);
  return true;
}

// Expands in place: every escape is longer than the UTF-8 it stands for.
void DxfTextDecoder::expandEscapes(std::string& s) {
  size_t r = 0;
  size_t w = 0;
  std::string one;
  while (r < s.size()) {
    char c = s[r];
    if (c == '\\' && r + 2 < s.size() && s[r + 2] == '+') {
      if (s[r + 1] == 'U') {
        int v = hex4(s, r + 3);
        // Excludes malformed digits (-1) and also zero, so "\U+0000" stays as written and puts no
        // NUL into the text.
        if (v > 0) {
          uint32_t cp = static_cast<uint32_t>(v);
          size_t len = 7;
          // Two escapes in a row may form a surrogate pair, 14 characters in all. A surrogate
          // without its partner is consumed alone and becomes U+FFFD in dxfAppendUtf8.
          if (cp >= 0xD800 && cp <= 0xDBFF && r + 14 <= s.size() && s[r + 7] == '\\' &&
              s[r + 8] == 'U' && s[r + 9] == '+') {
            int lo = hex4(s, r + 10);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<uint32_t>(lo - 0xDC00);
              len = 14;
            }
          }
          one.clear();
          dxfAppendUtf8(one, cp);
          std::memcpy(&s[w], one.data(), one.size());
          w += one.size();
          r += len;
          continue;
        }
      } else if (s[r + 1] == 'M' && r + 3 < s.size()) {
        // May be negative or above 5 when the character is not a valid digit; decodeMbcs refuses
        // those.
        int page = s[r + 3] - '0';
        int v = hex4(s, r + 4);
        uint32_t cp;
        if (v > 0 && decodeMbcs(page, static_cast<uint16_t>(v), cp)) {
          one.clear();
          dxfAppendUtf8(one, cp);
          std::memcpy(&s[w], one.data(), one.size());
          w += one.size();
          r += 8;
          continue;
        }
      }
    }
    // Ordinary characters and unrecognised escapes are copied as they are. Only one byte is taken,
    // so an escape starting right after a stray backslash is still found.
    s[w++] = c;
    ++r;
  }
  s.resize(w);
}

// ---------------------------------------------------------------- encoder

DxfTextEncoder::DxfTextEncoder() { setCodepage("ANSI_1252"); }

DxfTextEncoder::~DxfTextEncoder() {
  if (mIconv != kNoIconv) iconv_close(static_cast<iconv_t>(mIconv));
}

// Mirrors the decoder's setCodepage, including leaving the old page in force on failure, but
// builds the table from code point to byte.
bool DxfTextEncoder::setCodepage(std::string_view dwgcodepage) {
  std::string name = dxfIconvName(dwgcodepage);
  if (name.empty()) name = upper(lowerTrimmed(dwgcodepage));
  if (name == "UTF-8") {
    setUtf8(true);
    return true;
  }
  if (name.empty()) return false;
  std::array<uint32_t, 128> cps;
  if (highByteTable(name, cps)) {
    // One byte for each code point below 0x10000. Zero can mean "not in this page" because the
    // stored bytes are all 0x80 or above.
    std::vector<uint8_t> reverse(0x10000, 0);
    for (size_t i = 0; i < cps.size(); ++i) {
      uint32_t cp = cps[i];
      // The first byte wins where a page holds a character twice.
      if (cp >= 0x80 && cp < 0x10000 && cp != 0xFFFD && reverse[cp] == 0)
        reverse[cp] = static_cast<uint8_t>(0x80 + i);
    }
    for (size_t i = 0; i < cps.size(); ++i)
      if (cps[i] == 0xFFFD) reverse[kDxfRawByteBase + 0x80 + i] = static_cast<uint8_t>(0x80 + i);
    if (mIconv != kNoIconv) iconv_close(static_cast<iconv_t>(mIconv));
    mIconv = kNoIconv;
    mReverse = std::move(reverse);
    mMode = mPageMode = Mode::Table;
    return true;
  }
  iconv_t cd = iconv_open(name.c_str(), "UTF-8");
  if (cd == kNoIconv) return false;
  if (mIconv != kNoIconv) iconv_close(static_cast<iconv_t>(mIconv));
  mIconv = cd;
  mReverse.clear();
  mMode = mPageMode = Mode::Iconv;
  return true;
}

void DxfTextEncoder::setUtf8(bool on) { mMode = on ? Mode::Utf8 : mPageMode; }

// Appends to `out` without clearing it. Backslashes pass unchanged, so escape sequences already in
// the text are written as they stand.
void DxfTextEncoder::encode(std::string_view utf8, std::string& out) {
  if (!(scanRaw(utf8) & 1u)) {
    out.append(utf8);
    return;
  }
  if (mMode == Mode::Utf8) {
    appendValidUtf8(utf8, out);
    return;
  }
  auto p = reinterpret_cast<const unsigned char*>(utf8.data());
  auto end = p + utf8.size();
  while (p < end) {
    if (*p < 0x80) {
      out.push_back(static_cast<char>(*p++));
      continue;
    }
    size_t len;
    uint32_t cp = nextUtf8(p, end, len);
    p += len;
    // An invalid input byte arrives here as U+FFFD and is handled like any other character.
    encodeChar(cp, out);
  }
}

// Tries the page first, then the raw-byte range, then an escape. encode() deals with UTF-8 mode
// and ASCII itself, so the else branch can rely on an open descriptor.
void DxfTextEncoder::encodeChar(uint32_t cp, std::string& out) {
  if (mMode == Mode::Table) {
    if (cp < 0x10000 && mReverse[cp] != 0) {
      out.push_back(static_cast<char>(mReverse[cp]));
      return;
    }
  } else {
    std::string u;
    dxfAppendUtf8(u, cp);
    auto cd = static_cast<iconv_t>(mIconv);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* ip = u.data();
    size_t il = u.size();
    char* op = buf;
    size_t ol = sizeof buf;
    // The flush adds whatever the converter still holds, so each character is complete by itself.
    // An empty result counts as not representable and goes on to the fallbacks.
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) &&
        iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<size_t>(-1) && op != buf) {
      out.append(buf, static_cast<size_t>(op - buf));
      return;
    }
    if (cp >= kDxfRawByteBase + 0x80 && cp <= kDxfRawByteBase + 0xFF) {
      out.push_back(static_cast<char>(cp - kDxfRawByteBase));
      return;
    }
  }
  auto escape = [&out](uint32_t v) {
    static const char kHex[] = "0123456789ABCDEF";
    char e[7] = {'\\', 'U', '+', kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15],
                 kHex[v & 15]};
    out.append(e, 7);
  };
  // Four hex digits cannot hold such a value, so it is written as the surrogate pair expandEscapes
  // joins again. U+1F600 less 0x10000 is 0xF600, giving "\U+D83D\U+DE00".
  if (cp >= 0x10000) {
    cp -= 0x10000;
    escape(0xD800 + (cp >> 10));
    escape(0xDC00 + (cp & 0x3FF));
  } else {
    escape(cp);
  }
}
