// AcDbLeader: a leader line through its vertices (world coordinates), answered
// as a curve of straight segments: parameter i + f lies between vertex i and
// i + 1. Its other groups (style, arrowhead, hook line, annotation, offsets) are
// kept as read and written back.
#pragma once
#include <optional>
#include <string>

#include "host/db/curves/polysegcurve.h"
#include "host/db/dbcurve.h"

class AcDbLeader : public PolySegCurve {
  ACRX_DECLARE_MEMBERS(AcDbLeader)
 public:
  AcDbLeader();

  int numVertices() const { return mVerts.length(); }
  AcGePoint3d vertexAt(int i) const { return mVerts[i]; }
  bool setVertexAt(int i, const AcGePoint3d& p);
  bool appendVertex(const AcGePoint3d& p);
  void removeLastVertex();
  AcGePoint3d firstVertex() const { return mVerts.isEmpty() ? AcGePoint3d() : mVerts.first(); }
  AcGePoint3d lastVertex() const { return mVerts.isEmpty() ? AcGePoint3d() : mVerts.last(); }
  AcGeVector3d normal() const { return mNormal.value_or(AcGeVector3d::kZAxis); }
  const std::string& dimensionStyleName() const { return mDimStyle; }
  void setDimensionStyleName(std::string n) { mDimStyle = std::move(n); }
  bool hasArrowHead() const { return mArrow.value_or(1) != 0; }
  void enableArrowHead() { mArrow = 1; }
  void disableArrowHead() { mArrow = 0; }
  bool isSplined() const { return mPathType.value_or(0) == 1; }
  void setToSplineLeader() { mPathType = 1; }
  void setToStraightLeader() { mPathType = 0; }
  uint64_t annotationHandle() const { return mAnnotation.value_or(0); }

  // Pieces of the same kind and properties cut at the parameters (curve_split.cpp).
  using AcDbCurve::getSplitCurves;
  Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const override;
  bool getGeCurves(AcGeCurvePieces& out) const override;

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

  const PolySegChain& chain() const override;

 private:
  AcGePoint3dArray mVerts;
  // The chain of mVerts, built again after any change of them.
  mutable PolySegChain mSegs;
  mutable bool mSegsStale = true;
  std::string mDimStyle = "Standard";
  std::optional<int> mArrow, mPathType, mCreation, mHookDir, mHook, mColor;
  std::optional<double> mTextHeight, mTextWidth;
  std::optional<uint64_t> mAnnotation;
  std::optional<AcGeVector3d> mNormal, mHorizDir, mBlockOffset, mAnnoOffset;
  int mDeclCount = -1;
  bool mReadStarted = false;
};
