/*
 * Turns the argument vector into a ShellOptions record and holds the usage text. Each argument is
 * tried as a plain switch, then against a table of options that take a value, and what is left is
 * an unknown option or the drawing. Parsing stops at the first error with a message, and opt then
 * keeps what was set before it.
 */
#include "options.h"

#include <cstring>

const char* helpText() {
  return "Usage: drafthost [OPTIONS] [DRAWING]\n"
         "Runs the drafting host on DRAWING (a DXF file; a new empty drawing when none)\n"
         "and reads commands from a script or from standard input.\n"
         "\n"
         "  -s, --script FILE    read the replies to prompts from FILE, one per line\n"
         "                       (\"~x,y\" moves the cursor, \"^C\" is ESC, an empty line Enter)\n"
         "  -o, --out FILE       write the drawing to FILE at the end\n"
         "      --svg FILE       draw the current space to an SVG picture at the end\n"
         "      --png FILE       draw the current space to a PNG picture at the end\n"
         "      --compare FILE   a PNG of the drawing as read (left) beside it as it\n"
         "                       ends (right), at one scale\n"
         "      --locale NAME    the product locale (default en-US)\n"
         "      --clipboard FILE the file that stands for the clipboard\n"
         "      --module FILE    load this module instead of vqFragmo.so beside drafthost\n"
         "      --no-module      load no module\n"
         "      --open-objects   when the commands end, list on stderr the objects still\n"
         "                       open (exit code 1 when there are any)\n"
         "      --timing         at the end, print on stderr the time spent reading,\n"
         "                       selecting, in each progress meter, after the last one,\n"
         "                       and writing, and the peak memory\n"
         "  -h, --help           show this help\n";
}

bool parseArguments(int argc, char** argv, ShellOptions& opt, std::string& error) {
  // target points into the caller's opt, so a match writes straight to its field. A repeated
  // option overwrites the earlier value.
  struct Valued {
    const char* shortName;
    const char* longName;
    std::string* target;
  };
  const Valued valued[] = {{"-s", "--script", &opt.script},   {"-o", "--out", &opt.out},
                           {nullptr, "--svg", &opt.svg},       {nullptr, "--png", &opt.png},
                           {nullptr, "--compare", &opt.compare},
                           {nullptr, "--locale", &opt.locale}, {nullptr, "--clipboard", &opt.clipboard},
                           {nullptr, "--module", &opt.module}};
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Parsing goes on after --help, so a later bad argument still fails the call.
    if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help")) {
      opt.help = true;
      continue;
    }
    if (!std::strcmp(a, "--no-module")) {
      opt.noModule = true;
      continue;
    }
    if (!std::strcmp(a, "--open-objects")) {
      opt.openObjects = true;
      continue;
    }
    if (!std::strcmp(a, "--timing")) {
      opt.timing = true;
      continue;
    }
    bool matched = false;
    for (const Valued& v : valued) {
      // The length serves the "--name=value" form: for "--out=x" it is 5, a[5] is '=' and the
      // value starts at a + 6. "--output=x" has 'p' there and does not match. Short names have no
      // such form.
      size_t ln = std::strlen(v.longName);
      if ((v.shortName && !std::strcmp(a, v.shortName)) || !std::strcmp(a, v.longName)) {
        // The next argument is taken as the value whatever it looks like, even with a leading
        // dash.
        if (i + 1 >= argc) {
          error = std::string("option ") + a + " needs a value";
          return false;
        }
        *v.target = argv[++i];
      } else if (!std::strncmp(a, v.longName, ln) && a[ln] == '=') {
        *v.target = a + ln + 1;
      } else {
        continue;
      }
      // Set apart from the path, so that "--module=" with nothing after it still counts as given.
      if (v.target == &opt.module) opt.moduleGiven = true;
      matched = true;
      break;
    }
    if (matched) continue;
    // A lone "-" passes this test and is taken as the drawing's name.
    if (a[0] == '-' && a[1] != '\0') {
      error = std::string("unknown option ") + a;
      return false;
    }
    if (!opt.drawing.empty()) {
      error = "only one drawing can be given";
      return false;
    }
    opt.drawing = a;
  }
  return true;
}
