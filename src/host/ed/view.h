// The view of each space: target, viewing direction, twist, and the centre
// and height of the visible window in display coordinates (DCS) on a notional
// screen of 1024 x 768 pixels. Zoom changes it and keeps a history for
// "zoom previous". The model view is read from and written back to the
// drawing's "*Active" viewport record.
#pragma once
#include "host/db/database.h"
#include "host/db/extents.h"

namespace vqed {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

struct EdView {
  AcGePoint3d target;
  AcGeVector3d direction{0, 0, 1};  // from the target towards the viewer (world)
  double twist = 0.0;               // radians
  AcGePoint2d center;               // DCS
  double height = 1.0;              // drawing units shown from bottom to top
  double width() const { return height * kScreenWidth / kScreenHeight; }
};

// DCS: origin at the target, z towards the viewer, x and y the screen's axes.
AcGeMatrix3d dcsToWorld(const EdView& v);
AcGeMatrix3d worldToDcs(const EdView& v);
// The visible window in DCS.
void viewWindow(const EdView& v, AcGePoint2d& lowerLeft, AcGePoint2d& upperRight);
// Drawing units per pixel.
double pixelSize(const EdView& v);

// The view of the working database's current space.
EdView currentView();
// Makes v current; the view before goes on the history.
void setCurrentView(const EdView& v);
// Back to the view before the last change; false when there is none.
bool zoomPrevious();
// Shows the window spanned by two world points (in the view plane's projection).
bool zoomWindow(const AcGePoint3d& worldA, const AcGePoint3d& worldB);
// Shows everything of the current space (frozen layers left out).
bool zoomExtents();

// World extents of the visible entities of a space block (erased and frozen
// left out); false when there is none.
bool spaceExtents(AcDbDatabase* db, AcDbObjectId spaceId, AcDbExtents& ext);
}  // namespace vqed
