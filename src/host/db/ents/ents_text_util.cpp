/*
 * Counts and cuts UTF-8 text by code points and turns formatted drawing text into plain text.
 * Multiline text takes two passes: plainMTextLines strips the backslash codes and splits the
 * lines, then hands each line to plainSingleLineText for the %% codes. The UTF-8 is not validated;
 * a character is taken to start at any byte that is not a continuation byte.
 */
#include "host/db/ents/ents_text_util.h"

#include <cctype>

namespace vqents {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The high bits of the first byte tell how many bytes follow: 0xB0 becomes C2 B0 and 0x2300
// becomes E2 8C 80.
void appendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

size_t utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if (!isContinuation(c)) ++n;
  return n;
}

std::vector<std::string> splitUtf8(std::string_view s, size_t maxChars) {
  std::vector<std::string> pieces;
  if (maxChars == 0) maxChars = 1;
  size_t start = 0, chars = 0, i = 0;
  for (; i < s.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(s[i]))) continue;
    // The cut waits for the character after a full piece, so "abcd" at 2 gives "ab" and "cd" with
    // no empty piece behind them.
    if (chars == maxChars) {
      pieces.emplace_back(s.substr(start, i - start));
      start = i;
      chars = 0;
    }
    ++chars;
  }
  pieces.emplace_back(s.substr(start));
  return pieces;
}

std::string plainSingleLineText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // The loop's own ++i takes one more character, so i += 2 consumes the three of %%d. An unknown
    // code falls through and its first % is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
      switch (c) {
        case 'd': appendUtf8(out, 0xB0); i += 2; continue;
        case 'p': appendUtf8(out, 0xB1); i += 2; continue;
        case 'c': appendUtf8(out, 0x2300); i += 2; continue;
        case '%': out += '%'; i += 2; continue;
        case 'u': case 'o': case 'k': i += 2; continue;
        default: break;
      }
      // All three digits are needed: %%065 gives A, %%000 gives nothing, and %%65 before a letter
      // stays as written.
      if (std::isdigit(static_cast<unsigned char>(c)) && i + 4 < s.size() &&
          std::isdigit(static_cast<unsigned char>(s[i + 3])) && std::isdigit(static_cast<unsigned char>(s[i + 4]))) {
        unsigned code = static_cast<unsigned>((s[i + 2] - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0'));
        if (code > 0) appendUtf8(out, code);
        i += 4;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::vector<std::string> plainMTextLines(std::string_view s) {
  // Starting with one line keeps back() valid throughout and gives empty text one empty line.
  std::vector<std::string> lines(1);
  auto skipTo = [&](size_t i, char end) {
    while (i < s.size() && s[i] != end) ++i;
    return i;  // at `end` or at the end of the text
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '{' || c == '}') continue;
    if (c == '\n') {
      lines.emplace_back();
      continue;
    }
    if (c == '\r') continue;
    if (c != '\\' || i + 1 >= s.size()) {
      lines.back() += c;
      continue;
    }
    char k = s[++i];
    switch (k) {
      case 'P': lines.emplace_back(); break;
      case 'X': lines.emplace_back(); break;  // dimension text: the part below the line
      case '~': lines.back() += ' '; break;
      case '\\': case '{': case '}': lines.back() += k; break;
      case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
      case 'A': case 'C': case 'c': case 'F': case 'f': case 'H': case 'Q': case 'T': case 'W': case 'p':
        // i stops on the ';' and the loop steps past it; without one, the rest of the text is
        // skipped.
        i = skipTo(i, ';');
        break;
      case 'S': {
        // Both 1\S1/2; and 1\S1#2; come out as "1 1/2".
        size_t end = skipTo(i + 1, ';');
        std::string_view stack = s.substr(i + 1, end - i - 1);
        // A stacked fraction after a whole number reads "1 1/2".
        if (!lines.back().empty() && std::isdigit(static_cast<unsigned char>(lines.back().back()))) lines.back() += ' ';
        for (char sc : stack) lines.back() += (sc == '^' || sc == '#') ? '/' : sc;
        i = end;
        break;
      }
      default:
        // An unknown code: show it as written.
        lines.back() += '\\';
        lines.back() += k;
        break;
    }
  }
  for (auto& l : lines) l = plainSingleLineText(l);
  return lines;
}

double estimatedTextWidth(std::string_view plain, double height, double widthFactor) {
  // Four characters of height 2.5 at factor 1 give 0.6 x 2.5 x 4 = 6.
  return 0.6 * height * static_cast<double>(utf8Length(plain)) * widthFactor;
}

}  // namespace vqents
