// Pictures of a drawing: one space or layout drawn to PNG or SVG, white
// background, y up, fitted to the picture with a margin.
#pragma once
#include <string>

class AcDbDatabase;

struct RenderOptions {
  std::string path;
  enum Format { kPng, kSvg } format = kPng;
  // "" is the current space (model space when TILEMODE is 1); otherwise a
  // layout name ("Model", "Layout1"), compared as the host compares names.
  std::string layout;
  int widthPx = 1600;
  int heightPx = 0;  // 0: from the aspect of what is drawn
  double marginFraction = 0.03;
};

// Draws the space and writes the file (through a temporary file renamed into
// place, so a reader never sees half a picture). False with a message on error.
bool renderDrawing(AcDbDatabase* db, const RenderOptions& opt, std::string* error);

// Two panels side by side, labelled "before" and "after", drawn at one scale
// over the union of both drawings' extents so that they compare directly.
bool renderSideBySide(AcDbDatabase* before, AcDbDatabase* after, const RenderOptions& opt,
                      std::string* error);
