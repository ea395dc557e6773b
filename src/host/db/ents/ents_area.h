// Area entities: hatches, regions (ents_region.h), 2D solids, traces and 3D faces.
#pragma once
#include <string>
#include <vector>

#include "host/db/dbentity.h"
#include "host/db/ents/ents_area_tagbuf.h"
#include "host/db/ents/ents_region.h"
#include "host/ge/circarc2d.h"
#include "host/ge/elliparc3d.h"
#include "host/ge/lineseg2d.h"
#include "host/ge/nurbcurve3d.h"

using AcGeVoidPointerArray = AcArray<void*>;
using AcGeIntArray = AcArray<int>;

// A hatch: closed boundary loops in the plane of its normal (OCS, at its
// elevation) filled solid, with a gradient, or with a line pattern.
//
// Loop geometry is kept in the hatch's own plane coordinates. getLoopAt gives
// the edges as AcGeLineSeg2d, AcGeCircArc2d, AcGeEllipArc3d and AcGeNurbCurve3d
// (the last two with z = 0, in plane coordinates); the pointers are owned by the
// hatch and stay valid until it changes or is deleted.
class AcDbHatch : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbHatch)
 public:
  enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
  enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
  enum HatchObjectType { kHatchObject = 0, kGradientObject = 1 };
  enum HatchLoopType {
    kDefault = 0, kExternal = 1, kPolyline = 2, kDerived = 4, kTextbox = 8, kOutermost = 0x10,
    kNotClosed = 0x20, kSelfIntersecting = 0x40, kTextIsland = 0x80, kDuplicate = 0x100
  };
  enum HatchEdgeType { kLine = 1, kCirArc = 2, kEllArc = 3, kSpline = 4 };

  struct Edge {
    int type = kLine;
    AcGeLineSeg2d line;
    AcGeCircArc2d arc;  // angles in the arc's running sense, as the file stores them
    double fileStart = 0.0, fileEnd = 0.0;  // the arc's angles as the file gave them (degrees)
    bool hasFileAngles = false;
    // Elliptic arc: major axis end relative to the centre, minor/major ratio,
    // start and end angles (radians, in the ellipse's frame, the running sense).
    AcGePoint2d center;
    AcGeVector2d majorAxis{1.0, 0.0};
    double ratio = 1.0, startAng = 0.0, endAng = 2.0 * M_PI;
    bool ccw = true;
    // Spline.
    int degree = 3;
    bool rational = false, periodic = false;
    AcGeDoubleArray knots;
    AcGePoint2dArray ctrlPts;
    AcGeDoubleArray weights;
    AcGePoint2dArray fitPts;
    bool hasTangents = false;
    AcGeVector2d startTangent, endTangent;
  };
  struct Loop {
    int32_t type = kDefault;
    AcGePoint2dArray vertices;  // polyline loops
    AcGeDoubleArray bulges;     // one per vertex (0 for straight)
    bool closed = true;
    std::vector<Edge> edges;  // edge loops
    std::vector<uint64_t> sources;  // handles of the boundary objects
    bool isPolyline() const { return (type & kPolyline) != 0; }
  };
  struct PatternLine {
    double angle = 0.0;  // radians
    AcGePoint2d base;
    AcGeVector2d offset;
    AcGeDoubleArray dashes;
  };
  struct GradientColor {
    double value = 0.0;  // 463
    int aci = 7;
    int32_t rgb = -1;  // -1: not written
  };

  AcDbHatch() = default;

  // Pattern.
  const ACHAR* patternName() const;
  const std::string& patternNameUtf8() const { return mPatternName; }
  HatchPatternType patternType() const { return mPatternType; }
  Acad::ErrorStatus setPattern(HatchPatternType type, const ACHAR* name);
  double patternAngle() const { return mPatternAngle; }
  Acad::ErrorStatus setPatternAngle(double a);
  double patternScale() const { return mPatternScale; }
  Acad::ErrorStatus setPatternScale(double s);
  double patternSpace() const { return mPatternSpace; }
  Acad::ErrorStatus setPatternSpace(double s);
  bool patternDouble() const { return mPatternDouble; }
  Acad::ErrorStatus setPatternDouble(bool d);
  bool isSolidFill() const { return mSolidFill; }
  bool isGradient() const { return mGradientType == 1; }
  HatchObjectType hatchObjectType() const { return isGradient() ? kGradientObject : kHatchObject; }
  const std::vector<PatternLine>& patternLines() const { return mPatternLines; }
  int numPatternDefinitions() const { return static_cast<int>(mPatternLines.size()); }
  const std::vector<GradientColor>& gradientColors() const { return mGradColors; }
  const std::string& gradientName() const { return mGradName; }
  double gradientAngle() const { return mGradAngle; }

  bool associative() const { return mAssociative; }
  Acad::ErrorStatus setAssociative(bool a);
  HatchStyle hatchStyle() const { return mStyle; }
  Acad::ErrorStatus setHatchStyle(HatchStyle s);
  double elevation() const { return mElevation; }
  Acad::ErrorStatus setElevation(double e);
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  double pixelSize() const { return mPixelSize; }
  const AcGePoint2dArray& seedPoints() const { return mSeeds; }

  // Background fill colour, kept in the hatch's extended data as the host
  // keeps it. A hatch without one answers a colour of method kNone; setting
  // such a colour removes the background.
  AcCmColor backgroundColor() const;
  Acad::ErrorStatus setBackgroundColor(const AcCmColor& c);

  // Loops.
  int numLoops() const { return static_cast<int>(mLoops.size()); }
  const Loop& loop(int i) const { return mLoops[static_cast<size_t>(i)]; }
  int32_t loopTypeAt(int i) const;
  Acad::ErrorStatus getLoopAt(int i, int32_t& loopType, AcGeVoidPointerArray& edgePtrs,
                              AcGeIntArray& edgeTypes) const;
  Acad::ErrorStatus getLoopAt(int i, int32_t& loopType, AcGePoint2dArray& vertices,
                              AcGeDoubleArray& bulges) const;
  // Edges given as AcGeLineSeg2d*, AcGeCircArc2d*, AcGeEllipArc3d* or
  // AcGeNurbCurve3d* (plane coordinates); they are copied.
  Acad::ErrorStatus appendLoop(int32_t loopType, const AcGeVoidPointerArray& edgePtrs,
                               const AcGeIntArray& edgeTypes);
  Acad::ErrorStatus appendLoop(int32_t loopType, const AcGePoint2dArray& vertices,
                               const AcGeDoubleArray& bulges);
  // A loop from boundary entities (lines, arcs, circles, ellipses, closed
  // lightweight polylines, splines), read through their geometry: one closed
  // polyline or circle gives a loop of its own shape; other curves must chain
  // end to end into one closed edge loop.
  Acad::ErrorStatus appendLoop(int32_t loopType, const AcDbObjectIdArray& dbObjIds);
  Acad::ErrorStatus appendLoop(const Loop& loop);
  Acad::ErrorStatus removeLoopAt(int i);
  Acad::ErrorStatus getAssocObjIdsAt(int i, AcDbObjectIdArray& ids) const;

  // Computes the pattern lines of a predefined pattern from the host's table
  // (scaled, rotated, doubled as set) and checks the loops. Fails with
  // eInvalidInput for a predefined name the table does not hold or no loops.
  Acad::ErrorStatus evaluateHatch(bool underEstimateNumLines = false);
  // The filled area under the hatch style's island rules as one region, not
  // in a database and owned by the caller, its edges as exact as the loops';
  // nullptr when a boundary crosses itself or another, or a loop is open.
  AcDbRegion* getRegionArea() const;
  // Area filled under the hatch style's island rules (islands subtract).
  Acad::ErrorStatus getArea(double& area) const;

  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  // The loops as closed polygons in plane coordinates (curves tessellated at
  // the given chord deviation).
  AcArray<AcGePoint2dArray> loopPolygons(double deviation) const;
  // Plane coordinates -> world.
  AcGeMatrix3d planeToWorld() const;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  bool parseBuffered(EntsTagCursor& c);
  bool parseLoop(EntsTagCursor& c, Loop& loop);
  bool parseEdge(EntsTagCursor& c, Edge& e);
  void writeLoop(AcDbDxfOut& out, const Loop& loop) const;
  void clearEdgeCache() const;

  double mElevation = 0.0;
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
  std::string mPatternName = "SOLID";
  bool mSolidFill = true;
  bool mAssociative = false;
  std::vector<Loop> mLoops;
  HatchStyle mStyle = kNormal;
  HatchPatternType mPatternType = kPreDefined;
  double mPatternAngle = 0.0;  // radians
  double mPatternScale = 1.0;
  double mPatternSpace = 1.0;  // user-defined line spacing
  bool mPatternDouble = false;
  std::vector<PatternLine> mPatternLines;
  double mPixelSize = 0.0;
  bool mHasPixelSize = false;
  AcGePoint2dArray mSeeds;
  // Gradient (450-470), kept as read.
  bool mHasGradient = false;
  int mGradientType = 0, mGradReserved = 0, mGradOneColor = 0;
  double mGradAngle = 0.0, mGradShift = 0.0, mGradTint = 0.0;
  std::vector<GradientColor> mGradColors;
  std::string mGradName;

  std::vector<EntsTag> mBuf;  // reading only
  mutable std::wstring mNameW;
  mutable std::vector<std::shared_ptr<void>> mEdgeCache;
};

// Three- or four-sided filled shapes: four corners in the plane of the
// normal (OCS), drawn as the quad 1, 2, 4, 3. SOLID and the older TRACE share
// this body; neither is a kind of the other, as in the host.
class VqDbQuadEntity : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(VqDbQuadEntity)
 public:
  // World coordinates.
  Acad::ErrorStatus getPointAt(uint16_t idx, AcGePoint3d& p) const;
  Acad::ErrorStatus setPointAt(uint16_t idx, const AcGePoint3d& p);
  double thickness() const { return mThickness; }
  Acad::ErrorStatus setThickness(double t) { mThickness = t; return Acad::eOk; }
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);

  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 protected:
  void setWorldCorners(const AcGePoint3d* p, int n);
  AcGePoint3d mPts[4];  // OCS
  double mThickness = 0.0;
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
};

class AcDbSolid : public VqDbQuadEntity {
  ACRX_DECLARE_MEMBERS(AcDbSolid)
 public:
  AcDbSolid() = default;
  // World corners in the XY plane's normal; three corners repeat the third.
  AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3);
  AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2);
};

class AcDbTrace : public VqDbQuadEntity {
  ACRX_DECLARE_MEMBERS(AcDbTrace)
 public:
  AcDbTrace() = default;
  AcDbTrace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3);
};

// A 3D face: four world corners (a triangle repeats the third) and the flags
// of its invisible edges.
class AcDbFace : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbFace)
 public:
  AcDbFace() = default;
  AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3,
           bool e0vis = true, bool e1vis = true, bool e2vis = true, bool e3vis = true);
  Acad::ErrorStatus getVertexAt(uint16_t idx, AcGePoint3d& p) const;
  Acad::ErrorStatus setVertexAt(uint16_t idx, const AcGePoint3d& p);
  Acad::ErrorStatus isEdgeVisibleAt(uint16_t idx, bool& visible) const;
  Acad::ErrorStatus makeEdgeInvisibleAt(uint16_t idx);
  Acad::ErrorStatus makeEdgeVisibleAt(uint16_t idx);
  int invisibleEdgeFlags() const { return mFlags; }

  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  AcGePoint3d mPts[4];
  int mFlags = 0;
};
