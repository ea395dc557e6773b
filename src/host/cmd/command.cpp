#include "host/cmd/command.h"

#include <cstdarg>
#include <deque>

#include <malloc.h>

#include "host/cmd/cmdstack.h"
#include "host/db/fault_inject.h"
#include "host/ed/editor.h"
#include "host/ed/sysvars.h"
#include "host/ed/transcript.h"

namespace vqed {

namespace {
// What a command made for itself alone (a contour's chains and indexes, its
// temporary polylines' lists) is freed amid what it keeps, where the allocator
// holds on to the pages: they are given back, so that the run's footprint
// while the drawing is written is what it holds, not what it once held.
void releaseFreedPages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
}  // namespace

int runCommand(const std::wstring& name) {
  AcEdCommand* cmd = acedRegCmds->lookupCmd(name.c_str());
  if (!cmd) return RTERROR;
  if (auto host = cmd->hostFunction()) return host();
  // A module's command must not let anything escape into the host.
  vqfault::Scope faults;
  try {
    cmd->functionAddr()();
  } catch (...) {
    transcriptWrite(std::string_view("\n*Error in command*\n"));
    releaseFreedPages();
    return RTERROR;
  }
  releaseFreedPages();
  return RTNORM;
}

void runCommandLoop() {
  for (;;) {
    transcriptWrite(std::string_view(transcriptEmpty() ? "Command: " : "\nCommand: "));
    Reply r = readReply();
    while (r.kind == Reply::kCursor) r = readReply();
    if (r.endOfInput) {
      transcriptWrite(std::string_view("\n"));
      return;
    }
    echoReply(r);
    if (r.kind != Reply::kText) continue;
    std::wstring name = fromUtf8(r.text);
    if (!acedRegCmds->lookupCmd(name.c_str())) {
      transcriptWrite("Unknown command \"" + r.text + "\".  Press F1 for help.\n");
      continue;
    }
    runCommand(name);
  }
}
}  // namespace vqed

using vqed::Reply;

int acedCommandS(int rtype, ...) {
  va_list ap;
  va_start(ap, rtype);
  std::deque<Reply> tokens;
  bool bad = false;
  for (int type = rtype; type != RTNONE && type != 0; type = va_arg(ap, int)) {
    Reply t;
    switch (type) {
      case RTSTR: {
        const ACHAR* s = va_arg(ap, const ACHAR*);
        std::wstring w = s ? s : L"";
        if (w == L"\\") {
          t.kind = Reply::kPause;
        } else if (w.empty()) {
          t.kind = Reply::kEnter;
        } else {
          t.kind = Reply::kText;
          t.text = toUtf8(w);
        }
        break;
      }
      case RTPOINT:
      case RT3DPOINT: {
        const double* p = va_arg(ap, const double*);
        t.kind = Reply::kPoint;
        t.point = AcGePoint3d(p[0], p[1], type == RT3DPOINT ? p[2] : 0.0);
        break;
      }
      case RTREAL:
      case RTANG:
      case RTORINT:
        t.kind = Reply::kReal;
        t.real = va_arg(ap, double);
        break;
      case RTSHORT:
      case RTLONG:
        t.kind = Reply::kReal;
        t.real = va_arg(ap, int);
        break;
      case RTPICKS:
      case RTENAME: {
        const int64_t* n = va_arg(ap, const int64_t*);
        t.kind = type == RTPICKS ? Reply::kPicks : Reply::kEname;
        t.name[0] = n[0];
        t.name[1] = n[1];
        break;
      }
      default: bad = true; break;
    }
    if (bad) break;
    t.typed = false;
    tokens.push_back(std::move(t));
  }
  va_end(ap);
  if (bad || tokens.empty()) return RTERROR;

  bool quiet = vqed::getShortVar("CMDECHO", 1) == 0;
  int rc = RTNORM;
  vqed::TokenScope scope(std::move(tokens), quiet);
  // Tokens left when a command ends start the next command, as typed.
  for (;;) {
    Reply name = vqed::readReply();
    if (name.kind == Reply::kCancel && !name.typed) break;  // all used
    if (name.kind != Reply::kText) {
      if (name.kind == Reply::kCancel) return RTCAN;
      continue;
    }
    std::wstring w = fromUtf8(name.text);
    if (!quiet) vqed::transcriptWrite("Command: " + name.text + "\n");
    rc = vqed::runCommand(w);
    if (rc == RTERROR && !acedRegCmds->lookupCmd(w.c_str())) return RTERROR;
    if (rc != RTNORM) return rc;
  }
  return rc;
}
