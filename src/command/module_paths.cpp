#include <string>

#include "app/module_instance.h"
#include "command/command_run.h"

namespace {
// Folders are separated by the platform's separator (a backslash on the host's
// own platform, a slash here).
constexpr wchar_t kSep = L'/';
}  // namespace

// Paths are not cut at 260 characters: a module installed deep in a tree still
// finds its settings, rather than a truncated name in another folder.
std::wstring settingsFilePath() {
  std::wstring module = moduleFileName();
  size_t last = module.rfind(kSep);
  std::wstring prefix = last == std::wstring::npos ? std::wstring() : module.substr(0, last);
  return prefix + kSep + L"copyProps.ini";
}

std::wstring helpFolderPath(const std::wstring& localeName) {
  std::wstring module = moduleFileName();
  // Up to, not including, the third separator from the end: the file name and
  // the two folders above it are dropped.
  size_t pos = module.size();
  for (int i = 0; i < 3; ++i) {
    if (pos == 0) { pos = std::wstring::npos; break; }
    pos = module.rfind(kSep, pos - 1);
    if (pos == std::wstring::npos) break;
  }
  std::wstring prefix = pos == std::wstring::npos ? std::wstring() : module.substr(0, pos);
  return prefix + kSep + L"Resources" + kSep + localeName;
}
