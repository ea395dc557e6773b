// acutPrintf: formatted output to the command line with the host's format
// rules: %s and %c take wide (ACHAR) arguments, as on the host's platform.
#pragma once
#include <cstdarg>
#include <string>

#include "host/db/acstring.h"

int acutPrintf(const ACHAR* format, ...);

namespace vqed {
// The host's format semantics as a wide string (what acutPrintf prints).
std::wstring hostFormatV(const ACHAR* format, va_list args);
std::wstring hostFormat(const ACHAR* format, ...);
// The format rewritten for the C library's wide printf: %s -> %ls, %c -> %lc,
// %hs -> %s, %hc -> %c.
std::wstring toWidePrintfFormat(const ACHAR* format);
}  // namespace vqed
