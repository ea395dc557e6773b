// Tag reader for ASCII and binary drawing files; see tag_reader.h.
#include "host/dxf/tag_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little,
              "binary drawing files are little-endian; add byte swapping for this target");

namespace {

constexpr char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // + the terminating NUL
constexpr size_t kBinarySentinelSize = 22;

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

inline std::string_view trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// `s` is trimmed. A leading '+' is allowed (from_chars does not take it);
// underflow reads as zero; overflow, inf and nan are not numbers. `exact` tells
// whether from_chars read the value without falling back to strtod.
bool parseDouble(std::string_view s, double& v, bool* exact = nullptr) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') {
    ++b;
    if (b != e && *b == '-') return false;
  }
  if (b == e) return false;
  auto r = std::from_chars(b, e, v);
  if (r.ptr != e) return false;
  if (exact) *exact = r.ec == std::errc();
  if (r.ec == std::errc::result_out_of_range) {
    std::string copy(b, e);
    v = std::strtod(copy.c_str(), nullptr);
    return std::isfinite(v);
  }
  return r.ec == std::errc() && std::isfinite(v);
}

// Integers; a real in an integer field (some writers put "1.0") is truncated.
// `exact` tells whether the text was a plain integer.
bool parseInt(std::string_view s, int64_t& v, bool* exact = nullptr) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') {
    ++b;
    if (b != e && *b == '-') return false;
  }
  auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc() && r.ptr == e && b != e) {
    if (exact) *exact = true;
    return true;
  }
  if (exact) *exact = false;
  double d;
  if (!parseDouble(s, d)) return false;
  constexpr double kMax = 9223372036854775807.0;
  if (d >= kMax) {
    v = std::numeric_limits<int64_t>::max();
  } else if (d <= -kMax) {
    v = std::numeric_limits<int64_t>::min();
  } else {
    v = static_cast<int64_t>(d);
  }
  return true;
}

std::string quoted(std::string_view s) {
  constexpr size_t kMaxShown = 60;
  std::string r = "'";
  r.append(s.substr(0, kMaxShown));
  if (s.size() > kMaxShown) r.append("...");
  r.push_back('\'');
  return r;
}

// The next '\n' at or after p, or null. Values are mostly short: one 16-byte
// compare finds most line ends without the call.
inline const char* lineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  return p < end ? static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))) : nullptr;
}

// The common short decimal ("-12.5", "0.0", "1234.567890") without from_chars:
// its digits as an integer m below 2^53 over 10^k with k <= 22 are both exact
// doubles, so one division rounds correctly and gives what from_chars gives.
// Null (nothing read) for any other form: exponents, long mantissas, no digits.
const char* plainDecimal(const char* p, const char* end, double& out) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  uint64_t m = 0;
  int digits = 0;
  int fraction = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (digits == 18) return nullptr;
    m = m * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++digits, ++fraction) {
      if (digits == 18) return nullptr;
      m = m * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  if (digits == 0 || fraction > 22 || m > (uint64_t{1} << 53)) return nullptr;
  if (p < end && (*p == 'e' || *p == 'E')) return nullptr;
  const double v = static_cast<double>(m) / kPow10[fraction];
  out = negative ? -v : v;
  return p;
}

// A numeric value line read in one go: blanks, the number, blanks, then the
// line end (or the end of the file). Only the plain case is taken: true with
// the number in `tag`, the trimmed text in `value` and `next` after the line.
// Anything else (a real in an integer field, out of range, a malformed line)
// is left to the general parse, which also words the errors.
bool quickNumber(const char* p, const char* end, bool real, DxfTag& tag, std::string_view& value, const char*& next) {
  while (p < end && isBlank(*p)) ++p;
  const char* first = p;
  if (p < end && *p == '+') {
    ++p;
    if (p < end && *p == '-') return false;
  }
  // Bounded so that from_chars never looks far past a line; longer numbers
  // take the general path.
  const char* lim = end - p > 64 ? p + 64 : end;
  const char* q;
  if (real) {
    double d;
    q = plainDecimal(p, lim, d);
    if (q == nullptr) {
      auto r = std::from_chars(p, lim, d);
      if (r.ec != std::errc() || !std::isfinite(d)) return false;
      q = r.ptr;
    }
    tag.number = DxfTag::Number::Real;
    tag.real = d;
  } else {
    int64_t i;
    auto r = std::from_chars(p, lim, i);
    if (r.ec != std::errc()) return false;
    tag.number = DxfTag::Number::Integer;
    tag.integer = i;
    q = r.ptr;
  }
  if (q == lim && lim != end) return false;
  value = std::string_view(first, static_cast<size_t>(q - first));
  while (q < end && isBlank(*q)) ++q;
  if (q == end) {
    next = end;
    return true;
  }
  if (*q != '\n') return false;
  next = q + 1;
  return true;
}

bool restIsBlank(const char* p, const char* end) {
  for (; p < end; ++p) {
    if (!isBlank(*p) && *p != '\n') return false;
  }
  return true;
}

template <typename T>
T load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

DxfTagReader::~DxfTagReader() { release(); }

void DxfTagReader::release() {
  mBytes.reset();
  mOwned.clear();
  mData = {};
}

bool DxfTagReader::open(const std::string& path) {
  release();
  mPath = path;
  mError.clear();
  mBinary = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(0, std::string("cannot open file: ") + std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(0, std::string("cannot open file: ") + std::strerror(err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(0, std::string("cannot open file: ") + std::strerror(EISDIR));
  }
  // Read to the end whatever the size said: the file may grow or shrink while
  // it is read, and what was read is what is parsed.
  size_t capacity = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
  mBytes.reset(new char[capacity]);
  size_t used = 0;
  while (true) {
    if (used == capacity) {
      std::unique_ptr<char[]> bigger(new char[capacity * 2]);
      std::memcpy(bigger.get(), mBytes.get(), used);
      mBytes = std::move(bigger);
      capacity *= 2;
    }
    ssize_t n = ::read(fd, mBytes.get() + used, capacity - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      mBytes.reset();
      return fail(0, std::string("cannot read file: ") + std::strerror(err));
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  mData = std::string_view(mBytes.get(), used);
  return start();
}

bool DxfTagReader::openBuffer(std::string data, const std::string& name) {
  release();
  mPath = name;
  mOwned = std::move(data);
  mData = mOwned;
  return start();
}

bool DxfTagReader::openView(std::string_view data, const std::string& name) {
  release();
  mPath = name;
  mData = data;
  return start();
}

bool DxfTagReader::start() {
  mPos = 0;
  mLine = 1;
  mPushed = false;
  mLast = DxfTag{};
  mError.clear();
  mBinary = mData.size() >= 18 && std::memcmp(mData.data(), kBinarySentinel, 18) == 0;
  if (mBinary) {
    if (mData.size() < kBinarySentinelSize ||
        std::memcmp(mData.data(), kBinarySentinel, kBinarySentinelSize) != 0) {
      return fail(0, "binary file truncated in its sentinel");
    }
    mPos = kBinarySentinelSize;
    // The first tag is (0, "SECTION") or a comment: a zero byte followed by a
    // letter is an R12 one-byte code, 255 escapes an R12 long code; anything
    // else is a two-byte code.
    auto d = reinterpret_cast<const unsigned char*>(mData.data());
    size_t n = mData.size();
    bool r12 = n > mPos + 1 && ((d[mPos] == 0 && d[mPos + 1] != 0) || d[mPos] == 255);
    mTwoByteCodes = !r12;
    return true;
  }
  if (mData.size() >= 3 && std::memcmp(mData.data(), "\xEF\xBB\xBF", 3) == 0) mPos = 3;
  return true;
}

bool DxfTagReader::fail(long long where, const std::string& message) {
  if (mError.empty()) {
    mError = mPath + (mBinary ? ":offset " : ":") + std::to_string(where) + ": " + message;
  }
  return false;
}

void DxfTagReader::pushBack() {
  if (mLast.line != 0) mPushed = true;  // a tag was read (lines and offsets start above 0)
}

bool DxfTagReader::next(DxfTag& tag) {
  if (mPushed) {
    mPushed = false;
    tag = mLast;
    return true;
  }
  if (!mError.empty()) return false;
  if (!(mBinary ? nextBinary(tag) : nextAscii(tag))) return false;
  mLast = tag;
  return true;
}

bool DxfTagReader::nextAscii(DxfTag& tag) {
  const char* base = mData.data();
  const char* end = base + mData.size();
  const char* p = base + mPos;
  if (p >= end) return false;

  const int codeLine = mLine;
  int code = 0;
  // Most group codes are a few digits, maybe right-aligned in blanks: read
  // those here and leave anything else to the general parse below.
  const char* nl = nullptr;
  {
    const char* q = p;
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    const char* digits = q;
    while (q < end && q - digits < 6 && *q >= '0' && *q <= '9') code = code * 10 + (*q++ - '0');
    if (q > digits) {
      while (q < end && isBlank(*q)) ++q;
      if (q < end && *q == '\n') nl = q;
    }
  }
  if (nl == nullptr) {
    nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    std::string_view codeText = trim(std::string_view(p, static_cast<size_t>((nl ? nl : end) - p)));
    code = 0;
    auto r = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
    if (codeText.empty() || r.ec != std::errc() || r.ptr != codeText.data() + codeText.size()) {
      if (codeText.empty() && restIsBlank(p, end)) {  // blank lines after the last tag
        mPos = mData.size();
        return false;
      }
      return fail(codeLine, "bad group code " + quoted(codeText));
    }
  }
  if (nl == nullptr || nl + 1 >= end) {
    return fail(codeLine, "unexpected end of file after group code " + std::to_string(code));
  }

  p = nl + 1;
  const DxfValueType type = dxfValueType(code);
  tag.number = DxfTag::Number::None;
  if (type != DxfValueType::String && type != DxfValueType::Handle && type != DxfValueType::Binary) {
    const char* next = nullptr;
    std::string_view value;
    if (quickNumber(p, end, type == DxfValueType::Double, tag, value, next)) {
      mLine += 2;
      mPos = static_cast<size_t>(next - base);
      tag.code = code;
      tag.value = value;
      tag.line = codeLine;
      return true;
    }
    tag.number = DxfTag::Number::None;
  }
  nl = lineEnd(p, end);
  const char* ve = nl ? nl : end;
  if (ve > p && ve[-1] == '\r') --ve;
  std::string_view raw(p, static_cast<size_t>(ve - p));
  const int valueLine = codeLine + 1;
  mLine += 2;
  mPos = nl ? static_cast<size_t>(nl + 1 - base) : mData.size();

  std::string_view value;
  switch (type) {
    case DxfValueType::Double: {
      value = trim(raw);
      double d;
      bool exact = false;
      if (!parseDouble(value, d, &exact)) {
        return fail(valueLine, "bad number " + quoted(value) + " for group code " + std::to_string(code));
      }
      if (exact) {
        tag.number = DxfTag::Number::Real;
        tag.real = d;
      }
      break;
    }
    case DxfValueType::Int16:
    case DxfValueType::Int32:
    case DxfValueType::Int64:
    case DxfValueType::Bool: {
      value = trim(raw);
      int64_t i;
      bool exact = false;
      if (!parseInt(value, i, &exact)) {
        return fail(valueLine, "bad number " + quoted(value) + " for group code " + std::to_string(code));
      }
      if (exact) {
        tag.number = DxfTag::Number::Integer;
        tag.integer = i;
      }
      break;
    }
    case DxfValueType::Handle:
    case DxfValueType::Binary:
      value = mDecoder.decode(trim(raw), mText);
      break;
    case DxfValueType::String:
      // Structure names ("SECTION", "LINE") are matched exactly; some writers pad them.
      value = mDecoder.decode(code == 0 ? trim(raw) : raw, mText);
      break;
  }
  tag.code = code;
  tag.value = value;
  tag.line = codeLine;
  return true;
}

bool DxfTagReader::nextBinary(DxfTag& tag) {
  auto d = reinterpret_cast<const unsigned char*>(mData.data());
  const size_t n = mData.size();
  size_t pos = mPos;
  if (pos >= n) return false;
  const size_t at = pos;
  auto truncated = [&](int code) {
    std::string m = "binary file truncated";
    if (code != std::numeric_limits<int>::min()) m += " in the value of group code " + std::to_string(code);
    return fail(static_cast<long long>(at), m);
  };

  int code;
  if (mTwoByteCodes) {
    if (pos + 2 > n) return truncated(std::numeric_limits<int>::min());
    code = load<int16_t>(d + pos);
    pos += 2;
  } else {
    code = d[pos++];
    if (code == 255) {
      if (pos + 2 > n) return truncated(std::numeric_limits<int>::min());
      code = load<int16_t>(d + pos);
      pos += 2;
    }
  }

  std::string_view value;
  // The text of a number is its shortest exact form, so the parsed value is v.
  tag.number = DxfTag::Number::None;
  auto integer = [&tag](int64_t v) {
    tag.number = DxfTag::Number::Integer;
    tag.integer = v;
  };
  auto number = [this](auto v) {
    char* end = std::to_chars(mNumber, mNumber + sizeof mNumber, v).ptr;
    return std::string_view(mNumber, static_cast<size_t>(end - mNumber));
  };
  switch (dxfValueType(code)) {
    case DxfValueType::String:
    case DxfValueType::Handle: {
      auto z = static_cast<const unsigned char*>(std::memchr(d + pos, 0, n - pos));
      if (z == nullptr) return truncated(code);
      std::string_view raw(mData.data() + pos, static_cast<size_t>(z - (d + pos)));
      value = mDecoder.decode(raw, mText);
      pos = static_cast<size_t>(z - d) + 1;
      break;
    }
    case DxfValueType::Int16:
      if (pos + 2 > n) return truncated(code);
      value = number(load<int16_t>(d + pos));
      integer(load<int16_t>(d + pos));
      pos += 2;
      break;
    case DxfValueType::Int32:
      if (pos + 4 > n) return truncated(code);
      value = number(load<int32_t>(d + pos));
      integer(load<int32_t>(d + pos));
      pos += 4;
      break;
    case DxfValueType::Int64:
      if (pos + 8 > n) return truncated(code);
      value = number(load<int64_t>(d + pos));
      integer(load<int64_t>(d + pos));
      pos += 8;
      break;
    case DxfValueType::Double: {
      if (pos + 8 > n) return truncated(code);
      double v = load<double>(d + pos);
      value = number(v);
      if (!std::isfinite(v)) {
        return fail(static_cast<long long>(at),
                    "bad number " + quoted(value) + " for group code " + std::to_string(code));
      }
      if (std::fpclassify(v) != FP_SUBNORMAL) {  // some from_chars give those up as out of range
        tag.number = DxfTag::Number::Real;
        tag.real = v;
      }
      pos += 8;
      break;
    }
    case DxfValueType::Bool:
      if (pos + 1 > n) return truncated(code);
      integer(d[pos] ? 1 : 0);
      mNumber[0] = d[pos] ? '1' : '0';
      value = std::string_view(mNumber, 1);
      pos += 1;
      break;
    case DxfValueType::Binary: {
      if (pos + 1 > n) return truncated(code);
      size_t len = d[pos++];
      if (pos + len > n) return truncated(code);
      static const char kHex[] = "0123456789ABCDEF";
      mText.resize(2 * len);
      for (size_t i = 0; i < len; ++i) {
        mText[2 * i] = kHex[d[pos + i] >> 4];
        mText[2 * i + 1] = kHex[d[pos + i] & 15];
      }
      value = mText;
      pos += len;
      break;
    }
  }
  mPos = pos;
  tag.code = code;
  tag.value = value;
  tag.line = static_cast<int>(at);
  return true;
}

double DxfTagReader::asDouble(const DxfTag& tag) {
  double v = 0.0;
  return parseDouble(trim(tag.value), v) ? v : 0.0;
}

int64_t DxfTagReader::asInt64(const DxfTag& tag) {
  int64_t v = 0;
  return parseInt(trim(tag.value), v) ? v : 0;
}

int32_t DxfTagReader::asInt(const DxfTag& tag) {
  // Wraps like the host's 32-bit fields: an unsigned 32-bit value reads as its bits.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(asInt64(tag))));
}

uint64_t DxfTagReader::asHandle(const DxfTag& tag) {
  std::string_view s = trim(tag.value);
  uint64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  return (r.ec == std::errc() && r.ptr == s.data() + s.size()) ? v : 0;
}
