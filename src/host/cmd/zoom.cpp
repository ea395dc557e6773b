// ZOOM: window, extents (and all), previous, scale relative to the view.
#include "host/cmd/hostcommands.h"

#include <cmath>

#include "host/ed/editor.h"
#include "host/ed/prompts.h"
#include "host/ed/ucs.h"
#include "host/ed/view.h"

namespace vqed {
namespace {

// Takes the first corner in UCS coordinates, uses it as the base point for the second prompt, and
// converts both corners to world only for zoomWindow. Enter at the second corner ends the command
// normally with the view unchanged.
int zoomWindowFrom(const AcGePoint3d& first) {
  ads_point base = {first.x, first.y, first.z}, other;
  int rc = acedGetPoint(base, L"Specify opposite corner: ", other);
  if (rc != RTNORM) return rc == RTNONE ? RTNORM : rc;
  if (!zoomWindow(ucsToWorld(first), ucsToWorld(AcGePoint3d(other[0], other[1], other[2]))))
    promptWrite(std::string_view("*Invalid window*\n"));
  return RTNORM;
}

// Drops one trailing x, so "2x" and "2" both mean a factor of 2. The factor divides the view
// height: a height of 10 becomes 5, which shows things twice as large. False means that the view
// was not touched.
bool zoomScale(const std::wstring& text) {
  std::string s = toUtf8(text);
  if (!s.empty() && (s.back() == 'x' || s.back() == 'X')) s.pop_back();
  double f = 0;
  // Written as !(f > 0) so that a NaN is refused along with zero and negative factors.
  if (!parseReal(s, f) || !(f > 0)) return false;
  EdView v = currentView();
  v.height /= f;
  setCurrentView(v);
  return true;
}
}  // namespace

int zoomCommand() {
  // A scale factor ("2x") comes back as other text.
  acedInitGet(RSG_OTHER, L"All Extents Previous Scale Window _All Extents Previous Scale Window");
  ads_point p;
  int rc = acedGetPoint(nullptr,
                        L"Specify corner of window, enter a scale factor (nX or nXP), or\n"
                        L"[All/Extents/Previous/Scale/Window] <real time>: ",
                        p);
  if (rc == RTNONE) return RTNORM;
  if (rc == RTNORM) return zoomWindowFrom(AcGePoint3d(p[0], p[1], p[2]));
  if (rc != RTKWORD) return rc;
  // Keywords and other text both arrive as RTKWORD, so the keywords are compared first and
  // whatever remains is tried as a scale factor.
  std::wstring kw = lastInput();
  if (kw == L"All" || kw == L"Extents") {
    zoomExtents();
  } else if (kw == L"Previous") {
    if (!zoomPrevious()) promptWrite(std::string_view("No previous view saved.\n"));
  } else if (kw == L"Window") {
    rc = acedGetPoint(nullptr, L"Specify first corner: ", p);
    if (rc != RTNORM) return rc == RTNONE ? RTNORM : rc;
    return zoomWindowFrom(AcGePoint3d(p[0], p[1], p[2]));
  } else if (kw == L"Scale") {
    ACHAR buf[133];
    rc = acedGetString(0, L"Enter a scale factor (nX or nXP): ", buf);
    if (rc != RTNORM) return rc;
    if (!zoomScale(buf)) promptWrite(std::string_view("Requires a positive number followed by X.\n"));
  } else if (!zoomScale(kw)) {
    promptWrite(std::string_view("Invalid option keyword.\n"));
  }
  return RTNORM;
}
}  // namespace vqed
