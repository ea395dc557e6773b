// drafthost: the drafting host as a program. Opens a drawing (or a new one),
// loads the module, runs the commands of a script or of the terminal, and at
// the end writes the drawing and its pictures.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/cmd/command.h"
#include "host/cmd/hostcommands.h"
#include "host/db/database.h"
#include "host/ed/app.h"
#include "host/ed/docman.h"
#include "host/ed/editor.h"
#include "host/render/render.h"
#include "module_loader.h"
#include "options.h"

namespace {

int fail(const std::string& message, int code) {
  std::fprintf(stderr, "drafthost: %s\n", message.c_str());
  return code;
}

void onInterrupt(int) { vqed::signalUserBreak(); }

bool writePicture(AcDbDatabase* db, const std::string& path, RenderOptions::Format format) {
  RenderOptions ro;
  ro.path = path;
  ro.format = format;
  std::string error;
  if (renderDrawing(db, ro, &error)) return true;
  fail(error.empty() ? path + ": the picture could not be written" : error, 1);
  return false;
}
bool writeComparison(AcDbDatabase* before, AcDbDatabase* after, const std::string& path) {
  std::string error;
  RenderOptions ro;
  ro.path = path;
  if (renderSideBySide(before, after, ro, &error)) return true;
  fail(error.empty() ? path + ": the picture could not be written" : error, 1);
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  ShellOptions opt;
  std::string error;
  if (!parseArguments(argc, argv, opt, error)) {
    std::fprintf(stderr, "drafthost: %s\n%s", error.c_str(), helpText());
    return 2;
  }
  if (opt.help) {
    std::fputs(helpText(), stdout);
    return 0;
  }

  // Input: a script is read line by line; a terminal shows the typing itself.
  if (!opt.script.empty()) {
    std::FILE* f = std::fopen(opt.script.c_str(), "rb");
    if (!f) return fail(opt.script + ": cannot be read", 2);
    vqed::setLineSource(vqed::fileLineSource(f, true, false));
  } else {
    bool terminal = isatty(0) != 0;
    vqed::setLineSource(vqed::fileLineSource(stdin, false, terminal));
    if (terminal) std::signal(SIGINT, onInterrupt);
  }

  auto db = std::make_unique<AcDbDatabase>(opt.drawing.empty());
  if (!opt.drawing.empty() && db->readDxfFile(opt.drawing, &error) != Acad::eOk)
    return fail(error.empty() ? opt.drawing + ": cannot be read" : error, 2);
  // A second copy as read, for the comparison picture: the commands change the
  // first, and the output may replace the file.
  std::unique_ptr<AcDbDatabase> asRead;
  if (!opt.compare.empty()) {
    asRead = std::make_unique<AcDbDatabase>(opt.drawing.empty());
    if (!opt.drawing.empty() && asRead->readDxfFile(opt.drawing, &error) != Acad::eOk)
      return fail(error.empty() ? opt.drawing + ": cannot be read" : error, 2);
  }
  AcApDocument* doc = acDocManager->openDocument(db.get(), fromUtf8(opt.drawing));

  vqed::setProductLocale(fromUtf8(opt.locale));
  vqed::setClipboardFile(opt.clipboard.c_str());

  LoadedModule module;
  std::string modulePath = opt.moduleGiven ? opt.module : defaultModulePath();
  if (!opt.noModule && (opt.moduleGiven || (!modulePath.empty() && std::filesystem::exists(modulePath)))) {
    if (!module.load(modulePath, error)) return fail(error, 2);
    module.init();
  }

  vqed::runCommandLoop();

  int rc = 0;
  if (opt.openObjects) {
    // Every command is over: whatever is still open was left so by one of them.
    std::vector<std::string> open = acdbOpenObjectsReport();
    for (const std::string& line : open) std::fprintf(stderr, "drafthost: left open: %s\n", line.c_str());
    std::fprintf(stderr, "drafthost: %zu objects left open\n", open.size());
    if (!open.empty()) rc = 1;
  }
  module.unload();
  if (!opt.out.empty() && db->writeDxfFile(opt.out, &error) != Acad::eOk)
    rc = fail(error.empty() ? opt.out + ": cannot be written" : error, 1);
  if (!opt.svg.empty() && !writePicture(db.get(), opt.svg, RenderOptions::kSvg)) rc = 1;
  if (!opt.png.empty() && !writePicture(db.get(), opt.png, RenderOptions::kPng)) rc = 1;
  if (asRead && !writeComparison(asRead.get(), db.get(), opt.compare)) rc = 1;
  acDocManager->closeDocument(doc);
  return rc;
}
