// Runs a drafthost script against the example plan with the vq_snipta module
// loaded, as `drafthost examples/floorplan.dxf -s SCRIPT` does: whatever the
// lines say, every command ends, nothing is left open and the drawing still
// writes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/cmd/command.h"
#include "host/cmd/hostcommands.h"
#include "host/db/database.h"
#include "host/dxf/document_reader.h"
#include "host/dxf/document_writer.h"
#include "host/ed/app.h"
#include "host/ed/docman.h"
#include "host/ed/editor.h"
#include "host/ed/transcript.h"
#include "shell/module_loader.h"

namespace fs = std::filesystem;

namespace {

struct Setup {
  fs::path dir;  // the module's own folder: its settings file lives there
  std::string drawing;
  LoadedModule module;
};

Setup* gSetup = nullptr;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz_script: %s\n", what.c_str());
  std::abort();
}

void removeScratch() {
  if (gSetup) {
    std::error_code ec;
    fs::remove_all(gSetup->dir, ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gSetup = new Setup;
  std::string pattern = (fs::temp_directory_path() / "vq_fuzz_script_XXXXXX").string();
  if (!mkdtemp(pattern.data())) finding("no scratch folder");
  gSetup->dir = pattern;
  std::atexit(removeScratch);
  fs::copy_file(fs::path(VQ_BIN_DIR) / "vqFragmo.so", gSetup->dir / "vqFragmo.so");
  std::ifstream in(fs::path(VQ_SOURCE_DIR) / "examples" / "floorplan.dxf", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  gSetup->drawing = s.str();
  if (gSetup->drawing.empty()) finding("the example plan cannot be read");
  std::string error;
  if (!gSetup->module.load((gSetup->dir / "vqFragmo.so").string(), error)) finding(error);
  gSetup->module.init();
  vqed::setTranscriptSink([](std::string_view) {});
  vqed::setClipboardFile((gSetup->dir / "clipboard.dxf").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input starts from the same state: no settings file, empty clipboard.
  std::error_code ec;
  fs::remove(gSetup->dir / "copyProps.ini", ec);
  fs::remove(gSetup->dir / "clipboard.dxf", ec);
  vqed::resetEditor();
  vqed::setProductLocale(size > 0 && data[0] == '!' ? L"ru-RU" : L"en-US");

  auto db = std::make_unique<AcDbDatabase>(false);
  {
    DxfDocumentReader reader(db.get());
    if (!reader.readBuffer(gSetup->drawing, "floorplan.dxf")) finding(reader.error());
  }
  AcApDocument* doc = acDocManager->openDocument(db.get(), L"floorplan.dxf");
  // The script is read through a stream, as drafthost reads its file.
  std::string script(reinterpret_cast<const char*>(data), size);
  if (script.empty()) {
    vqed::setLineSource(vqed::stringLineSource(""));
  } else {
    std::FILE* f = fmemopen(script.data(), script.size(), "rb");
    if (!f) finding("fmemopen");
    vqed::setLineSource(vqed::fileLineSource(f, true, false));
  }
  vqed::runCommandLoop();
  vqed::setLineSource(vqed::stringLineSource(""));

  std::vector<std::string> open = acdbOpenObjectsReport();
  if (!open.empty()) finding("left open: " + open.front());
  DxfDocumentWriter writer(db.get());
  if (!writer.build()) finding("the drawing does not write: " + writer.error());
  acDocManager->closeDocument(doc);
  return 0;
}
