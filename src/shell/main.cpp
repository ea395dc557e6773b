// drafthost: the drafting host as a program. Opens a drawing (or a new one),
// loads the module, runs the commands of a script or of the terminal, and at
// the end writes the drawing and its pictures.
#include <sys/resource.h>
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
#include "host/ed/progress.h"
#include "host/ed/timing.h"
#include "host/render/render.h"
#include "module_loader.h"
#include "options.h"

namespace {

int fail(const std::string& message, int code) {
  std::fprintf(stderr, "drafthost: %s\n", message.c_str());
  return code;
}

void onInterrupt(int) { vqed::signalUserBreak(); }

// --timing: each progress meter's span is a phase of its own (the cutting
// engine shows one), and so is what follows the last one until the commands
// end (placing the result).
struct MeterTiming {
  double start = 0.0, lastEnd = -1.0;
  std::string label;
  void watch() {
    vqed::setProgressObserver([this](const vqed::ProgressEvent& e) {
      if (e.kind == vqed::ProgressEvent::kStart) {
        start = vqed::timingClock();
        label = "meter \"" + toUtf8(e.label) + "\" " + std::to_string(e.maxPos - e.minPos) + " items";
      } else if (e.kind == vqed::ProgressEvent::kRestore) {
        lastEnd = vqed::timingClock();
        vqed::addPhaseTime(label, lastEnd - start);
      }
    });
  }
};

void printTiming() {
  std::string line = "drafthost: timing:";
  for (const auto& [phase, seconds] : vqed::phaseTimes()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %.3f s;", seconds);
    line += " " + phase + buf;
  }
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  char buf[64];
  std::snprintf(buf, sizeof buf, " peak memory %.1f MB", static_cast<double>(ru.ru_maxrss) / 1024.0);
  std::fprintf(stderr, "%s%s\n", line.c_str(), buf);
}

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

  vqed::setTimingOn(opt.timing);
  MeterTiming meters;
  if (opt.timing) meters.watch();
  auto db = std::make_unique<AcDbDatabase>(opt.drawing.empty());
  {
    vqed::PhaseTimer timer("read");
    if (!opt.drawing.empty() && db->readDxfFile(opt.drawing, &error) != Acad::eOk)
      return fail(error.empty() ? opt.drawing + ": cannot be read" : error, 2);
  }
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

  const double commandsStart = vqed::timingClock();
  vqed::runCommandLoop();
  if (opt.timing) {
    const double end = vqed::timingClock();
    vqed::addPhaseTime("commands", end - commandsStart);
    if (meters.lastEnd >= 0.0) vqed::addPhaseTime("after the last meter", end - meters.lastEnd);
  }

  int rc = 0;
  if (opt.openObjects) {
    // Every command is over: whatever is still open was left so by one of them.
    std::vector<std::string> open = acdbOpenObjectsReport();
    for (const std::string& line : open) std::fprintf(stderr, "drafthost: left open: %s\n", line.c_str());
    std::fprintf(stderr, "drafthost: %zu objects left open\n", open.size());
    if (!open.empty()) rc = 1;
  }
  module.unload();
  {
    vqed::PhaseTimer timer("write");
    if (!opt.out.empty() && db->writeDxfFile(opt.out, &error) != Acad::eOk)
      rc = fail(error.empty() ? opt.out + ": cannot be written" : error, 1);
  }
  if (!opt.svg.empty() && !writePicture(db.get(), opt.svg, RenderOptions::kSvg)) rc = 1;
  if (!opt.png.empty() && !writePicture(db.get(), opt.png, RenderOptions::kPng)) rc = 1;
  if (asRead && !writeComparison(asRead.get(), db.get(), opt.compare)) rc = 1;
  acDocManager->closeDocument(doc);
  if (opt.timing) printTiming();
  return rc;
}
