// The attribute part shared by attribute definitions (ATTDEF) and attributes
// (ATTRIB): tag, prompt, flags, field length, the lock flag of newer files and
// what follows it (the embedded multiline text of R2018), kept as read.
#pragma once
#include <string>

#include "host/db/dxfio.h"

namespace vqents {

struct AttributeFields {
  std::string tag;
  std::string prompt;  // definitions only
  int flags = 0;       // 1 invisible, 2 constant, 4 verify, 8 preset
  int fieldLength = 0;
  int version = 0;
  bool lockPosition = false;
  bool seenTag = false;
  bool inTail = false;
  DxfTagList tail;  // after the lock flag: multiline data, written back as read

  enum Result { kNotMine, kTaken, kVertical };
  // Reads one tag of the attribute subclass (or of a file without markers).
  Result read(const AcDbDxfIn& in, bool definition, int& vertical);
  void write(AcDbDxfOut& out, bool definition, int vertical) const;
};

}  // namespace vqents
