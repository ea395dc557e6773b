// Host text: ACHAR is the host's wide character. The database keeps names as
// UTF-8 internally (the drawing file's text form) and converts at the API.
#pragma once
#include <string>
#include <string_view>

using ACHAR = wchar_t;

std::string toUtf8(std::wstring_view w);
std::wstring fromUtf8(std::string_view s);
// A copy the caller releases with acutDelBuffer.
ACHAR* acutNewString(std::wstring_view w);
ACHAR* acutNewStringUtf8(std::string_view s);
void acutDelBuffer(ACHAR*& buffer);
// Case-insensitive comparison of symbol names as the host does (ASCII folding
// plus the basic Cyrillic and Latin-1 letters).
bool symbolNameEquals(std::string_view a, std::string_view b);
std::string symbolNameKey(std::string_view name);
