// What each fuzz target checks on one input, as functions: a target aborts on
// a finding, and test_fuzz_regressions runs every input kept in
// tests/fuzz/regressions through the same checks. Each returns "" when the
// input was handled as it must be, else what went wrong.
#pragma once
#include <string>
#include <string_view>

namespace vqfuzz {

struct DrawingChecks {
  bool paint = true;      // paint the picture (else only measure what it would draw)
  bool roundTrip = true;  // the drawing must write, and the written file read back
};

// A drawing file (ASCII or binary) read as drafthost reads it, its current
// space drawn as --png draws it, written and read back: an error naming the
// file, or a drawing that draws, writes and reads again.
std::string checkDrawingFile(std::string_view bytes, const DrawingChecks& checks = {});

// A settings file read as a run reads it (the INI document, then the record)
// and written back: UTF-8 that reads back to the same text.
std::string checkSettingsFile(std::string_view bytes);

// Modeler data of a region (text or binary): a sheet or a reason; a sheet
// read writes for every file version and reads back. And the drawing file's
// substitution of text lines: a decoded line survives encoding.
std::string checkModelerData(std::string_view bytes);

// A drafthost script run on the example plan with a copy of vq_snipta loaded:
// every command ends, nothing is left open, the drawing still writes.
std::string checkScript(std::string_view bytes);

}  // namespace vqfuzz
