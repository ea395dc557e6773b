// The command-line transcript: prompts, echoed input and everything printed
// with acutPrintf form one UTF-8 stream (stdout unless a sink is set).
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace vqed {
// Appends text to the transcript.
void transcriptWrite(std::string_view utf8);
void transcriptWrite(std::wstring_view text);
// Where the transcript goes: nullptr restores stdout. Tests capture with it.
void setTranscriptSink(std::function<void(std::string_view)> sink);
// Nothing was written yet (the first top-level prompt has no line feed before it).
bool transcriptEmpty();
void resetTranscriptState();
}  // namespace vqed
