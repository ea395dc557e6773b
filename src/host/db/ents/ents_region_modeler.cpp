// Regions and their modeler data: reading the data into the region's model,
// writing the model as the data of the drawing's version, and the region's
// drawing-file fields.
#include <cmath>

#include "host/db/ents/ents_modeler.h"
#include "host/db/ents/ents_region.h"
#include "host/db/modeler/sat_dxf.h"
#include "host/db/modeler/sat_sheet.h"

namespace {

// The z dropped here is the offset from the plane; for the line ends passed in, sheetLoops has
// already checked it against its tolerance.
AcGePoint2d xy(const AcGePoint3d& p) { return {p.x, p.y}; }

// The sheet's loops in its plane's coordinates; false when an edge leaves the
// plane (the data's curves must lie on their face's surface).
bool sheetLoops(const SatSheet& s, const AcGeMatrix3d& toPlane, std::vector<AcGeRegionLoop>& loops,
                std::string& why) {
  // Starting at 1.0 keeps the tolerance from shrinking for tiny regions. It grows with the largest
  // world coordinate of an edge's start point, so a small region far from the origin gets a wider
  // tolerance too: a start point at x = 5000 gives 5000 * kModelerRelTol, unless the absolute
  // resolution is larger.
  double size = 1.0;
  for (const SatSheetFace& f : s.faces)
    for (const SatSheetLoop& l : f.loops)
      for (const SatSheetEdge& e : l.edges) {
        AcGePoint3d p = e.startPoint();
        size = std::max({size, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
      }
  double tol = std::max(AcGe::kModelerResAbsDefault, AcGe::kModelerRelTol * size);
  for (const SatSheetFace& f : s.faces) {
    for (const SatSheetLoop& l : f.loops) {
      AcGeRegionLoop loop;
      for (const SatSheetEdge& e : l.edges) {
        // k is a fraction of the edge's parameter range: an ellipse running from 0 to pi is tested
        // at 0, pi/2 and pi.
        for (double k : {0.0, 0.5, 1.0}) {
          AcGePoint3d p;
          switch (e.kind) {
            case SatSheetEdge::kLine: p = e.line.evalPoint(k); break;
            case SatSheetEdge::kEllipse:
              p = e.ellipse.evalPoint(e.ellipse.startParam() + k * (e.ellipse.endParam() - e.ellipse.startParam()));
              break;
            case SatSheetEdge::kNurbs:
              p = e.nurbs.evalPoint(e.nurbs.startParam() + k * (e.nurbs.endParam() - e.nurbs.startParam()));
              break;
          }
          if (std::fabs(p.transformedBy(toPlane).z) > tol) {
            why = "an edge leaves its face's plane";
            return false;
          }
        }
        switch (e.kind) {
          case SatSheetEdge::kLine:
            loop.edges.push_back(AcGeRegionEdge::makeLine(xy(e.line.startPoint().transformedBy(toPlane)),
                                                          xy(e.line.endPoint().transformedBy(toPlane))));
            break;
          case SatSheetEdge::kEllipse: {
            const AcGeEllipArc3d& a = e.ellipse;
            AcGeEllipArc3d p;
            // The parameters carry over unchanged because an affine map moves the point at
            // parameter t to the point at the same t on the mapped axes.
            p.setAxes(a.center().transformedBy(toPlane), a.majorAxis().transformedBy(toPlane),
                      a.minorAxis().transformedBy(toPlane), a.startParam(), a.endParam());
            loop.edges.push_back(AcGeRegionEdge::makeEllipse(p));
            break;
          }
          case SatSheetEdge::kNurbs: {
            AcGePoint3dArray pts;
            // Mapping the control points maps the whole curve, so degree, knots and weights stay
            // as they are.
            for (const AcGePoint3d& c : e.nurbs.controlPoints()) pts.append(c.transformedBy(toPlane));
            loop.edges.push_back(AcGeRegionEdge::makeNurbs(
                AcGeNurbCurve3d(e.nurbs.degree(), e.nurbs.knots(), pts, e.nurbs.weights())));
            break;
          }
        }
      }
      // Loops of every face go into one flat list; which loop is a hole of which is worked out
      // again by setFromLoops from their nesting.
      loops.push_back(std::move(loop));
    }
  }
  return true;
}

// planeToWorld is set before the loops are checked, so on false the outputs are not to be used;
// readModelerData passes locals for that reason.
bool modelFromSheet(const SatSheet& s, AcGeMatrix3d& planeToWorld, AcGeRegion2d& model, std::string& why) {
  // Normal cross x gives a right-handed frame: normal (0,0,1) and x (1,0,0) give y (0,1,0).
  AcGeVector3d y = s.normal.crossProduct(s.xAxis);
  planeToWorld.setCoordSystem(s.origin, s.xAxis, y, s.normal);
  std::vector<AcGeRegionLoop> loops;
  if (!sheetLoops(s, planeToWorld.inverse(), loops, why)) return false;
  if (!model.setFromLoops(std::move(loops))) {
    why = "a loop does not close within the point tolerance";
    return false;
  }
  return true;
}

AcGePoint3d p3(const AcGePoint2d& p) { return {p.x, p.y, 0.0}; }

// The way back from sheetLoops, plane to world. Circular arcs go out as ellipses with two equal
// axes, so an arc written and read again comes back through makeEllipse.
SatSheetEdge worldEdge(const AcGeRegionEdge& e, const AcGeMatrix3d& w) {
  SatSheetEdge out;
  switch (e.kind) {
    case AcGeRegionEdge::kLine:
      out.kind = SatSheetEdge::kLine;
      out.line.set(p3(e.line.startPoint()).transformedBy(w), p3(e.line.endPoint()).transformedBy(w));
      break;
    case AcGeRegionEdge::kArc: {
      // Angles run in the arc's own sense: about the normal for a
      // counter-clockwise arc, about its opposite for a clockwise one.
      const AcGeCircArc2d& a = e.arc;
      // The second axis is the first turned a quarter in the arc's sense. For radius 2 and
      // reference (1,0), ref is (2,0) and side is (0,2) counter-clockwise or (0,-2) clockwise, so
      // angle pi/2 lands on the right point either way. With axes of equal length the arc's angles
      // serve directly as ellipse parameters.
      AcGeVector2d ref = a.refVec() * a.radius();
      AcGeVector2d side = a.isClockWise() ? AcGeVector2d(ref.y, -ref.x) : AcGeVector2d(-ref.y, ref.x);
      out.kind = SatSheetEdge::kEllipse;
      out.ellipse.setAxes(p3(a.center()).transformedBy(w), AcGeVector3d(ref.x, ref.y, 0.0).transformedBy(w),
                          AcGeVector3d(side.x, side.y, 0.0).transformedBy(w), a.startAng(), a.endAng());
      break;
    }
    case AcGeRegionEdge::kEllipse: {
      const AcGeEllipArc3d& a = e.ellipse;
      out.kind = SatSheetEdge::kEllipse;
      out.ellipse.setAxes(a.center().transformedBy(w), a.majorAxis().transformedBy(w),
                          a.minorAxis().transformedBy(w), a.startParam(), a.endParam());
      break;
    }
    case AcGeRegionEdge::kNurbs: {
      AcGePoint3dArray pts;
      for (const AcGePoint3d& c : e.nurbs.controlPoints()) pts.append(c.transformedBy(w));
      out.kind = SatSheetEdge::kNurbs;
      out.nurbs.set(e.nurbs.degree(), e.nurbs.knots(), pts, e.nurbs.weights());
      break;
    }
  }
  return out;
}

SatSheet sheetFromModel(const AcGeMatrix3d& planeToWorld, const AcGeRegion2d& model) {
  SatSheet s;
  AcGeVector3d x, y, z;
  planeToWorld.getCoordSystem(s.origin, x, y, z);
  s.xAxis = x.normal();
  // The normal is rebuilt from x and y, as the region defines it; the frame's own z is not used.
  s.normal = x.crossProduct(y).normal();
  for (const AcGeRegionFace& f : model.faces) {
    SatSheetFace face;
    auto add = [&](const AcGeRegionLoop& l) {
      SatSheetLoop loop;
      for (const AcGeRegionEdge& e : l.edges) loop.edges.push_back(worldEdge(e, planeToWorld));
      face.loops.push_back(std::move(loop));
    };
    add(f.outer);
    for (const AcGeRegionLoop& h : f.holes) add(h);
    s.faces.push_back(std::move(face));
  }
  return s;
}

// Tested from newest to oldest, so a version takes the first threshold it reaches: kDHL_1027
// misses the first test and gets kBinary21800. Anything before kDHL_1018 gets kText400.
SatTarget targetFor(AcDb::AcDbDwgVersion v) {
  if (v >= AcDb::kDHL_1032) return SatTarget::kBinary22300;
  if (v >= AcDb::kDHL_1027) return SatTarget::kBinary21800;
  if (v >= AcDb::kDHL_1024) return SatTarget::kText21500;
  if (v >= AcDb::kDHL_1021) return SatTarget::kText21200;
  if (v >= AcDb::kDHL_1018) return SatTarget::kText20800;
  return SatTarget::kText400;
}

// Must switch at the same version as targetFor goes from text to binary targets; otherwise
// dxfOutFields would ask modelerText for a binary target.
bool binaryVersion(AcDb::AcDbDwgVersion v) { return v >= AcDb::kDHL_1027; }

}  // namespace

// ---- the region's side ----------------------------------------------------------------

void AcDbRegion::setModelerData(VqModelerData d) {
  mData = std::move(d);
  readModelerData();
}

void AcDbRegion::readModelerData() {
  // The region is made opaque first, so each early or failed exit leaves an empty model and a
  // note, never the previous geometry.
  mChanged = false;
  mHasModel = false;
  mModel = AcGeRegion2d();
  mNote.clear();
  if (mData.isEmpty()) {
    mNote = "no modeler data";
    return;
  }
  SatSheet sheet;
  AcGeMatrix3d frame;
  AcGeRegion2d model;
  std::string why;
  // Both steps report through the same string, and the second runs only if the first succeeds, so
  // the note gives the reason of the step that failed.
  if (satReadSheet(mData.payload(), sheet, why) && modelFromSheet(sheet, frame, model, why)) {
    // setModel here would mark the data stale and make the writer replace it.
    setModelAsRead(frame, std::move(model));
    return;
  }
  mNote = mData.locate(why);
}

std::string AcDbRegion::modelerText(AcDb::AcDbDwgVersion version) const {
  std::string text;
  // Built from the model alone, without looking at mData. An opaque region would give a sheet
  // without faces, so callers check that there is a model first.
  satWriteText(satDocumentFromSheet(sheetFromModel(planeToWorld(), mModel), targetFor(version)), text);
  return text;
}

std::string AcDbRegion::modelerBinary(AcDb::AcDbDwgVersion version) const {
  return satWriteBinary(satDocumentFromSheet(sheetFromModel(planeToWorld(), mModel), targetFor(version)));
}

bool AcDbRegion::dxfInField(AcDbDxfIn& in) {
  // Fields the modeler data declines go to the base class. A region that gets no modeler field
  // keeps mHasModel true and stays a built, empty one, which is how dxfInEnd tells the two apart.
  if (!mData.dxfInField(in)) return AcDbEntity::dxfInField(in);
  // Until the data is understood the region is only its data.
  mHasModel = false;
  return true;
}

Acad::ErrorStatus AcDbRegion::dxfInEnd(AcDbDxfIn&) {
  // R2013+ drawings give the data later, from their ACDSDATA section.
  if (mData.hasText()) readModelerData();
  else if (!mHasModel) mNote = "no modeler data";
  // Data that was not understood does not fail the load; the region stays opaque with its note.
  return Acad::eOk;
}

void AcDbRegion::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  const bool binary = binaryVersion(out.version());
  // Data as read goes back as read while it describes the region and has the
  // form this version holds (text in the entity up to R2010, binary in the
  // ACDSDATA section from R2013).
  bool asRead = !mHasModel || (isModelerDataCurrent() && (binary ? !mData.binary().empty() : mData.hasText()));
  // A region read as text and saved to a binary version has no binary data, so it is written from
  // the model even if unchanged. An opaque one takes this branch for any version, having no model
  // to write from.
  if (asRead) {
    mData.dxfOutFields(out);
    return;
  }
  out.subclass("AcDbModelerGeometry");
  if (binary) {
    // The body itself is not written here; its bytes come from vqRegionBinaryForWrite.
    out.integer(290, 0);
    out.text(2, "{00000000-0000-0000-0000-000000000000}");
    return;
  }
  out.integer(70, 1);
  out.storedTags(satDxfTagsFromText(modelerText(out.version())));
}

// ---- the ACDSDATA section's side ---------------------------------------------------------

void vqRegionAttachBinary(AcDbRegion* region, std::string bytes) {
  // The copy keeps the tags already read from the entity. Setting it back reads the model anew and
  // clears the changed flag, so geometry set before this call is lost.
  VqModelerData d = region->modelerData();
  d.setBinary(std::move(bytes));
  region->setModelerData(std::move(d));
}

bool vqRegionBinaryForWrite(const AcDbRegion* region, AcDb::AcDbDwgVersion version, std::string& bytes) {
  const VqModelerData& d = region->modelerData();
  // Order of preference: unchanged bytes as read, then bytes made from the model, then an opaque
  // region's payload. Testing the model first would rewrite data that is still current.
  if (region->isModelerDataCurrent() && !d.binary().empty()) {
    bytes = d.binary();
    return true;
  }
  if (region->hasModel()) {
    bytes = region->modelerBinary(version);
    return true;
  }
  // No model and no data: false tells the caller there is nothing to write, and bytes is left
  // untouched.
  if (d.isEmpty()) return false;
  bytes = d.payload();
  return true;
}
