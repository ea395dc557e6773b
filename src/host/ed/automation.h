// The host's automation object, as far as modules use it: zooming the active
// view to a window given by two world points.
#pragma once

class AcadApplication {
 public:
  void ZoomWindow(const double lowerLeft[3], const double upperRight[3]);
};
AcadApplication* acedGetAcadApplication();
