// The groups of a POLYLINE entity itself, shared by its four kinds (2D, 3D,
// polygon mesh, polyface mesh): read and written in the file's order.
#pragma once
#include "host/db/dxfio.h"
#include "host/ge/vector3d.h"

struct PolylineHeader {
  int flags = 0;         // 70
  AcGePoint3d point;     // 10/20/30: z is a 2D polyline's elevation
  double thickness = 0;  // 39
  double startWidth = 0, endWidth = 0;  // 40/41: default widths
  int counts[5] = {0, 0, 0, 0, 0};     // 71..75: mesh sizes, densities, curve type
  AcGeVector3d normal{0, 0, 1};         // 210

  bool read(const AcDbDxfIn& in);
  void write(AcDbDxfOut& out, const char* subclass) const;
  void finishRead();
};
