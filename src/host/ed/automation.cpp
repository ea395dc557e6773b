#include "host/ed/automation.h"

#include "host/ed/view.h"

void AcadApplication::ZoomWindow(const double a[3], const double b[3]) {
  vqed::zoomWindow(AcGePoint3d(a[0], a[1], a[2]), AcGePoint3d(b[0], b[1], b[2]));
}

AcadApplication* acedGetAcadApplication() {
  static AcadApplication app;
  return &app;
}
