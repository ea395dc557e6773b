// Tag reader for ASCII and binary drawing files; see tag_reader.h.
#include "host/dxf/tag_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
// underflow reads as zero; overflow, inf and nan are not numbers.
bool parseDouble(std::string_view s, double& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') {
    ++b;
    if (b != e && *b == '-') return false;
  }
  if (b == e) return false;
  auto r = std::from_chars(b, e, v);
  if (r.ptr != e) return false;
  if (r.ec == std::errc::result_out_of_range) {
    std::string copy(b, e);
    v = std::strtod(copy.c_str(), nullptr);
    return std::isfinite(v);
  }
  return r.ec == std::errc() && std::isfinite(v);
}

// Integers; a real in an integer field (some writers put "1.0") is truncated.
bool parseInt(std::string_view s, int64_t& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') {
    ++b;
    if (b != e && *b == '-') return false;
  }
  auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc() && r.ptr == e && b != e) return true;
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
  if (mMap != nullptr) munmap(mMap, mMapSize);
  mMap = nullptr;
  mMapSize = 0;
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
  // A regular file is mapped (no copy, no zero fill); anything else is read.
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    mMapSize = static_cast<size_t>(st.st_size);
    void* m = mmap(nullptr, mMapSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (m != MAP_FAILED) {
      ::close(fd);
      mMap = m;
      madvise(mMap, mMapSize, MADV_SEQUENTIAL);
      mData = std::string_view(static_cast<const char*>(mMap), mMapSize);
      return start();
    }
    mMapSize = 0;
  }
  mOwned.resize(65536);
  size_t used = 0;
  while (true) {
    if (used == mOwned.size()) mOwned.resize(mOwned.size() * 2);
    ssize_t n = ::read(fd, mOwned.data() + used, mOwned.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      mOwned.clear();
      return fail(0, std::string("cannot read file: ") + std::strerror(err));
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  mOwned.resize(used);
  mData = mOwned;
  return start();
}

bool DxfTagReader::openBuffer(std::string data, const std::string& name) {
  release();
  mPath = name;
  mOwned = std::move(data);
  mData = mOwned;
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

  const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  std::string_view codeText = trim(std::string_view(p, static_cast<size_t>((nl ? nl : end) - p)));
  const int codeLine = mLine;
  int code = 0;
  auto r = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
  if (codeText.empty() || r.ec != std::errc() || r.ptr != codeText.data() + codeText.size()) {
    if (codeText.empty() && restIsBlank(p, end)) {  // blank lines after the last tag
      mPos = mData.size();
      return false;
    }
    return fail(codeLine, "bad group code " + quoted(codeText));
  }
  if (nl == nullptr || nl + 1 >= end) {
    return fail(codeLine, "unexpected end of file after group code " + std::to_string(code));
  }

  p = nl + 1;
  nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  const char* ve = nl ? nl : end;
  if (ve > p && ve[-1] == '\r') --ve;
  std::string_view raw(p, static_cast<size_t>(ve - p));
  const int valueLine = codeLine + 1;
  mLine += 2;
  mPos = nl ? static_cast<size_t>(nl + 1 - base) : mData.size();

  std::string_view value;
  switch (dxfValueType(code)) {
    case DxfValueType::Double: {
      value = trim(raw);
      double d;
      if (!parseDouble(value, d)) {
        return fail(valueLine, "bad number " + quoted(value) + " for group code " + std::to_string(code));
      }
      break;
    }
    case DxfValueType::Int16:
    case DxfValueType::Int32:
    case DxfValueType::Int64:
    case DxfValueType::Bool: {
      value = trim(raw);
      int64_t i;
      if (!parseInt(value, i)) {
        return fail(valueLine, "bad number " + quoted(value) + " for group code " + std::to_string(code));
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
      pos += 2;
      break;
    case DxfValueType::Int32:
      if (pos + 4 > n) return truncated(code);
      value = number(load<int32_t>(d + pos));
      pos += 4;
      break;
    case DxfValueType::Int64:
      if (pos + 8 > n) return truncated(code);
      value = number(load<int64_t>(d + pos));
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
      pos += 8;
      break;
    }
    case DxfValueType::Bool:
      if (pos + 1 > n) return truncated(code);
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
