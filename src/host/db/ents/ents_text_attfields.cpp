/*
 * Reads and writes the groups that attributes add to a text. The reader is called once per tag and
 * depends on file order, which it remembers in seenTag and inTail; once the tail has begun in a
 * file with subclass markers, every further tag offered is stored unread.
 */
#include "host/db/ents/ents_text_attfields.h"

namespace vqents {

AttributeFields::Result AttributeFields::read(const AcDbDxfIn& in, bool definition, int& vertical) {
  const bool marked = !in.subclass().empty();
  if (inTail && marked) {
    tail.push_back({static_cast<int16_t>(in.code()), in.string()});
    return kTaken;
  }
  switch (in.code()) {
    case 2: tag = in.string(); seenTag = true; return kTaken;
    case 3:
      if (!definition) return kNotMine;
      prompt = in.string();
      return kTaken;
    case 70: flags = in.integer(); return kTaken;
    case 73: fieldLength = in.integer(); return kTaken;
    // Handed back through the argument because the text base class holds the vertical mode.
    case 74: vertical = in.integer(); return kVertical;
    case 280:
      // Group 280 has two meanings: before the tag (group 2) it is the version, after it the lock
      // flag. write() must keep that order.
      if (!seenTag) {
        version = in.integer();
      } else {
        // The lock flag closes the attribute's own fields; what follows
        // (multiline attribute data) is kept in order.
        lockPosition = in.integer() != 0;
        if (marked) inTail = true;
      }
      return kTaken;
    case 101:
      if (!marked) return kNotMine;
      inTail = true;
      tail.push_back({101, in.string()});
      return kTaken;
    default: return kNotMine;
  }
}

void AttributeFields::write(AcDbDxfOut& out, bool definition, int vertical) const {
  const bool r2010 = out.version() >= AcDb::kDHL_1024;
  if (r2010) out.integer(280, version);
  if (definition) out.text(3, prompt);
  out.text(2, tag);
  out.integer(70, flags);
  if (fieldLength != 0) out.integer(73, fieldLength);
  if (vertical != 0) out.integer(74, vertical);
  if (r2010) {
    out.integer(280, lockPosition ? 1 : 0);
    out.storedTags(tail);
  }
}

}  // namespace vqents
