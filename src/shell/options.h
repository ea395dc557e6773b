// drafthost's command line.
#pragma once
#include <string>

struct ShellOptions {
  std::string drawing;    // empty: a new drawing
  std::string script;     // empty: input from stdin
  std::string out;        // -o: the drawing is written here at the end
  std::string svg, png;   // pictures written at the end
  std::string compare;    // PNG of the drawing before and after, side by side
  std::string locale = "en-US";
  std::string clipboard;  // file that stands for the clipboard
  std::string module;     // empty: vqFragmo.so beside drafthost, when present
  bool moduleGiven = false;
  bool noModule = false;  // --no-module: the host alone
  bool openObjects = false;  // --open-objects: report objects left open at the end
  bool timing = false;       // --timing: report the phases' times and the peak memory
  bool help = false;
};

// False with a message when the arguments are not understood.
bool parseArguments(int argc, char** argv, ShellOptions& opt, std::string& error);
const char* helpText();
