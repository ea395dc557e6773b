// Text strings of the annotation entities: character counts, the drawing
// file's 250-character chunks of long texts, the %% codes of single-line text
// and the inline formatting of multiline text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vqents {

// Number of characters (code points) of UTF-8 text.
size_t utf8Length(std::string_view s);
// Cuts text into pieces of at most maxChars characters, never inside a
// character; empty text gives one empty piece.
std::vector<std::string> splitUtf8(std::string_view s, size_t maxChars);

// Single-line text as shown: %%d, %%p, %%c, %%%, %%nnn replaced, the
// underline/overline toggles %%u and %%o removed.
std::string plainSingleLineText(std::string_view s);

// Multiline text as shown, one string per line: split at \P (and real line
// feeds), formatting codes (\A..; \C..; \F..; \H..; \Q..; \T..; \W..; \p..;
// \L \l \O \o \K \k, braces) removed, \S stacks shown as "a/b", \~ as a space,
// escaped \\ \{ \} kept as the character.
std::vector<std::string> plainMTextLines(std::string_view s);

// Width the host assumes for text it cannot measure: 0.6 x height per character.
double estimatedTextWidth(std::string_view plain, double height, double widthFactor);

}  // namespace vqents
