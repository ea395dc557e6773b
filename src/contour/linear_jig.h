// acadLinearJig: draws a contour polyline of straight and arc segments point by
// point, with a live preview of the segment being drawn.
#pragma once
#include <string>

#include "host/db/curves/dbpolyline.h"
#include "host/ed/jig.h"

class acadLinearJig : public AcEdJig {
 public:
  // The polyline is open for write, part of the drawing, with no vertices; the
  // jig never closes or deletes it.
  acadLinearJig(AcDbPolyline* polyline, const std::wstring& localeName);

  void runJig();
  int askStartPoint(AcGePoint3d& start);

  DragStatus sampler() override;
  bool update() override;
  AcDbEntity* entity() const override { return polyline; }

  bool cancelled = false;
  std::wstring localeName;
  int mode = 0;     // 0 straight, 1 arc
  int arcStep = 0;  // 0 normal, 4 second point of a three-point arc
  int lastKeyword = 0;
  AcGePoint3d currentPoint;
  AcGePoint3d secondPoint;
  int pointTaken = 0;
  double bulge = 0.0;
  AcDbPolyline* polyline = nullptr;

 private:
  DragStatus takeStraightPoint(AcGePoint3d& p);
  DragStatus takeArcEndPoint(AcGePoint3d& p);
  DragStatus takeSecondPoint(AcGePoint3d& p);
  DragStatus handleKeyword(int number);
  bool russian() const;
};

// Bulge of the arc that leaves start along the direction angle t and reaches end.
double tangentArcBulge(double tangentAngle, const AcGePoint3d& start, const AcGePoint3d& end);
// Bulge of the arc from start through second to end.
double threePointArcBulge(const AcGePoint3d& start, const AcGePoint3d& second, const AcGePoint3d& end);
// Direction angle of the tangent at the end of an arc.
double arcEndTangentAngle(const AcGeCircArc2d& arc);
