// The editor's input side: where replies come from (a script, a terminal, the
// tokens of a command run by acedCommandS), how they are echoed, and the state
// that lives between prompts (acedInitGet, the last keyword, the last point).
#pragma once
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "host/ed/keywords.h"
#include "host/ge/vector3d.h"

class AcDbDatabase;

namespace vqed {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end; false at the end of input.
  virtual bool readLine(std::string& line) = 0;
  // A terminal shows what the user types; a script's lines are echoed into
  // the transcript instead.
  virtual bool isTerminal() const { return false; }
};
// Lines longer than this are no reply (a point, a number, a keyword or a
// command name is far shorter); a source keeps at most one byte more of them.
constexpr size_t kMaxLineBytes = 65536;
std::unique_ptr<LineSource> stringLineSource(std::string text);
// Reads lines from a stream (closed when owned).
std::unique_ptr<LineSource> fileLineSource(std::FILE* f, bool owned, bool terminal);
void setLineSource(std::unique_ptr<LineSource> src);

// One reply to a prompt. Points are in the current UCS.
struct Reply {
  // kInvalid: a typed line no prompt can take (longer than kMaxLineBytes);
  // prompts say so and ask again.
  enum Kind { kText, kEnter, kCancel, kCursor, kPoint, kPicks, kEname, kReal, kPause, kInvalid };
  Kind kind = kCancel;
  std::string text;  // UTF-8, for kText; for kInvalid, what the echo shows
  AcGePoint3d point;
  int64_t name[2] = {0, 0};
  double real = 0.0;
  bool typed = true;  // typed by the user, not a token of acedCommandS
  bool endOfInput = false;
};

// The next reply. splitAtBlank: a blank ends the reply and the rest of the
// line answers the following prompts (the host's space-as-Enter); getstring
// with spaces reads the whole line.
Reply readReply(bool splitAtBlank = true);
// Echoes a reply after its prompt: typed text, "\n" for Enter, "*Cancel*\n"
// for ESC; cursor moves are never echoed.
void echoReply(const Reply& r);
// Text a prompt shows (prompts, the host's complaints): suppressed while a
// command runs quietly (acedCommandS with CMDECHO 0).
void promptWrite(std::wstring_view text);
void promptWrite(std::string_view utf8);
bool quiet();

// acedCommandS feeds a command its arguments through a token scope; a prompt
// finding the scope empty cancels the command (it ran out of arguments).
class TokenScope {
 public:
  TokenScope(std::deque<Reply> tokens, bool quiet);
  ~TokenScope();
  TokenScope(const TokenScope&) = delete;
  TokenScope& operator=(const TokenScope&) = delete;
};
bool inTokenScope();

// A break typed while the host works: true once for a "^C" script line that
// is next in the input, or for an interrupt signal from the terminal.
bool takeUserBreak();
void signalUserBreak();

// The pending acedInitGet, taken (and cleared) by the next input call.
struct InitGet {
  int flags = 0;
  KeywordList keywords;
};
void setInitGet(int flags, std::wstring_view keywords);
InitGet takeInitGet();
// The keyword or text of the last RTKWORD answer.
void setLastInput(std::wstring text);
const std::wstring& lastInput();
// LASTPOINT, in the current UCS.
void setLastPoint(const AcGePoint3d& ucsPoint);
AcGePoint3d lastPoint();

// Text form of numbers and points in echoes and messages: shortest exact form.
std::string formatReal(double v);
std::string formatPoint(const AcGePoint3d& p);
// Parses a number in the C locale; the whole text must be used, and a number
// beyond AcGe::kMaxCoordinate in magnitude is none.
bool parseReal(std::string_view s, double& out);
// "x,y" or "x,y,z" (blanks around allowed).
bool parsePointText(std::string_view s, AcGePoint3d& p);

// The working database (acdbHostApplicationServices()->workingDatabase()).
AcDbDatabase* workingDb();

// Forgets all editor state: views, UCS histories, selection sets, variables,
// pending input. Tests start from it.
void resetEditor();
// Hooks that other editor parts register to be cleared by resetEditor.
void onEditorReset(void (*fn)());
}  // namespace vqed
