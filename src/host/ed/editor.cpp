/*
 * Turns lines of input into replies for prompts. With a token scope open, readReply serves the
 * innermost scope's tokens and turns to typed input only at a pause token. Typed input comes first
 * from words left over from a split line, then from a line that takeUserBreak read ahead, then
 * from the line source. All this lives in one State object, with the break flag beside it;
 * resetEditor clears the pending input but leaves the source and the open scopes in place.
 */
#include "host/ed/editor.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <optional>
#include <vector>

#include "host/db/database.h"
#include "host/db/fault_inject.h"
#include "host/ed/transcript.h"
#include "host/ge/tolerance.h"

namespace vqed {
namespace {

class StringSource : public LineSource {
 public:
  explicit StringSource(std::string text) : mText(std::move(text)) {}
  bool readLine(std::string& line) override {
    if (mPos >= mText.size()) return false;
    size_t nl = mText.find('\n', mPos);
    if (nl == std::string::npos) nl = mText.size();
    // Keeping one byte over the limit lets readTypedReply tell an overlong line from one of
    // exactly kMaxLineBytes.
    line.assign(mText, mPos, std::min(nl - mPos, kMaxLineBytes + 1));
    // For a last line without a newline this lands past the end, which the next call reports as
    // end of input. A final newline adds no empty line: "a\n" gives just "a".
    mPos = nl + 1;
    return true;
  }

 private:
  std::string mText;
  size_t mPos = 0;
};

class FileSource : public LineSource {
 public:
  FileSource(std::FILE* f, bool owned, bool terminal) : mFile(f), mOwned(owned), mTerminal(terminal) {}
  ~FileSource() override {
    if (mOwned && mFile) std::fclose(mFile);
  }
  bool readLine(std::string& line) override {
    line.clear();
    if (!mFile) return false;
    int c;
    // Tells an unfinished last line, which still counts as a line, from an end of input met before
    // any byte.
    bool any = false;
    while ((c = std::fgetc(mFile)) != EOF) {
      any = true;
      if (c == '\n') return true;
      // The rest of an overlong line is read past, not kept.
      if (line.size() <= kMaxLineBytes) line.push_back(static_cast<char>(c));
    }
    return any;
  }
  bool isTerminal() const override { return mTerminal; }

 private:
  std::FILE* mFile;
  bool mOwned;
  bool mTerminal;
};

struct Scope {
  std::deque<Reply> tokens;
  bool quiet;
};

struct State {
  std::unique_ptr<LineSource> source;
  // A line takeUserBreak read that was no break; readUserLine hands it out before reading further.
  std::optional<std::string> lookahead;
  // The words after the first of a split line, each kept for a later prompt.
  std::deque<std::string> pendingWords;
  std::vector<Scope> scopes;
  InitGet initGet;
  std::wstring lastInput;
  AcGePoint3d lastPoint;
};

State& st() {
  static State s;
  return s;
}

// The type the language allows a signal handler to write.
volatile std::sig_atomic_t gBreak = 0;

// A function-local static exists from its first use, so other source files can register hooks
// during static initialisation in whatever order they run.
std::vector<void (*)()>& resetHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

LineSource& source() {
  State& s = st();
  // Standard input is the fallback when no source was set; it is not owned, so it is not closed
  // with the source.
  if (!s.source) s.source = fileLineSource(stdin, false, isatty(0) != 0);
  return *s.source;
}

bool readUserLine(std::string& line) {
  State& s = st();
  if (s.lookahead) {
    line = std::move(*s.lookahead);
    s.lookahead.reset();
    return true;
  }
  if (!source().readLine(line)) return false;
  // Lines ending in CR LF leave the CR behind, which would otherwise become part of the reply.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Text that is not UTF-8 is read as UTF-8 with U+FFFD for every bad byte, so
// that the transcript stays UTF-8 and no byte swallows the ones after it.
void makeUtf8(std::string& line) {
  // Pure ASCII lines are left as they are; the first high byte sends the whole line through the
  // conversion once.
  for (char c : line)
    if (static_cast<unsigned char>(c) >= 0x80) {
      line = toUtf8(fromUtf8(line));
      return;
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Needs two or three comma-separated numbers and writes p only on success. "1,2" gives (1, 2, 0);
// "5" fails for having one number, and "1,2,3," fails because a comma follows the third.
bool parseAbsolutePoint(std::string_view s, AcGePoint3d& p) {
  double v[3] = {0.0, 0.0, 0.0};
  int n = 0;
  while (n < 3) {
    size_t comma = s.find(',');
    std::string_view part = s.substr(0, comma);
    if (!parseReal(part, v[n])) return false;
    ++n;
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
    if (n == 3) return false;
  }
  if (n < 2) return false;
  p = AcGePoint3d(v[0], v[1], v[2]);
  return true;
}
}  // namespace

std::unique_ptr<LineSource> stringLineSource(std::string text) {
  return std::make_unique<StringSource>(std::move(text));
}

std::unique_ptr<LineSource> fileLineSource(std::FILE* f, bool owned, bool terminal) {
  return std::make_unique<FileSource>(f, owned, terminal);
}

void setLineSource(std::unique_ptr<LineSource> src) {
  State& s = st();
  s.source = std::move(src);
  // Input already taken from the old source must not answer prompts meant for the new one.
  s.lookahead.reset();
  s.pendingWords.clear();
}

namespace {
// The next reply typed by the user or read from the script.
Reply readTypedReply(bool splitAtBlank) {
  State& s = st();
  Reply r;
  // Leftover words are returned as plain text without the checks below, so a "^C" or "~" inside a
  // split line has no special meaning.
  if (!s.pendingWords.empty()) {
    r.kind = Reply::kText;
    r.text = std::move(s.pendingWords.front());
    s.pendingWords.pop_front();
    return r;
  }
  for (;;) {
    std::string line;
    if (!readUserLine(line)) {
      r.kind = Reply::kCancel;
      r.endOfInput = true;
      return r;
    }
    // Measured before the UTF-8 repair, because U+FFFD takes three bytes and could push a line of
    // allowed length over the limit.
    if (line.size() > kMaxLineBytes) {
      r.kind = Reply::kInvalid;
      r.text = "*Line too long (more than " + std::to_string(kMaxLineBytes) + " bytes)*";
      return r;
    }
    makeUtf8(line);
    std::string_view t = trimmed(line);
    if (t == "^C") {
      r.kind = Reply::kCancel;
      return r;
    }
    // A line of blanks only is Enter too, since it was trimmed first.
    if (t.empty()) {
      r.kind = Reply::kEnter;
      return r;
    }
    if (t[0] == '~') {
      // A cursor move; a malformed one is dropped like a mouse jitter.
      if (!parseAbsolutePoint(trimmed(t.substr(1)), r.point)) continue;
      r.kind = Reply::kCursor;
      return r;
    }
    r.kind = Reply::kText;
    if (!splitAtBlank) {
      r.text = std::string(t);
      return r;
    }
    size_t i = 0;
    bool first = true;
    while (i < t.size()) {
      while (i < t.size() && isBlank(t[i])) ++i;
      size_t j = i;
      while (j < t.size() && !isBlank(t[j])) ++j;
      if (j > i) {
        if (first)
          r.text = std::string(t.substr(i, j - i));
        else
          s.pendingWords.emplace_back(t.substr(i, j - i));
        first = false;
      }
      i = j;
    }
    return r;
  }
}

// A typed reply; under a test's injected fault, an answer becomes ESC.
Reply readUserReply(bool splitAtBlank) {
  Reply r = readTypedReply(splitAtBlank);
  // End of input passes through unchanged, because a plain ESC would hide endOfInput from the
  // caller.
  if (r.kind != Reply::kCursor && !r.endOfInput && vqfault::fail(vqfault::kPrompt)) {
    Reply esc;
    esc.kind = Reply::kCancel;
    return esc;
  }
  return r;
}
}  // namespace

Reply readReply(bool splitAtBlank) {
  State& s = st();
  if (!s.scopes.empty()) {
    std::deque<Reply>& q = s.scopes.back().tokens;
    // The reply is marked as not typed so that echoReply keeps it silent in a quiet scope.
    if (q.empty()) {
      Reply r;
      r.kind = Reply::kCancel;
      r.typed = false;
      return r;
    }
    Reply t = q.front();
    q.pop_front();
    // Ordinary tokens are used up here; a pause token instead sends the prompt to the typed input.
    if (t.kind != Reply::kPause) {
      t.typed = false;
      return t;
    }
    Reply r = readUserReply(splitAtBlank);
    // Moving the cursor does not answer a pause: it lasts until a real reply.
    if (r.kind == Reply::kCursor && !s.scopes.empty()) s.scopes.back().tokens.push_front(t);
    return r;
  }
  return readUserReply(splitAtBlank);
}

void echoReply(const Reply& r) {
  if (r.kind == Reply::kCursor || r.kind == Reply::kPause) return;
  if (r.typed) {
    if (r.kind == Reply::kCancel) {
      transcriptWrite(std::string_view("*Cancel*\n"));
      return;
    }
    // The terminal has already shown the keystrokes. An invalid line still goes on, since its text
    // is a complaint the user has not seen.
    if (source().isTerminal() && r.kind != Reply::kInvalid) return;
    if (r.kind == Reply::kText || r.kind == Reply::kInvalid) transcriptWrite(r.text);
    transcriptWrite(std::string_view("\n"));
    return;
  }
  // Only token replies obey the quiet flag; typed ones were echoed above even inside a quiet
  // scope.
  if (quiet()) return;
  switch (r.kind) {
    case Reply::kText: transcriptWrite(r.text + "\n"); break;
    case Reply::kPoint: transcriptWrite(formatPoint(r.point) + "\n"); break;
    case Reply::kReal: transcriptWrite(formatReal(r.real) + "\n"); break;
    case Reply::kCancel: transcriptWrite(std::string_view("*Cancel*\n")); break;
    // Enter, picks and entity names have no text form here and just end the line.
    default: transcriptWrite(std::string_view("\n")); break;
  }
}

bool quiet() {
  const State& s = st();
  return !s.scopes.empty() && s.scopes.back().quiet;
}

void promptWrite(std::wstring_view text) {
  if (!quiet()) transcriptWrite(text);
}
void promptWrite(std::string_view utf8) {
  if (!quiet()) transcriptWrite(utf8);
}

TokenScope::TokenScope(std::deque<Reply> tokens, bool q) { st().scopes.push_back({std::move(tokens), q}); }
// Removes whichever scope is innermost, so scopes must end in the reverse order of their creation,
// as nested local objects do.
TokenScope::~TokenScope() { st().scopes.pop_back(); }
bool inTokenScope() { return !st().scopes.empty(); }

bool takeUserBreak() {
  if (gBreak) {
    // Cleared on reading, so one signal is reported once.
    gBreak = 0;
    return true;
  }
  State& s = st();
  // Only a script can be looked ahead without waiting for the user.
  if (!s.pendingWords.empty() || source().isTerminal()) return false;
  // Repeated polls look at the same stored line; no further line is read until a prompt has taken
  // it.
  if (!s.lookahead) {
    std::string line;
    if (!source().readLine(line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    s.lookahead = std::move(line);
  }
  if (trimmed(*s.lookahead) == "^C") {
    s.lookahead.reset();
    return true;
  }
  return false;
}

void signalUserBreak() { gBreak = 1; }

void setInitGet(int flags, std::wstring_view keywords) {
  st().initGet.flags = flags;
  st().initGet.keywords.parse(keywords);
}

InitGet takeInitGet() {
  InitGet g = std::move(st().initGet);
  // Moving from the object leaves its keywords unspecified, so a fresh one restores the defaults
  // for the next call.
  st().initGet = InitGet();
  return g;
}

void setLastInput(std::wstring text) { st().lastInput = std::move(text); }
const std::wstring& lastInput() { return st().lastInput; }
void setLastPoint(const AcGePoint3d& p) { st().lastPoint = p; }
AcGePoint3d lastPoint() { return st().lastPoint; }

std::string formatReal(double v) {
  if (v == 0.0) v = 0.0;  // no "-0"
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, at
  // most 24 characters, so the buffer suffices.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string formatPoint(const AcGePoint3d& p) {
  return formatReal(p.x) + "," + formatReal(p.y) + "," + formatReal(p.z);
}

bool parseReal(std::string_view s, double& out) {
  s = trimmed(s);
  // from_chars does not accept a leading plus sign.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double v = 0.0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The comparison is negated so that "nan", which from_chars accepts, is refused too: comparing
  // NaN yields false. out stays untouched on failure.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !(std::fabs(v) <= AcGe::kMaxCoordinate))
    return false;
  out = v;
  return true;
}

AcDbDatabase* workingDb() { return acdbHostApplicationServices()->workingDatabase(); }

void onEditorReset(void (*fn)()) { resetHooks().push_back(fn); }

void resetEditor() {
  State& s = st();
  s.lookahead.reset();
  s.pendingWords.clear();
  s.initGet = InitGet();
  s.lastInput.clear();
  s.lastPoint = AcGePoint3d();
  gBreak = 0;
  resetTranscriptState();
  // Hooks run after the editor's own state is cleared.
  for (auto fn : resetHooks()) fn();
}

bool parsePointText(std::string_view s, AcGePoint3d& p) { return parseAbsolutePoint(trimmed(s), p); }
}  // namespace vqed
