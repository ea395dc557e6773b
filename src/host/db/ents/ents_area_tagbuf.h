// A buffer of one subclass's tags for objects whose groups repeat and nest
// (hatch loops and edges, multiline vertices, clip vertices, draw-order pairs).
// dxfInField only collects; dxfInEnd parses with a cursor that knows how many
// tags are left, so every count can be checked against the data that follows
// before anything is allocated from it.
#pragma once
#include <string>
#include <vector>

#include "host/db/dbobject.h"

struct EntsTag {
  int code = 0;
  std::string value;
  int line = 0;
};

class EntsTagCursor {
 public:
  EntsTagCursor(AcDbDxfIn& in, const std::vector<EntsTag>& tags) : mIn(in), mTags(tags) {}
  bool atEnd() const { return mPos >= mTags.size(); }
  size_t remaining() const { return mTags.size() - mPos; }
  // Code of the tag k places ahead, or -1 past the end.
  int peekCode(size_t k = 0) const { return mPos + k < mTags.size() ? mTags[mPos + k].code : -1; }
  // Makes the next tag the current one of the reader (so numbers parse and a
  // failure names its line) and returns the reader.
  AcDbDxfIn& next() {
    const EntsTag& t = mTags[mPos++];
    mIn.setTag(t.code, t.value, t.line);
    return mIn;
  }
  // Takes the next tag when it has the code.
  bool take(int code) {
    if (peekCode() != code) return false;
    next();
    return true;
  }
  double takeReal(int code, double dflt) { return take(code) ? mIn.real() : dflt; }
  int takeInt(int code, int dflt) { return take(code) ? mIn.integer() : dflt; }
  // The count of the current tag, checked: negative, or more items of `tagsPerItem`
  // tags than remain, fails with a message naming the group.
  bool checkedCount(const char* what, int tagsPerItem, int& count) {
    int64_t n = mIn.integer64();
    if (n < 0 || (tagsPerItem > 0 && n > static_cast<int64_t>(remaining() / static_cast<size_t>(tagsPerItem)))) {
      mIn.fail(std::string(what) + " count " + std::to_string(n) + " is larger than the data that follows (" +
               std::to_string(remaining()) + " tags)");
      return false;
    }
    count = static_cast<int>(n);
    return true;
  }
  AcDbDxfIn& in() { return mIn; }
  // Leaves the reader on no buffered tag (the buffer may go away after dxfInEnd).
  ~EntsTagCursor() {
    int line = mIn.line();
    mIn.setTag(0, std::string_view(), line);
  }

 private:
  AcDbDxfIn& mIn;
  const std::vector<EntsTag>& mTags;
  size_t mPos = 0;
};
