// INI document: reading, lookup and atomic writing. See ini_document.h.
#include "settings/ini_document.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

wchar_t foldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Our wide strings hold code points; the names compare in the order of their
// UTF-16 code units, where U+E000..U+FFFF sort after every surrogate pair.
unsigned long utf16Rank(wchar_t c) {
  const unsigned long u = static_cast<unsigned long>(c);
  return (u >= 0xE000 && u <= 0xFFFF) ? u + 0x200000UL : u;
}

bool isNameBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool isLineBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

template <class Pred>
std::wstring trimBy(const std::wstring& s, Pred blank) {
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool isScalarValue(unsigned long u) { return u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF); }

void appendUtf8(std::string& out, wchar_t wc) {
  unsigned long u = static_cast<unsigned long>(wc);
  if (!isScalarValue(u)) u = kReplacement;
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string toUtf8(const std::wstring& s) {
  std::string out;
  out.reserve(s.size());
  for (wchar_t c : s) appendUtf8(out, c);
  return out;
}

// Malformed sequences become U+FFFD, one per offending byte, so one bad byte
// never swallows the line feed after it.
std::wstring decodeUtf8(const std::string& bytes, std::size_t start) {
  std::wstring out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = start;
  while (i < n) {
    const unsigned char b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      out += static_cast<wchar_t>(b0);
      ++i;
      continue;
    }
    int len = 0;
    unsigned long u = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; u = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; u = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; u = b0 & 0x07; min = 0x10000; }
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char bk = static_cast<unsigned char>(bytes[i + k]);
      if ((bk & 0xC0) != 0x80) ok = false;
      else u = (u << 6) | (bk & 0x3F);
    }
    if (ok && u >= min && isScalarValue(u)) {
      out += static_cast<wchar_t>(u);
      i += len;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

std::wstring decodeUtf16Le(const std::string& bytes, std::size_t start) {
  std::wstring out;
  const std::size_t n = bytes.size();
  auto unitAt = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
  };
  std::size_t i = start;
  while (i + 1 < n) {  // an odd last byte is no character
    const unsigned u = unitAt(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const unsigned lo = unitAt(i);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    out += (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<wchar_t>(u);
  }
  return out;
}

// A byte-order mark picks the encoding (UTF-8 or UTF-16 LE) and is not text;
// without one the file is UTF-8.
std::wstring decodeFile(const std::string& bytes) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return decodeUtf8(bytes, 3);
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) return decodeUtf16Le(bytes, 2);
  return decodeUtf8(bytes, 0);
}

bool readWholeFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string data;
  char buf[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);  // a folder opens but does not read: that is no file
      return false;
    }
    if (got == 0) break;
    data.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  out.swap(data);
  return true;
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Replaces `target` with `data` through a temporary file in the same folder, so
// that a failure at any step leaves the old file whole.
bool replaceFileAtomically(std::string target, const std::string& data) {
  if (target.empty()) return false;
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return false;
    // A file whose mode grants nobody write access is read-only, as the user
    // marked it, even for a user (root) whom the kernel would let write anyway.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    if (::access(target.c_str(), W_OK) != 0) return false;
    // Write through a symbolic link to the file it names, keeping the link.
    struct stat lst {};
    if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
      char* real = ::realpath(target.c_str(), nullptr);
      if (real == nullptr) return false;
      target = real;
      std::free(real);
    }
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;  // folder missing or not writable
  }
  if (fd < 0) return false;
  if (exists) (void)::fchmod(fd, st.st_mode & 07777);

  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dirFd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);  // the rename itself reaches the disk
    ::close(dirFd);
  }
  return true;
}

}  // namespace

int iniCompareNames(const std::wstring& a, const std::wstring& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned long ca = utf16Rank(foldAscii(a[i]));
    const unsigned long cb = utf16Rank(foldAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::wstring iniTrimName(const std::wstring& name) { return trimBy(name, isNameBlank); }

// ---- IniSection -------------------------------------------------------------

IniKey* IniSection::findKey(const std::wstring& name) {
  auto it = mKeys.find(iniTrimName(name));
  return it == mKeys.end() ? nullptr : &it->second;
}

const IniKey* IniSection::findKey(const std::wstring& name) const {
  auto it = mKeys.find(iniTrimName(name));
  return it == mKeys.end() ? nullptr : &it->second;
}

IniKey& IniSection::getOrCreateKey(const std::wstring& name) {
  const std::wstring trimmed = iniTrimName(name);
  auto it = mKeys.find(trimmed);
  if (it == mKeys.end()) {
    it = mKeys.emplace(std::piecewise_construct, std::forward_as_tuple(trimmed),
                       std::forward_as_tuple(trimmed, *this)).first;
  }
  return it->second;
}

// ---- IniDocument ------------------------------------------------------------

IniSection* IniDocument::findSection(const std::wstring& name) {
  auto it = mSections.find(iniTrimName(name));
  return it == mSections.end() ? nullptr : &it->second;
}

const IniSection* IniDocument::findSection(const std::wstring& name) const {
  auto it = mSections.find(iniTrimName(name));
  return it == mSections.end() ? nullptr : &it->second;
}

IniSection& IniDocument::getOrCreateSection(const std::wstring& name) {
  const std::wstring trimmed = iniTrimName(name);
  auto it = mSections.find(trimmed);
  if (it == mSections.end()) {
    it = mSections.emplace(std::piecewise_construct, std::forward_as_tuple(trimmed),
                           std::forward_as_tuple(*this, trimmed)).first;
  }
  return it->second;
}

void IniDocument::removeSection(const std::wstring& name) { mSections.erase(iniTrimName(name)); }

std::wstring IniDocument::getValue(const std::wstring& section, const std::wstring& key) const {
  const IniSection* s = findSection(section);
  if (s == nullptr) return L"0";
  const IniKey* k = s->findKey(key);
  return k == nullptr ? std::wstring(L"0") : k->value();
}

void IniDocument::parse(const std::wstring& text) {
  clear();
  IniSection* current = nullptr;
  auto handleLine = [&](const std::wstring& raw) {
    const std::wstring line = trimBy(raw, isLineBlank);
    if (line.empty()) return;
    if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
      current = &getOrCreateSection(line.substr(1, line.size() - 2));
      return;
    }
    const std::size_t eq = line.find(L'=');
    // "=" in first place, no "=" at all (comments included): not a key line.
    if (eq == std::wstring::npos || eq == 0 || current == nullptr) return;
    current->getOrCreateKey(line.substr(0, eq)).setValue(line.substr(eq + 1));
  };

  // Lines are taken whole whatever their length (a fixed line buffer would cut
  // a long line into pieces that read as lines of their own), and the text
  // after the last line feed is a line like any other.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find(L'\n', start);
    if (lf == std::wstring::npos) lf = text.size();
    handleLine(text.substr(start, lf - start));
    start = lf + 1;
  }
}

// Characters beyond ASCII (which only a hand-edited file brings in) are written
// as UTF-8, the encoding the reader takes by default, so they survive a rewrite.
std::string IniDocument::serialize() const {
  std::string out;
  for (const auto& [sectionName, section] : mSections) {
    out += '[';
    out += toUtf8(section.name());
    out += "]\r\n";
    for (const auto& [keyName, key] : section.keys()) {
      out += toUtf8(key.name());
      out += '=';
      out += toUtf8(key.value());
      out += "\r\n";
    }
  }
  return out;
}

bool IniDocument::load(const std::wstring& path) {
  if (!path.empty()) mPath = path;
  std::string bytes;
  if (!readWholeFile(toUtf8(mPath), bytes)) return false;
  parse(decodeFile(bytes));
  return true;
}

bool IniDocument::save(const std::wstring& path) {
  if (!path.empty()) mPath = path;
  return replaceFileAtomically(toUtf8(mPath), serialize());
}
