// Reads a drawing file (ASCII or binary) as drafthost does, draws its current
// space as --png would, writes it back and reads what was written: whatever
// the bytes, this must end with an error message or a drawing that writes,
// never a crash, a hang or a file the host cannot read again.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/db/database.h"
#include "host/dxf/document_reader.h"
#include "host/dxf/document_writer.h"
#include "host/render/scene.h"

namespace {

bool envOff(const char* name) {
  const char* v = std::getenv(name);
  return v && std::string(v) == "0";
}

// VQ_FUZZ_ROUNDTRIP=0 lets a drawing that does not write, or whose file does
// not read back, pass (to fuzz on past a known fault of the writer).
bool roundTrip() {
  static const bool on = !envOff("VQ_FUZZ_ROUNDTRIP");
  return on;
}
// VQ_FUZZ_PAINT=0 measures what would be drawn instead of painting it: the
// same walk over every entity and block, without the cost of the pixels.
bool paint() {
  static const bool on = !envOff("VQ_FUZZ_PAINT");
  return on;
}

void drawCurrentSpace(AcDbDatabase* db) {
  AcDbObjectId space = db->currentSpaceId();
  if (space.isNull()) return;
  constexpr int kWidthPx = 64;
  vqrender::ViewFit fit = vqrender::fitView(vqrender::sceneBounds(db, space, kWidthPx), kWidthPx, kWidthPx, 0.03);
  if (!paint()) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, fit.widthPx, fit.heightPx);
  cairo_t* cr = cairo_create(surface);
  {
    vqrender::CairoCanvas canvas(cr, fit.worldToDevice, fit.pixelsPerUnit);
    vqrender::SceneDrawer drawer(db, &canvas);
    drawer.drawSpace(space);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_dxf: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AcDbDatabase db(false);
  {
    DxfDocumentReader reader(&db);
    if (!reader.readBuffer(std::string(reinterpret_cast<const char*>(data), size), "in.dxf")) {
      // A refused file is fine; a refusal must say where.
      if (reader.error().rfind("in.dxf:", 0) != 0) finding("error without the file's name", reader.error());
      return 0;
    }
  }
  drawCurrentSpace(&db);
  DxfDocumentWriter writer(&db);
  if (!writer.build()) {
    if (roundTrip()) finding("a drawing read does not write", writer.error());
    return 0;
  }
  if (!roundTrip()) return 0;
  AcDbDatabase again(false);
  DxfDocumentReader reader(&again);
  if (!reader.readBuffer(writer.data(), "out.dxf")) finding("the written file does not read back", reader.error());
  return 0;
}
