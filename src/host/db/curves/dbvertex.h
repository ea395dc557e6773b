// AcDbVertex: the base of the VERTEX entities that follow a POLYLINE. The file
// gives every kind the same groups (10 location, 40/41 widths, 42 bulge,
// 70 flags, 50 tangent, 71-74 face indices, 91 identifier); each kind exposes
// and writes the ones it has, under its own subclass marker.
#pragma once
#include <memory>

#include "host/db/dbentity.h"

namespace AcDb {
enum Vertex2dType { k2dVertex = 0, k2dSplineCtlVertex = 1, k2dSplineFitVertex = 2, k2dCurveFitVertex = 3 };
enum Vertex3dType { k3dSimpleVertex = 0, k3dControlVertex = 1, k3dFitVertex = 2 };
}  // namespace AcDb

class AcDbVertex : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbVertex)
 public:
  AcDbVertex() = default;
  int dxfFlags() const { return mFlags; }
  // Moves the position as a world point (the polyline kinds transform their
  // vertices themselves, knowing their plane).
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

  // The edit count of the vertex list that last gathered this vertex: an edit
  // of the vertex's geometry moves it, so that polyline's kept chain is
  // rebuilt, and only that one (a copy shares it: a stale chain is never kept,
  // at worst one is rebuilt for nothing).
  void setEditSink(std::shared_ptr<uint64_t> sink) const { mEditSink = std::move(sink); }

 protected:
  // The subclass marker written after AcDbVertex ("" for none).
  virtual const char* vertexSubclass() const { return ""; }
  // Which optional groups this kind writes.
  virtual bool writesWidthsAndBulge() const { return false; }
  virtual bool writesFaceIndices() const { return false; }

  AcGePoint3d mPos;
  double mStartWidth = 0.0, mEndWidth = 0.0, mBulge = 0.0;
  int mFlags = 0;
  double mTangent = 0.0;  // radians
  int16_t mIndex[4] = {0, 0, 0, 0};
  int mId = 0;
  // A vertex read from a file writes back the flags and face indices the file
  // gave (a writer may leave out flags its polyline implies, or unused indices).
  bool mFromFile = false, mFlagsGiven = false;
  unsigned mIndexGiven = 0;  // bit i: group 71 + i

  void noteEdit() {
    if (mEditSink) ++*mEditSink;
  }

 private:
  mutable std::shared_ptr<uint64_t> mEditSink;
};
