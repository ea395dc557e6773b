#include "host/ed/keywords.h"

namespace vqed {

bool isUpperLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
         (c >= 0x400 && c <= 0x42F);
}

wchar_t foldCase(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<wchar_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 80);
  return c;
}

bool equalsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

void KeywordList::parse(std::wstring_view list) {
  mLocal.clear();
  mGlobal.clear();
  std::vector<std::wstring> words;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && (list[i] == L' ' || list[i] == L'\t')) ++i;
    size_t j = i;
    while (j < list.size() && list[j] != L' ' && list[j] != L'\t') ++j;
    if (j > i) words.emplace_back(list.substr(i, j - i));
    i = j;
  }
  // The global names start at the first word that begins with "_".
  size_t sep = words.size();
  for (size_t k = 0; k < words.size(); ++k)
    if (words[k][0] == L'_') {
      sep = k;
      break;
    }
  for (size_t k = 0; k < sep; ++k) mLocal.push_back(words[k]);
  for (size_t k = 0; k < mLocal.size(); ++k) {
    size_t g = sep + k;
    std::wstring name = g < words.size() ? words[g] : mLocal[k];
    if (g == sep && g < words.size()) name.erase(0, 1);
    mGlobal.push_back(name.empty() ? mLocal[k] : name);
  }
}

bool keywordMatches(std::wstring_view kw, std::wstring_view reply) {
  if (reply.empty() || kw.empty()) return false;
  if (equalsNoCase(kw, reply)) return true;
  size_t lead = 0;
  while (lead < kw.size() && isUpperLetter(kw[lead])) ++lead;
  if (lead > 0) {
    return reply.size() >= lead && reply.size() <= kw.size() && equalsNoCase(kw.substr(0, reply.size()), reply);
  }
  std::wstring caps;
  for (wchar_t c : kw)
    if (isUpperLetter(c)) caps.push_back(c);
  return !caps.empty() && equalsNoCase(caps, reply);
}

int KeywordList::match(std::wstring_view reply) const {
  bool global = !reply.empty() && reply[0] == L'_';
  if (global) reply.remove_prefix(1);
  const std::vector<std::wstring>& names = global ? mGlobal : mLocal;
  // A whole-word match wins over an abbreviation of an earlier keyword.
  for (size_t k = 0; k < names.size(); ++k)
    if (equalsNoCase(names[k], reply)) return static_cast<int>(k);
  for (size_t k = 0; k < names.size(); ++k)
    if (keywordMatches(names[k], reply)) return static_cast<int>(k);
  return -1;
}
}  // namespace vqed
