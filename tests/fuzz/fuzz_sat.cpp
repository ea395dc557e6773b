// Reads the modeler data a region carries (text or binary, as a drawing file
// holds it once its groups are joined) into a planar sheet, and writes a sheet
// read for every file version: whatever the bytes, the reading ends with a
// sheet or a reason, and what is written reads back. Also the drawing file's
// substitution of the text lines: decoding takes anything, and a decoded line
// encodes to one that decodes to it again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/db/modeler/sat_document.h"
#include "host/db/modeler/sat_dxf.h"
#include "host/db/modeler/sat_sheet.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz_sat: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  std::string line = satDecodeDxfLine(in);
  std::erase(line, '\n');
  if (satDecodeDxfLine(satEncodeDxfLine(line)) != line) finding("a decoded line does not survive encoding");

  SatSheet sheet;
  std::string why;
  if (!satReadSheet(in, sheet, why)) {
    if (why.empty()) finding("data refused without a reason");
    return 0;
  }
  for (SatTarget t : {SatTarget::kText400, SatTarget::kText20800, SatTarget::kText21200, SatTarget::kText21500,
                      SatTarget::kBinary21800, SatTarget::kBinary22300}) {
    SatDocument doc = satDocumentFromSheet(sheet, t);
    std::string written;
    if (doc.binary) {
      written = satWriteBinary(doc);
    } else if (!satWriteText(doc, written, &why)) {
      finding("a sheet read does not write as text: " + why);
    }
    SatSheet back;
    if (!satReadSheet(written, back, why)) finding("written data does not read back: " + why);
    if (back.faces.size() != sheet.faces.size()) finding("written data reads back with other faces");
  }
  return 0;
}
