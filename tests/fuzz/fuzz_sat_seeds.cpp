// Seeds for fuzz_sat: the modeler data of every region, 3D solid and body of
// the drawings given (the text form joined from its groups, the binary form
// from the ACDSDATA section), one file each in the output folder.
//   fuzz_sat_seeds OUTDIR DRAWING...
#include <cstdio>
#include <fstream>
#include <string>

#include "host/db/modeler/sat_dxf.h"
#include "host/dxf/tag_reader.h"

namespace {

int gCount = 0;

void save(const std::string& dir, const std::string& bytes) {
  if (bytes.empty()) return;
  std::ofstream(dir + "/sat-" + std::to_string(++gCount), std::ios::binary) << bytes;
}

void harvest(const std::string& dir, const std::string& path) {
  DxfTagReader r;
  if (!r.open(path)) return;
  DxfTag t;
  DxfTagList text;      // groups of the entity being read
  std::string binary;   // hex chunks of the ACDSDATA record being read
  bool modeler = false, inData = false;
  auto flush = [&] {
    if (!text.empty()) save(dir, satTextFromDxfTags(text));
    save(dir, binary);
    text.clear();
    binary.clear();
  };
  while (r.next(t)) {
    if (t.code == 0) {
      flush();
      modeler = t.value == "REGION" || t.value == "3DSOLID" || t.value == "BODY";
      if (t.value == "ACDSRECORD") inData = true;
      if (t.value == "ENDSEC") inData = false;
      continue;
    }
    if (modeler && (t.code == 1 || t.code == 3)) text.push_back({static_cast<int16_t>(t.code), std::string(t.value)});
    if (inData && t.code == 310) satAppendHex(t.value, binary);
  }
  flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR DRAWING...\n", argv[0]);
    return 2;
  }
  for (int i = 2; i < argc; ++i) harvest(argv[1], argv[i]);
  std::printf("%d seeds\n", gCount);
  return 0;
}
