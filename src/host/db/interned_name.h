// A name many objects share (layer, linetype, colour book): one copy of each
// distinct text for the whole process, each holder a pointer to it. A drawing
// of a million entities on a few dozen layers would otherwise hold a million
// copies of the same few names.
#pragma once
#include <string>
#include <string_view>

class AcDbInternedName {
 public:
  AcDbInternedName() : mText(&emptyText()) {}
  explicit AcDbInternedName(std::string_view text) : mText(intern(text)) {}
  AcDbInternedName& operator=(std::string_view text) {
    mText = intern(text);
    return *this;
  }

  const std::string& str() const { return *mText; }
  bool empty() const { return mText->empty(); }

  // One copy per text: equal texts are equal pointers.
  friend bool operator==(const AcDbInternedName& a, const AcDbInternedName& b) { return a.mText == b.mText; }
  friend bool operator==(const AcDbInternedName& a, std::string_view b) { return *a.mText == b; }

 private:
  static const std::string& emptyText();
  // The pool's copy of `text`; copies live as long as the process.
  static const std::string* intern(std::string_view text);
  const std::string* mText;
};
