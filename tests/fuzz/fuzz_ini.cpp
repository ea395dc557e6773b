// Reads a settings file as a run does (the INI document, then the settings
// record from it) and writes it back: whatever the bytes, no crash, and what
// is written is UTF-8 that reads back to the same text.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/ini_document.h"
#include "settings/trim_copy_settings.h"

namespace {

// The file the document reads: one in-memory file, rewritten for each input.
int settingsFile() {
  static const int fd = memfd_create("copyProps.ini", MFD_CLOEXEC);
  return fd;
}

bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (int k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(len);
  }
  return true;
}

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "fuzz_ini: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = settingsFile();
  if (fd < 0) finding("no in-memory file");
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) finding("cannot write input");
  const std::wstring path = L"/proc/self/fd/" + std::to_wstring(fd);

  IniDocument doc;
  TrimCopySettings settings;
  loadSettings(settings, doc, path);
  const std::string written = doc.serialize();
  if (!validUtf8(written)) finding("written text is not UTF-8");

  // What was written reads back to a document that writes the same text.
  IniDocument again;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, written.data(), written.size(), 0) != static_cast<ssize_t>(written.size()))
    finding("cannot write output");
  if (!again.load(path)) finding("written text does not load");
  if (again.serialize() != written) finding("written text reads back to another document");
  return 0;
}
