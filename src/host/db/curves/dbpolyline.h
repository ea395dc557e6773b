// AcDbPolyline: the lightweight polyline. Vertices are 2D points in the plane of
// the normal at the polyline's elevation; segment i runs from vertex i to i + 1
// (the last back to vertex 0 when closed), straight or a circular arc given by
// the bulge of its start vertex. Parameter i + f lies on segment i.
#pragma once
#include <memory>
#include <vector>

#include "host/db/curves/polysegcurve.h"
#include "host/db/dbcurve.h"
#include "host/ge/circarc2d.h"
#include "host/ge/circarc3d.h"
#include "host/ge/linear3d.h"
#include "host/ge/lineseg2d.h"

class AcDbPolyline : public PolySegCurve {
  ACRX_DECLARE_MEMBERS(AcDbPolyline)
 public:
  enum SegType { kLine = 0, kArc = 1, kCoincident = 2, kPoint = 3, kEmpty = 4 };

  AcDbPolyline() = default;
  explicit AcDbPolyline(unsigned int numVerts) { mVerts.reserve(numVerts); }

  unsigned int numVerts() const { return static_cast<unsigned int>(mVerts.size()); }
  // index may equal numVerts (appends); widths < 0 mean 0.
  Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.0,
                                double startWidth = -1.0, double endWidth = -1.0, int vertexIdentifier = 0);
  Acad::ErrorStatus removeVertexAt(unsigned int index);
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
  // World coordinates.
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;
  Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
  Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
  Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
  Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
  Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
  Acad::ErrorStatus getVertexIdentifierAt(unsigned int index, int& id) const;
  Acad::ErrorStatus setVertexIdentifierAt(unsigned int index, int id);

  // The kind of segment that starts at vertex index: kLine, kArc, kCoincident
  // (zero length); kPoint for a one-vertex polyline and for the last vertex of
  // an open one; kEmpty without vertices or for an index beyond the last vertex.
  SegType segType(unsigned int index) const;
  // Segment geometry in object coordinates (2D) or world coordinates (3D).
  // eInvalidIndex when no segment of that kind starts at index.
  Acad::ErrorStatus getLineSegAt(unsigned int index, AcGeLineSeg2d& seg) const;
  Acad::ErrorStatus getLineSegAt(unsigned int index, AcGeLineSeg3d& seg) const;
  Acad::ErrorStatus getArcSegAt(unsigned int index, AcGeCircArc2d& arc) const;
  Acad::ErrorStatus getArcSegAt(unsigned int index, AcGeCircArc3d& arc) const;
  bool isOnlyLines() const;

  void setClosed(bool closed);
  bool isClosed() const override { return mClosed; }
  void setPlinegen(bool on) { mPlinegen = on; }
  bool hasPlinegen() const { return mPlinegen; }
  double elevation() const { return mElevation; }
  void setElevation(double e) { mElevation = e; mDirty = true; }
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  double thickness() const { return mThickness; }
  Acad::ErrorStatus setThickness(double t) { mThickness = t; return Acad::eOk; }
  // eOk with the width when every segment has one and the same width.
  Acad::ErrorStatus getConstantWidth(double& w) const;
  Acad::ErrorStatus setConstantWidth(double w);
  bool hasWidth() const;
  bool hasBulges() const;

  // Pieces of the same kind and properties cut at the parameters (curve_split.cpp).
  using AcDbCurve::getSplitCurves;
  Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const override;
  bool getGeCurves(AcGeCurvePieces& out) const override;

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& pieces) const override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

  const PolySegChain& chain() const override;
  void onClosed() const override;

 private:
  // Widths and identifiers are rare: they are held apart, one per vertex only
  // when some vertex has one, so that a polyline without them (nearly all, and
  // the contours of thousands of vertices) costs 24 bytes a vertex.
  struct Vertex {
    AcGePoint2d pt;
    double bulge = 0.0;
  };
  struct Widths {
    double start = 0.0, end = 0.0;
    bool operator==(const Widths&) const = default;
  };
  bool valid(unsigned int i) const { return i < mVerts.size(); }
  Widths widthsAt(size_t i) const { return mWidths.empty() ? Widths() : mWidths[i]; }
  int idAt(size_t i) const { return mIds.empty() ? 0 : mIds[i]; }
  std::vector<Vertex> mVerts;
  std::vector<Widths> mWidths;  // empty, or one per vertex (while reading: NaN where not given)
  std::vector<int> mIds;        // empty, or one per vertex
  bool mClosed = false, mPlinegen = false;
  int mOtherFlags = 0;
  double mConstWidth = 0.0;
  bool mHasConstWidth = false;
  double mElevation = 0.0, mThickness = 0.0;
  AcGeVector3d mNormal{0, 0, 1};
  int mDeclCount = -1;
  // The segment chain, built on first query and kept until a change. Held out
  // of line: most polylines of a large drawing are never queried, and the
  // extents are worked out without keeping one.
  struct KeptChain {
    std::unique_ptr<PolySegChain> chain;
    KeptChain() = default;
    KeptChain(const KeptChain&) {}
    KeptChain& operator=(const KeptChain&) {
      chain.reset();
      return *this;
    }
  };
  void buildChain(PolySegChain& c) const;
  // use(chain) with the kept chain, or one built for this call only.
  template <typename Use>
  auto withChain(Use use) const;
  mutable KeptChain mChain;
  mutable bool mDirty = true;
};
