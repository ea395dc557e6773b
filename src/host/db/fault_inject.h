// A test mode of the host: the n-th call of one kind of operation fails, as a
// damaged object, a full drawing or the user's ESC would make it fail, so that
// a test can prove a module's command survives every such failure.
//
// Inert unless the environment variable VQ_FAULT is set when the process starts:
//   VQ_FAULT=open:12   the 12th object open of a module's command fails
//   VQ_FAULT=count     nothing fails; the calls are only counted
// Calls are counted only while a module's command runs (the host opens a Scope
// around it). Kinds: open (opening or upgrading an object), clone (deep and
// wblock cloning), append (an entity into a block), split (a curve at
// points or parameters), explode (asked for from outside the host), boolean (of regions),
// break (the user-break check answers ESC), prompt (a typed answer to a
// prompt, a jig or a dialog becomes ESC).
// With VQ_FAULT set, the process writes one line to stderr when it ends:
//   "vqfault: open=N clone=N ... failed=KIND:N" (failed= only when the
// injected fault was met), so that a sweep learns how many calls a run makes.
#pragma once

namespace vqfault {

enum Kind { kOpen, kClone, kAppend, kSplit, kExplode, kBoolean, kBreak, kPrompt, kKindCount };

const char* kindName(Kind k);

// Counts one call of the kind; true when this is the call that must fail.
bool fail(Kind k);

// While one lives, calls are counted (the host opens one around each module command).
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace vqfault
