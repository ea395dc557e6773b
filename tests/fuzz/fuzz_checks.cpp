// The checks of the fuzz targets; see fuzz_checks.h.
#include "fuzz_checks.h"

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "host/cmd/command.h"
#include "host/cmd/hostcommands.h"
#include "host/db/database.h"
#include "host/db/modeler/sat_document.h"
#include "host/db/modeler/sat_dxf.h"
#include "host/db/modeler/sat_sheet.h"
#include "host/dxf/document_reader.h"
#include "host/dxf/document_writer.h"
#include "host/ed/app.h"
#include "host/ed/docman.h"
#include "host/ed/editor.h"
#include "host/ed/transcript.h"
#include "host/render/scene.h"
#include "settings/ini_document.h"
#include "settings/trim_copy_settings.h"
#include "shell/module_loader.h"

namespace fs = std::filesystem;

namespace vqfuzz {

// ---- drawing files -----------------------------------------------------------------

namespace {

// The bounds are worked out even when `paint` is false, so measuring still runs over what the
// space holds; only the cairo part is left out. A database without a current space draws nothing
// and counts as no finding.
void drawCurrentSpace(AcDbDatabase* db, bool paint) {
  AcDbObjectId space = db->currentSpaceId();
  if (space.isNull()) return;
  constexpr int kWidthPx = 64;
  vqrender::ViewFit fit = vqrender::fitView(vqrender::sceneBounds(db, space, kWidthPx), kWidthPx, kWidthPx, 0.03);
  if (!paint) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, fit.widthPx, fit.heightPx);
  cairo_t* cr = cairo_create(surface);
  {
    // The canvas works on `cr`, so this inner block ends it and the drawer before the context and
    // the surface are destroyed.
    vqrender::CairoCanvas canvas(cr, fit.worldToDevice, fit.pixelsPerUnit);
    vqrender::SceneDrawer drawer(db, &canvas);
    drawer.drawSpace(space);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

std::string checkDrawingFile(std::string_view bytes, const DrawingChecks& checks) {
  AcDbDatabase db(false);
  {
    // The reader lives only in this block; drawing and writing work from the database alone.
    DxfDocumentReader reader(&db);
    if (!reader.readBuffer(std::string(bytes), "in.dxf")) {
      // A refused file is fine; a refusal must say where.
      if (reader.error().rfind("in.dxf:", 0) != 0) return "error without the file's name: " + reader.error();
      return "";
    }
  }
  drawCurrentSpace(&db, checks.paint);
  DxfDocumentWriter writer(&db);
  // The writer also builds when `roundTrip` is off, so a crash in it still shows; only its refusal
  // is let pass then.
  if (!writer.build()) return checks.roundTrip ? "a drawing read does not write: " + writer.error() : "";
  if (!checks.roundTrip) return "";
  // A second database takes the written file, so that file must stand on its own, without anything
  // left from the first reading.
  AcDbDatabase again(false);
  DxfDocumentReader reader(&again);
  if (!reader.readBuffer(writer.data(), "out.dxf")) return "the written file does not read back: " + reader.error();
  return "";
}

// ---- settings files ------------------------------------------------------------------

namespace {

// Looks at the byte structure: the lead byte gives the length, and each byte after it must have
// the form 10xxxxxx. For E2 82 AC, E2 masked with F0 is E0, so the length is 3; 82 and AC both
// mask to 80, and `i` moves on by 3.
bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // Length 0 marks a byte that cannot start a character, such as a lone 82. The size test
    // catches a character cut off at the end (E2 82 needs 3 bytes and has 2) and keeps the loop
    // below inside the string.
    if (len == 0 || i + len > s.size()) return false;
    for (int k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(len);
  }
  return true;
}

// The file the document reads: one in-memory file, rewritten for each input.
bool putSettingsFile(std::string_view bytes, std::wstring& path) {
  // Created on the first call and kept open for the life of the process, so each later call reuses
  // the same descriptor and gives the same path.
  static const int fd = memfd_create("copyProps.ini", MFD_CLOEXEC);
  if (fd < 0) return false;
  // The settings code takes a file name, not bytes; this path lets it open the memory file like
  // one on disk.
  path = L"/proc/self/fd/" + std::to_wstring(fd);
  // Emptied first, else a 4-byte input after a 10-byte one would keep 6 old bytes at its end. A
  // short write counts as a failure.
  return ftruncate(fd, 0) == 0 && pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

// The input may be any bytes, so the output is not compared with it. What must hold is that the
// first written text, loaded and written again, comes out unchanged.
std::string checkSettingsFile(std::string_view bytes) {
  std::wstring path;
  if (!putSettingsFile(bytes, path)) return "cannot write the input to an in-memory file";
  IniDocument doc;
  TrimCopySettings settings;
  loadSettings(settings, doc, path);
  // Taken before the memory file is overwritten below, since input and output share that one file.
  const std::string written = doc.serialize();
  if (!validUtf8(written)) return "written text is not UTF-8";
  // What was written reads back to a document that writes the same text.
  if (!putSettingsFile(written, path)) return "cannot write the output to an in-memory file";
  IniDocument again;
  if (!again.load(path)) return "written text does not load";
  if (again.serialize() != written) return "written text reads back to another document";
  return "";
}

// ---- modeler data ------------------------------------------------------------------------

std::string checkModelerData(std::string_view bytes) {
  std::string line = satDecodeDxfLine(bytes);
  // A DXF value takes up one line, so newlines are dropped before the line is encoded.
  std::erase(line, '\n');
  if (satDecodeDxfLine(satEncodeDxfLine(line)) != line) return "a decoded line does not survive encoding";

  SatSheet sheet;
  std::string why;
  // A refusal with a reason ends the check without a finding; the writers below run only on a
  // sheet that was read.
  if (!satReadSheet(bytes, sheet, why)) return why.empty() ? "data refused without a reason" : "";
  // Each target starts again from the same `sheet`, so a fault in one form does not carry over to
  // the next.
  for (SatTarget t : {SatTarget::kText400, SatTarget::kText20800, SatTarget::kText21200, SatTarget::kText21500,
                      SatTarget::kBinary21800, SatTarget::kBinary22300}) {
    SatDocument doc = satDocumentFromSheet(sheet, t);
    std::string written;
    if (doc.binary) written = satWriteBinary(doc);
    else if (!satWriteText(doc, written, &why)) return "a sheet read does not write as text: " + why;
    SatSheet back;
    if (!satReadSheet(written, back, why)) return "written data does not read back: " + why;
    // Only the number of faces is compared, not their geometry.
    if (back.faces.size() != sheet.faces.size()) return "written data reads back with other faces";
  }
  return "";
}

// ---- drafthost scripts --------------------------------------------------------------------

namespace {

// The module runs from a scratch folder of its own, as in the end-to-end
// tests: its settings file and the clipboard live there, not in the build tree.
struct ScriptSetup {
  fs::path dir;
  std::string drawing;
  LoadedModule module;
  std::string error;
  // This body runs before the members are destroyed, so the module's file is removed while
  // `module` still exists; Linux lets a mapped file be unlinked. The error code keeps a failed
  // removal from throwing out of the destructor.
  ~ScriptSetup() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

// Builds the setup on the first call and returns the same object afterwards. An error stays in
// `error`, so every later input reports it too instead of running without the module.
ScriptSetup& scriptSetup() {
  static ScriptSetup s = [] {
    ScriptSetup r;
    std::string pattern = (fs::temp_directory_path() / "vq_fuzz_script_XXXXXX").string();
    // mkdtemp replaces the X's in place, which is why the pattern is a writable string and is then
    // used as the folder's path.
    if (!mkdtemp(pattern.data())) {
      r.error = "no scratch folder";
      return r;
    }
    r.dir = pattern;
    return r;
  }();
  static bool started = false;
  if (!started && s.error.empty()) {
    // Set before the work, so a setup that fails is not tried again for the next input.
    started = true;
    std::error_code ec;
    fs::copy_file(fs::path(VQ_BIN_DIR) / "vqFragmo.so", s.dir / "vqFragmo.so", ec);
    std::ifstream in(fs::path(VQ_SOURCE_DIR) / "examples" / "floorplan.dxf", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    s.drawing = text.str();
    // Covers a missing file as well as an empty one: a stream that did not open leaves `text`
    // empty.
    if (s.drawing.empty()) s.error = "the example plan cannot be read";
    else if (!s.module.load((s.dir / "vqFragmo.so").string(), s.error)) return s;
    else s.module.init();
  }
  return s;
}

}  // namespace

std::string checkScript(std::string_view bytes) {
  ScriptSetup& setup = scriptSetup();
  if (!setup.error.empty()) return "setup: " + setup.error;
  // Each input starts from the same state: no settings file, an empty clipboard.
  std::error_code ec;
  fs::remove(setup.dir / "copyProps.ini", ec);
  fs::remove(setup.dir / "clipboard.dxf", ec);
  vqed::resetEditor();
  vqed::setTranscriptSink([](std::string_view) {});
  vqed::setClipboardFile((setup.dir / "clipboard.dxf").c_str());
  // A script whose first character is '!' runs under the Russian locale.
  vqed::setProductLocale(!bytes.empty() && bytes[0] == '!' ? L"ru-RU" : L"en-US");

  // This function owns the database and hands out plain pointers; it must live until the document
  // is closed.
  auto db = std::make_unique<AcDbDatabase>(false);
  {
    DxfDocumentReader reader(db.get());
    if (!reader.readBuffer(setup.drawing, "floorplan.dxf")) return "the example plan: " + reader.error();
  }
  AcApDocument* doc = acDocManager->openDocument(db.get(), L"floorplan.dxf");
  // The script is read through a stream, as drafthost reads its file.
  std::string script(bytes);
  // fmemopen may refuse a size of zero, so an empty script takes the string source instead. The
  // stream reads `script` in place, without a copy.
  std::FILE* f = script.empty() ? nullptr : fmemopen(script.data(), script.size(), "rb");
  vqed::setLineSource(f ? vqed::fileLineSource(f, true, false) : vqed::stringLineSource(""));
  vqed::runCommandLoop();
  // Takes the place of the source over `script`, whose buffer ends with this function.
  vqed::setLineSource(vqed::stringLineSource(""));
  vqed::setTranscriptSink(nullptr);

  std::string finding;
  // Asked right after the commands, before the writer or the closing of the document touches the
  // database. Only the first open object is named.
  std::vector<std::string> open = acdbOpenObjectsReport();
  if (!open.empty()) finding = "left open: " + open.front();
  DxfDocumentWriter writer(db.get());
  if (finding.empty() && !writer.build()) finding = "the drawing does not write: " + writer.error();
  // Findings are collected, not returned at once, so that the document is closed on each path that
  // opened it.
  acDocManager->closeDocument(doc);
  return finding;
}

}  // namespace vqfuzz
