// AcDbRegion: a planar area bounded by exact curves (lines, circular and
// elliptical arcs, splines), held as faces of an outer loop and holes in the
// coordinates of its plane (host/ge/region2d.h), together with the modeler data
// it was read from.
//
// Three states:
//   built     made by createFromCurves, createFromLoops or a boolean: the model
//             is known, there is no modeler data of its own;
//   read      read from a drawing and understood: the model is known and the
//             modeler data still describes it, so the writer gives that data
//             back byte for byte until the geometry changes;
//   opaque    read but not understood (a 3D body, an unknown curve kind): only
//             the modeler data, written back as read; geometry queries answer
//             eNotApplicable and only the identity transform is accepted.
// Any change of the geometry (transformBy, booleanOper, setModel) makes the
// modeler data stale: isModelerDataCurrent() then answers false and the writer
// must make new data from the model.
#pragma once
#include <string>
#include <vector>

#include "host/db/dbentity.h"
#include "host/db/ents/ents_modeler.h"
#include "host/ge/region2d.h"

namespace AcDb {
enum BoolOperType { kBoolUnite = 0, kBoolIntersect = 1, kBoolSubtract = 2 };
}  // namespace AcDb

class AcDbRegion : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbRegion)
 public:
  AcDbRegion() = default;

  // One region per closed loop the curves make: a closed curve (circle,
  // ellipse, closed spline, closed polyline of any kind) is a loop of its own;
  // open curves (lines, arcs, elliptical arcs, splines, open polylines) are
  // chained end to end within the global point tolerance. Regions come back in
  // `regions` (not in a database; the caller owns them). Fails with
  // eInvalidInput for no curves, a curve that is not one, a curve or chain left
  // open, curves not in one plane, or a loop that crosses itself; nothing is
  // made then.
  static Acad::ErrorStatus createFromCurves(const AcDbVoidPtrArray& curves, AcDbVoidPtrArray& regions);
  // One region from closed loops given in the plane's coordinates (any
  // orientation; nesting by the even-odd rule, see AcGeRegion2d::setFromLoops).
  // planeToWorld maps plane coordinates to world (an orthonormal frame).
  // eInvalidInput when a loop is not closed; the region may be empty when every
  // loop is degenerate.
  static Acad::ErrorStatus createFromLoops(const AcGeMatrix3d& planeToWorld, std::vector<AcGeRegionLoop> loops,
                                           AcDbRegion*& region);

  // In place: this becomes this (op) other and `other` becomes empty, as the
  // host does. The two must lie in one plane (eNotApplicable otherwise, or when
  // either is opaque; neither is changed then). An empty result is valid.
  Acad::ErrorStatus booleanOper(AcDb::BoolOperType op, AcDbRegion* other);
  Acad::ErrorStatus getArea(double& area) const;
  Acad::ErrorStatus getPerimeter(double& perimeter) const;
  // No area at all (an empty result of a boolean, a default region).
  bool isNull() const;
  Acad::ErrorStatus getNormal(AcGeVector3d& normal) const;

  // The boundary vertices loop by loop, in order, world coordinates: for each
  // loop its edges' start points followed by its first vertex again, so that
  // each loop reads as a closed polygon. A loop made of one closed curve gives
  // its start point twice.
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  // Any non-degenerate transform: the plane follows, curves stay exact (an arc
  // under a non-uniform scale becomes an elliptical arc).
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // A single-face region explodes into its boundary curves (AcDbLine, AcDbArc,
  // AcDbEllipse, AcDbSpline; a whole circle gives an AcDbCircle), loop by loop;
  // a region of several faces explodes into one region per face, as the host
  // does. The pieces carry this entity's properties.
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& pieces) const override;
  bool getGeCurves(AcGeCurvePieces& out) const override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  // ---- the model
  bool hasModel() const { return mHasModel; }
  // Plane coordinates; empty for an opaque region.
  const AcGeRegion2d& model() const { return mModel; }
  AcGeMatrix3d planeToWorld() const;
  AcGeMatrix3d worldToPlane() const;
  // Sets the geometry; the modeler data no longer describes the region.
  void setModel(const AcGeMatrix3d& planeToWorld, AcGeRegion2d model);
  // Sets the geometry understood from the modeler data just read; the data
  // stays current (written back unchanged).
  void setModelAsRead(const AcGeMatrix3d& planeToWorld, AcGeRegion2d model);

  // ---- the modeler data (ents_region_modeler.cpp)
  // The data as read: the groups of the modeler subclass and, from R2013, the
  // binary data of the ACDSDATA section.
  const VqModelerData& modelerData() const { return mData; }
  // Replaces the data as read and reads the model from it; when the data is
  // not a planar region the region is opaque and modelerNote() says why.
  void setModelerData(VqModelerData d);
  void setModelerData(DxfTagList tags) {
    VqModelerData d;
    d.setTags(std::move(tags));
    setModelerData(std::move(d));
  }
  // True when the data was read and the geometry has not changed since.
  bool isModelerDataCurrent() const { return !mData.isEmpty() && !mChanged; }
  // Why the data is kept without being understood (empty when it was).
  const std::string& modelerNote() const { return mNote; }
  // The model as the data a drawing of the version holds: text up to R2010,
  // binary from R2013.
  std::string modelerText(AcDb::AcDbDwgVersion version) const;
  std::string modelerBinary(AcDb::AcDbDwgVersion version) const;
  // The modeler text lines (groups 1 and 3) joined as read.
  std::vector<std::string> acisLines() const;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  void setFrame(const AcGeMatrix3d& planeToWorld);
  void readModelerData();

  VqModelerData mData;
  std::string mNote;
  bool mChanged = false;
  bool mHasModel = true;  // a default region is a built, empty one
  AcGeRegion2d mModel;
  // Plane frame: origin, unit x and y axes (the normal is x cross y).
  AcGePoint3d mOrigin;
  AcGeVector3d mXAxis{1.0, 0.0, 0.0}, mYAxis{0.0, 1.0, 0.0};
};
