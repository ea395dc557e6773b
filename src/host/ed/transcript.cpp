#include "host/ed/transcript.h"

#include <cstdio>

#include "host/db/acstring.h"

namespace vqed {
namespace {
std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> s;
  return s;
}
bool gEmpty = true;
}  // namespace

void transcriptWrite(std::string_view utf8) {
  if (utf8.empty()) return;
  gEmpty = false;
  if (sink()) {
    sink()(utf8);
    return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  // A prompt waits for input on the same line: the reader must see it now.
  std::fflush(stdout);
}

void transcriptWrite(std::wstring_view text) { transcriptWrite(toUtf8(text)); }

void setTranscriptSink(std::function<void(std::string_view)> s) { sink() = std::move(s); }

bool transcriptEmpty() { return gEmpty; }
void resetTranscriptState() { gEmpty = true; }
}  // namespace vqed
