// AcDb2dVertex: A vertex of a 2D polyline: position in the polyline's plane (object
// coordinates; z is the polyline's elevation), bulge and widths of the segment
// it starts, and its kind (plain, spline frame, spline fit, curve fit).
#pragma once
#include "host/db/curves/dbvertex.h"

class AcDb2dVertex : public AcDbVertex {
  ACRX_DECLARE_MEMBERS(AcDb2dVertex)
 public:
  AcDb2dVertex() = default;
  explicit AcDb2dVertex(const AcGePoint3d& position, double bulge = 0.0, double startWidth = 0.0,
                        double endWidth = 0.0, double tangent = 0.0, int vertexIdentifier = 0);
  AcGePoint3d position() const { return mPos; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { mPos = p; noteEdit(); return Acad::eOk; }
  double bulge() const { return mBulge; }
  Acad::ErrorStatus setBulge(double b) { mBulge = b; noteEdit(); return Acad::eOk; }
  double startWidth() const { return mStartWidth; }
  double endWidth() const { return mEndWidth; }
  Acad::ErrorStatus setStartWidth(double w) { mStartWidth = w; return Acad::eOk; }
  Acad::ErrorStatus setEndWidth(double w) { mEndWidth = w; return Acad::eOk; }
  double tangent() const { return mTangent; }
  Acad::ErrorStatus setTangent(double a) { mTangent = a; return Acad::eOk; }
  bool isTangentUsed() const { return (mFlags & 2) != 0; }
  Acad::ErrorStatus useTangent() { mFlags |= 2; return Acad::eOk; }
  Acad::ErrorStatus ignoreTangent() { mFlags &= ~2; return Acad::eOk; }
  int vertexIdentifier() const { return mId; }
  Acad::ErrorStatus setVertexIdentifier(int id) { mId = id; return Acad::eOk; }
  AcDb::Vertex2dType vertexType() const;
  // Sets the kind through the flags (1 curve fit, 8 spline fit, 16 spline frame).
  void setVertexType(AcDb::Vertex2dType t);
 protected:
  bool writesWidthsAndBulge() const override { return true; }

 protected:
  const char* vertexSubclass() const override { return "AcDb2dVertex"; }
};
