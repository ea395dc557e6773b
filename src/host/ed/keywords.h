// Keyword lists of acedInitGet and the host's rule for matching a reply.
//
// A list is blank-separated ("Arc CLose Undo"); a word starting with "_"
// begins the global names, one for each local keyword in order
// ("Копия Ссылка _Copy Reference"). A reply matches a
// keyword when, ignoring case, it equals the whole keyword, or it is a prefix
// of the keyword at least as long as the keyword's leading capitals ("CL",
// "CLo" and "close" match "CLose"; "C" does not). A keyword whose capitals are
// not leading ("eXit") is matched by those capitals alone or the whole word.
// A reply starting with "_" is matched against the global names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vqed {

wchar_t foldCase(wchar_t c);  // upper case: ASCII, Latin-1 and Cyrillic letters
bool isUpperLetter(wchar_t c);
bool equalsNoCase(std::wstring_view a, std::wstring_view b);

class KeywordList {
 public:
  KeywordList() = default;
  explicit KeywordList(std::wstring_view list) { parse(list); }
  void parse(std::wstring_view list);
  bool empty() const { return mLocal.empty(); }
  int size() const { return static_cast<int>(mLocal.size()); }
  const std::wstring& local(int i) const { return mLocal[static_cast<size_t>(i)]; }
  const std::wstring& global(int i) const { return mGlobal[static_cast<size_t>(i)]; }
  // Index of the keyword the reply names, or -1.
  int match(std::wstring_view reply) const;

 private:
  std::vector<std::wstring> mLocal, mGlobal;
};

// Does the reply name this one keyword (the rule above, without the "_" form)?
bool keywordMatches(std::wstring_view keyword, std::wstring_view reply);
}  // namespace vqed
