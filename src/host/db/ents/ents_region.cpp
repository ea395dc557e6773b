// Regions: the entity over the planar region model, its making from curves and
// its booleans.
#include "host/db/ents/ents_region.h"

#include <cmath>
#include <unordered_map>

#include "host/db/curves/curveutil.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbspline.h"
#include "host/db/dbcurve.h"
#include "host/db/entity_intersect.h"
#include "host/db/fault_inject.h"
#include "host/ge/region_boolean.h"

ACRX_DEFINE_MEMBERS(AcDbRegion, AcDbEntity, "REGION")

namespace {

double tolPt() { return AcGeContext::gTol.equalPoint(); }
AcGePoint2d xy(const AcGePoint3d& p) { return {p.x, p.y}; }
AcGeVector3d v3(const AcGeVector2d& v) { return {v.x, v.y, 0.0}; }
AcGePoint3d p3(const AcGePoint2d& p) { return {p.x, p.y, 0.0}; }

// An edge in plane coordinates as a curve piece in world coordinates.
AcGeCurvePiece worldPiece(const AcGeRegionEdge& e, const AcGeMatrix3d& toWorld) {
  AcGeCurvePiece p;
  switch (e.kind) {
    case AcGeRegionEdge::kLine:
      p = AcGeCurvePiece(AcGeLineSeg3d(p3(e.line.startPoint()), p3(e.line.endPoint())));
      break;
    case AcGeRegionEdge::kArc: {
      AcGeVector3d n = e.arc.isClockWise() ? -AcGeVector3d::kZAxis : AcGeVector3d::kZAxis;
      p = AcGeCurvePiece(
          AcGeCircArc3d(p3(e.arc.center()), n, v3(e.arc.refVec()), e.arc.radius(), e.arc.startAng(), e.arc.endAng()));
      break;
    }
    case AcGeRegionEdge::kEllipse: p = AcGeCurvePiece(e.ellipse); break;
    case AcGeRegionEdge::kNurbs: p = AcGeCurvePiece(e.nurbs); break;
  }
  p.transformBy(toWorld);
  return p;
}

// A curve piece lying in the plane z = 0 (plane coordinates) as an edge.
AcGeRegionEdge planeEdge(const AcGeCurvePiece& p) {
  switch (p.kind()) {
    case AcGeCurvePiece::kLine: return AcGeRegionEdge::makeLine(xy(p.line().startPoint()), xy(p.line().endPoint()));
    case AcGeCurvePiece::kArc: {
      const AcGeCircArc3d& a = p.arc();
      AcGeCircArc2d c(xy(a.center()), a.radius(), a.startAng(), a.endAng(), AcGeVector2d(a.refVec().x, a.refVec().y),
                      a.normal().z < 0.0);
      if (a.isClosed()) c.set(xy(a.center()), a.radius(), a.startAng(), a.startAng() + 2.0 * M_PI, c.refVec(), c.isClockWise());
      return AcGeRegionEdge::makeArc(c);
    }
    case AcGeCurvePiece::kEllipse: return AcGeRegionEdge::makeEllipse(p.ellipse());
    case AcGeCurvePiece::kNurbs: return AcGeRegionEdge::makeNurbs(p.nurbs());
  }
  return {};
}

// A chain of curve pieces running end to end, world coordinates.
struct Chain {
  AcDbBulkVector<AcGeCurvePiece> pieces;
  bool reversed = false;  // taken backwards into a loop
  AcGePoint3d start() const { return pieces.front().evalPoint(pieces.front().startParam()); }
  AcGePoint3d end() const { return pieces.back().evalPoint(pieces.back().endParam()); }
};

// Points met again within the tolerance, found through a grid of cells a few
// tolerances wide (a point is looked for in its cell's neighbours too).
class PointGrid {
 public:
  explicit PointGrid(double cell) : mCell(cell) {}
  void add(const AcGePoint3d& p, int id) { mCells[key(p, 0, 0, 0)].push_back({p, id}); }
  template <typename F>
  void near(const AcGePoint3d& p, double tol, F f) const {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          auto it = mCells.find(key(p, dx, dy, dz));
          if (it == mCells.end()) continue;
          for (const auto& [q, id] : it->second)
            if (q.distanceTo(p) <= tol) f(id);
        }
  }

 private:
  uint64_t key(const AcGePoint3d& p, int dx, int dy, int dz) const {
    auto c = [&](double v, int d) { return static_cast<uint64_t>(static_cast<int64_t>(std::floor(v / mCell)) + d) & 0x1FFFFF; };
    return (c(p.x, dx) << 42) | (c(p.y, dy) << 21) | c(p.z, dz);
  }
  double mCell;
  std::unordered_map<uint64_t, std::vector<std::pair<AcGePoint3d, int>>> mCells;
};

// Chains the open chains end to end into closed loops (either way round).
// False when one stays open.
bool closeChains(std::vector<Chain>& open, std::vector<std::vector<Chain>>& loops) {
  const double tol = tolPt();
  PointGrid ends(4.0 * tol);
  for (size_t i = 0; i < open.size(); ++i) {
    ends.add(open[i].start(), static_cast<int>(2 * i));
    ends.add(open[i].end(), static_cast<int>(2 * i + 1));
  }
  std::vector<bool> used(open.size(), false);
  for (size_t first = 0; first < open.size(); ++first) {
    if (used[first]) continue;
    used[first] = true;
    std::vector<Chain> loop{open[first]};
    AcGePoint3d head = open[first].start(), tail = open[first].end();
    while (!tail.isEqualTo(head)) {
      int next = -1;
      ends.near(tail, tol, [&](int id) {
        if (next < 0 && !used[static_cast<size_t>(id / 2)]) next = id;
      });
      if (next < 0) return false;
      size_t c = static_cast<size_t>(next / 2);
      used[c] = true;
      Chain ch = open[c];
      ch.reversed = next % 2 == 1;  // met at its end: taken backwards
      tail = ch.reversed ? ch.start() : ch.end();
      loop.push_back(std::move(ch));
    }
    loops.push_back(std::move(loop));
  }
  return true;
}

// Sample points of a piece, enough to fix its plane (3 points fix a circle or
// an ellipse in its plane; a spline's control points hold it).
void samplePoints(const AcGeCurvePiece& p, AcGePoint3dArray& out) {
  if (p.kind() == AcGeCurvePiece::kNurbs) {
    for (const AcGePoint3d& q : p.nurbs().controlPoints()) out.append(q);
    return;
  }
  double t0 = p.startParam(), t1 = p.endParam();
  for (int k = 0; k < 4; ++k) out.append(p.evalPoint(t0 + (t1 - t0) * k / 4.0));
}

// The loop's plane: the normal of Newell's method over points in loop order,
// turned to the +z side (then +x, then +y) so that a loop drawn either way
// round in a plane gives that plane the same normal. False when the loop has no
// area or is not planar.
bool loopPlane(const std::vector<Chain>& loop, AcGeMatrix3d& planeToWorld) {
  AcGePoint3dArray pts;
  for (const Chain& c : loop) {
    AcGePoint3dArray cp;
    for (const AcGeCurvePiece& p : c.pieces) samplePoints(p, cp);
    if (c.reversed) cp.reverse();
    pts.append(cp);
  }
  AcGeVector3d n;
  AcGePoint3d centroid;
  for (int i = 0; i < pts.length(); ++i) {
    const AcGePoint3d& a = pts[i];
    const AcGePoint3d& b = pts[(i + 1) % pts.length()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    centroid += a.asVector() / pts.length();
  }
  double size = 0.0;
  for (const AcGePoint3d& p : pts) size = std::max(size, p.distanceTo(centroid));
  if (n.length() <= tolPt() * size) return false;
  n.normalize();
  if (n.z < 0.0 || (n.z == 0.0 && (n.x < 0.0 || (n.x == 0.0 && n.y < 0.0)))) n = -n;
  double d = n.dotProduct(centroid.asVector());
  const double planarTol = std::max(tolPt(), AcGe::kPlanarRelTol * (size + std::fabs(d)));
  for (const AcGePoint3d& p : pts)
    if (std::fabs(n.dotProduct(p.asVector()) - d) > planarTol) return false;
  // The plane's own axes are the drawing format's for its normal, through the
  // point nearest the world origin: plane coordinates are then the OCS x, y.
  AcGeVector3d x = arbitraryXAxis(n);
  AcGeVector3d y = n.crossProduct(x);
  planeToWorld.setCoordSystem(AcGePoint3d::kOrigin + n * d, x, y, n);
  return true;
}

// The loop as plane edges; false when a piece leaves the plane.
AcGeRegionLoop planeLoop(const std::vector<Chain>& loop, const AcGeMatrix3d& worldToPlane) {
  AcGeRegionLoop out;
  for (const Chain& c : loop) {
    std::vector<AcGeRegionEdge> es;
    for (AcGeCurvePiece p : c.pieces) {
      p.transformBy(worldToPlane);
      es.push_back(planeEdge(p));
    }
    if (c.reversed) {
      std::reverse(es.begin(), es.end());
      for (AcGeRegionEdge& e : es) e = e.reversed();
    }
    out.edges.insert(out.edges.end(), es.begin(), es.end());
  }
  return out;
}

// Plane frames of two regions in one plane: the map from b's plane coordinates
// to a's, or false when the planes differ.
bool coplanarMap(const AcGeMatrix3d& aToWorld, const AcGeMatrix3d& bToWorld, double size, AcGeMatrix3d& bToA) {
  AcGePoint3d ao, bo;
  AcGeVector3d ax, ay, an, bx, by, bn;
  aToWorld.getCoordSystem(ao, ax, ay, an);
  bToWorld.getCoordSystem(bo, bx, by, bn);
  if (an.crossProduct(bn).length() > AcGe::kPlanarRelTol * 1e3) return false;
  if (std::fabs(an.dotProduct(bo - ao)) > std::max(tolPt(), AcGe::kPlanarRelTol * size)) return false;
  bToA = aToWorld.inverse() * bToWorld;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- making

Acad::ErrorStatus AcDbRegion::createFromCurves(const AcDbVoidPtrArray& curves, AcDbVoidPtrArray& regions) {
  if (curves.isEmpty()) return Acad::eInvalidInput;
  std::vector<std::vector<Chain>> loops;
  std::vector<Chain> open;
  for (void* v : curves) {
    const AcDbCurve* c = v ? AcDbCurve::cast(static_cast<AcDbObject*>(v)) : nullptr;
    if (!c) return Acad::eInvalidInput;
    Chain ch;
    AcGeCurvePieces pieces;
    if (!c->getGeCurves(pieces) || pieces.isEmpty()) return Acad::eInvalidInput;
    ch.pieces = std::move(pieces.pieces);
    // A closed curve is a loop of its own; the others wait to be chained.
    if (ch.start().isEqualTo(ch.end())) loops.push_back({std::move(ch)});
    else open.push_back(std::move(ch));
  }
  if (!closeChains(open, loops)) return Acad::eInvalidInput;

  std::vector<AcDbRegion*> made;
  auto fail = [&]() {
    for (AcDbRegion* r : made) delete r;
    return Acad::eInvalidInput;
  };
  for (const std::vector<Chain>& loop : loops) {
    AcGeMatrix3d toWorld;
    if (!loopPlane(loop, toWorld)) return fail();
    AcGeRegionLoop l = planeLoop(loop, toWorld.inverse());
    if (AcGe::loopSelfIntersects(l)) return fail();
    AcDbRegion* r = nullptr;
    std::vector<AcGeRegionLoop> one{std::move(l)};
    if (createFromLoops(toWorld, std::move(one), r) != Acad::eOk || r->isNull()) {
      delete r;
      return fail();
    }
    made.push_back(r);
  }
  for (AcDbRegion* r : made) regions.append(r);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::createFromLoops(const AcGeMatrix3d& planeToWorld, std::vector<AcGeRegionLoop> loops,
                                              AcDbRegion*& region) {
  region = nullptr;
  AcGeRegion2d model;
  if (!model.setFromLoops(std::move(loops))) return Acad::eInvalidInput;
  region = new AcDbRegion();
  region->setModel(planeToWorld, std::move(model));
  return Acad::eOk;
}

// ---------------------------------------------------------------- model

void AcDbRegion::setFrame(const AcGeMatrix3d& planeToWorld) {
  AcGeVector3d z;
  planeToWorld.getCoordSystem(mOrigin, mXAxis, mYAxis, z);
  mXAxis.normalize();
  mYAxis = z.normal().crossProduct(mXAxis).normal();
}

AcGeMatrix3d AcDbRegion::planeToWorld() const {
  AcGeMatrix3d m;
  m.setCoordSystem(mOrigin, mXAxis, mYAxis, mXAxis.crossProduct(mYAxis));
  return m;
}

AcGeMatrix3d AcDbRegion::worldToPlane() const { return planeToWorld().inverse(); }

void AcDbRegion::setModel(const AcGeMatrix3d& planeToWorld, AcGeRegion2d model) {
  assertWriteEnabled();
  setFrame(planeToWorld);
  mModel = std::move(model);
  mHasModel = true;
  mChanged = true;
}

void AcDbRegion::setModelAsRead(const AcGeMatrix3d& planeToWorld, AcGeRegion2d model) {
  setFrame(planeToWorld);
  mModel = std::move(model);
  mHasModel = true;
  mChanged = false;
}

std::vector<std::string> AcDbRegion::acisLines() const {
  std::vector<std::string> out;
  for (const DxfStoredTag& t : mData.tags()) {
    if (t.code == 1) out.push_back(t.value);
    else if (t.code == 3 && !out.empty()) out.back() += t.value;
  }
  return out;
}

// ---------------------------------------------------------------- queries

bool AcDbRegion::isNull() const { return mHasModel && mModel.isEmpty(); }

Acad::ErrorStatus AcDbRegion::getArea(double& area) const {
  if (!mHasModel) return Acad::eNotApplicable;
  area = mModel.area();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::getPerimeter(double& perimeter) const {
  if (!mHasModel) return Acad::eNotApplicable;
  perimeter = 0.0;
  for (const AcGeRegionFace& f : mModel.faces) {
    for (const AcGeRegionEdge& e : f.outer.edges) perimeter += e.length();
    for (const AcGeRegionLoop& h : f.holes)
      for (const AcGeRegionEdge& e : h.edges) perimeter += e.length();
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::getNormal(AcGeVector3d& normal) const {
  if (!mHasModel) return Acad::eNotApplicable;
  normal = mXAxis.crossProduct(mYAxis);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::getStretchPoints(AcGePoint3dArray& points) const {
  points.removeAll();
  if (!mHasModel) return Acad::eNotApplicable;
  AcGeMatrix3d w = planeToWorld();
  auto addLoop = [&](const AcGeRegionLoop& l) {
    if (l.edges.empty()) return;
    for (const AcGeRegionEdge& e : l.edges) points.append(p3(e.startPoint()).transformedBy(w));
    points.append(p3(l.edges.front().startPoint()).transformedBy(w));
  };
  for (const AcGeRegionFace& f : mModel.faces) {
    addLoop(f.outer);
    for (const AcGeRegionLoop& h : f.holes) addLoop(h);
  }
  return Acad::eOk;
}

bool AcDbRegion::getGeCurves(AcGeCurvePieces& out) const {
  if (!mHasModel || mModel.isEmpty()) return false;
  AcGeMatrix3d w = planeToWorld();
  for (const AcGeRegionFace& f : mModel.faces) {
    for (const AcGeRegionEdge& e : f.outer.edges) out.pieces.push_back(worldPiece(e, w));
    for (const AcGeRegionLoop& h : f.holes)
      for (const AcGeRegionEdge& e : h.edges) out.pieces.push_back(worldPiece(e, w));
  }
  return true;
}

Acad::ErrorStatus AcDbRegion::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  AcGeCurvePieces pieces;
  if (!getGeCurves(pieces)) return Acad::eInvalidExtents;
  for (const AcGeCurvePiece& p : pieces.pieces) {
    switch (p.kind()) {
      case AcGeCurvePiece::kLine:
        ext.addPoint(p.line().startPoint());
        ext.addPoint(p.line().endPoint());
        break;
      case AcGeCurvePiece::kArc: curvekit::addArcExtents(p.arc(), ext); break;
      case AcGeCurvePiece::kEllipse: curvekit::addEllipseExtents(p.ellipse(), ext); break;
      case AcGeCurvePiece::kNurbs:
        // The control polygon holds the curve; a spline edge bulging far from
        // its hull is rare, and extents only need to hold the geometry.
        for (const AcGePoint3d& q : p.nurbs().controlPoints()) ext.addPoint(q);
        break;
    }
  }
  return Acad::eOk;
}

// ---------------------------------------------------------------- changes

Acad::ErrorStatus AcDbRegion::transformBy(const AcGeMatrix3d& m) {
  // Data kept as read follows the maps the modeler can hold.
  if (!mHasModel) {
    if (m.isIdentity()) return Acad::eOk;
    assertWriteEnabled();
    return vqTransformModelerData(mData, m);
  }
  if (m.isSingular()) return Acad::eNotApplicable;
  AcGeVector3d n = mXAxis.crossProduct(mYAxis);
  AcGeVector3d x = curvekit::linearPart(m, mXAxis), y = curvekit::linearPart(m, mYAxis);
  AcGeVector3d nImg = x.crossProduct(y);
  if (x.isZeroLength() || nImg.isZeroLength()) return Acad::eNotApplicable;
  // The new normal is the image plane's, on the side the old normal maps to
  // (a mirror keeps a region's normal and turns its loops instead).
  nImg.normalize();
  if (nImg.dotProduct(curvekit::linearPart(m, n)) < 0.0) nImg = -nImg;
  AcGeMatrix3d oldToWorld = planeToWorld();
  AcGeMatrix3d newToWorld;
  AcGeVector3d nx = x.normal();
  newToWorld.setCoordSystem(mOrigin.transformedBy(m), nx, nImg.crossProduct(nx), nImg);
  AcGeMatrix3d planeMap = newToWorld.inverse() * m * oldToWorld;
  assertWriteEnabled();
  mModel.transformBy(planeMap);
  setFrame(newToWorld);
  mChanged = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::booleanOper(AcDb::BoolOperType op, AcDbRegion* other) {
  if (!other || other == this) return Acad::eInvalidInput;
  if (vqfault::fail(vqfault::kBoolean)) return Acad::eOutOfMemory;
  if (!mHasModel || !other->mHasModel) return Acad::eNotApplicable;
  AcGeBoolOp gop = op == AcDb::kBoolUnite ? AcGeBoolOp::kUnite
                   : op == AcDb::kBoolIntersect ? AcGeBoolOp::kIntersect
                                                : AcGeBoolOp::kSubtract;
  AcGeRegion2d b = other->mModel;
  AcGeMatrix3d frame = planeToWorld();
  if (mModel.isEmpty()) {
    // An empty region has no plane of its own: it takes the other's.
    frame = other->planeToWorld();
  } else if (!b.isEmpty()) {
    AcGeBox2d box = mModel.box();
    double size = std::fabs(box.xmin) + std::fabs(box.xmax) + std::fabs(box.ymin) + std::fabs(box.ymax);
    AcGeMatrix3d bToA;
    if (!coplanarMap(frame, other->planeToWorld(), size, bToA)) return Acad::eNotApplicable;
    b.transformBy(bToA);
  }
  AcGeRegion2d out;
  if (!AcGe::regionBoolean(mModel, b, gop, out)) return Acad::eInvalidInput;
  assertWriteEnabled();
  setModel(frame, std::move(out));
  other->setModel(other->planeToWorld(), AcGeRegion2d());
  return Acad::eOk;
}

// ---------------------------------------------------------------- pieces and drawing

Acad::ErrorStatus AcDbRegion::subExplode(AcDbVoidPtrArray& pieces) const {
  if (!mHasModel) return Acad::eNotApplicable;
  AcGeMatrix3d w = planeToWorld();
  if (mModel.numFaces() > 1) {
    for (const AcGeRegionFace& f : mModel.faces) {
      auto* r = new AcDbRegion();
      r->setPropertiesFrom(this);
      AcGeRegion2d one;
      one.faces.push_back(f);
      r->setModel(w, std::move(one));
      pieces.append(r);
    }
    return Acad::eOk;
  }
  AcGeVector3d n = mXAxis.crossProduct(mYAxis);
  AcGeMatrix3d toOcs = AcGeMatrix3d::worldToPlane(n);
  auto ocsAngle = [&](const AcGePoint3d& c, const AcGePoint3d& p) {
    AcGePoint3d a = c.transformedBy(toOcs), b = p.transformedBy(toOcs);
    return std::atan2(b.y - a.y, b.x - a.x);
  };
  auto add = [&](AcDbEntity* e) {
    e->setPropertiesFrom(this);
    pieces.append(e);
  };
  for (const AcGeRegionFace& f : mModel.faces) {
    std::vector<const AcGeRegionLoop*> loops{&f.outer};
    for (const AcGeRegionLoop& h : f.holes) loops.push_back(&h);
    for (const AcGeRegionLoop* l : loops) {
      for (const AcGeRegionEdge& e : l->edges) {
        AcGeCurvePiece p = worldPiece(e, w);
        switch (p.kind()) {
          case AcGeCurvePiece::kLine:
            add(new AcDbLine(p.line().startPoint(), p.line().endPoint()));
            break;
          case AcGeCurvePiece::kArc: {
            const AcGeCircArc3d& a = p.arc();
            if (a.isClosed()) {
              add(new AcDbCircle(a.center(), n, a.radius()));
              break;
            }
            // Arcs of the host run counter-clockwise about their normal: one
            // that runs the other way in the loop starts at the loop's end.
            bool ccw = a.normal().dotProduct(n) > 0.0;
            AcGePoint3d s = ccw ? a.startPoint() : a.endPoint(), t = ccw ? a.endPoint() : a.startPoint();
            add(new AcDbArc(a.center(), n, a.radius(), AcGe::normalizeAngle(ocsAngle(a.center(), s)),
                            AcGe::normalizeAngle(ocsAngle(a.center(), t))));
            break;
          }
          case AcGeCurvePiece::kEllipse: {
            const AcGeEllipArc3d& g = p.ellipse();
            double ratio = g.minorRadius() / g.majorRadius();
            auto* el = new AcDbEllipse(g.center(), n, g.majorAxis(), ratio);
            if (!g.isClosed()) {
              // The entity's minor axis is n x major; an edge running the other
              // way round has its parameter mirrored.
              bool ccw = g.majorAxis().crossProduct(g.minorAxis()).dotProduct(n) > 0.0;
              double s = ccw ? g.startParam() : -g.endParam(), t = ccw ? g.endParam() : -g.startParam();
              el->setStartParam(AcGe::normalizeAngle(s));
              el->setEndParam(AcGe::normalizeEndAngle(AcGe::normalizeAngle(s), t));
            }
            add(el);
            break;
          }
          case AcGeCurvePiece::kNurbs: {
            const AcGeNurbCurve3d& c = p.nurbs();
            add(new AcDbSpline(c.degree(), c.isRational(), false, false, c.controlPoints(), c.knots(), c.weights()));
            break;
          }
        }
      }
    }
  }
  return Acad::eOk;
}

void AcDbRegion::worldDraw(AcGiWorldDraw* wd) const {
  if (!wd || !mHasModel) return;
  AcGeMatrix3d w = planeToWorld();
  const double dev = wd->deviation();
  auto drawLoop = [&](const AcGeRegionLoop& l) {
    AcGePoint3dArray pts;
    for (const AcGeRegionEdge& e : l.edges) {
      int n = 1;
      switch (e.kind) {
        case AcGeRegionEdge::kLine: break;
        case AcGeRegionEdge::kArc: n = curvekit::chordCount(e.arc.radius(), e.arc.includedAngle(), dev); break;
        case AcGeRegionEdge::kEllipse:
          n = curvekit::chordCount(e.ellipse.majorRadius(), e.ellipse.endParam() - e.ellipse.startParam(), dev);
          break;
        case AcGeRegionEdge::kNurbs:
          n = std::clamp(static_cast<int>(std::ceil(std::sqrt(e.length() / std::max(dev, 1e-9)))), 8, 4096);
          break;
      }
      double t0 = e.startParam(), t1 = e.endParam();
      for (int i = 0; i < n; ++i) pts.append(p3(e.evalPoint(t0 + (t1 - t0) * i / n)).transformedBy(w));
    }
    if (pts.length() >= 2) wd->polyline(pts, true);
  };
  for (const AcGeRegionFace& f : mModel.faces) {
    drawLoop(f.outer);
    for (const AcGeRegionLoop& h : f.holes) drawLoop(h);
  }
}

// ---------------------------------------------------------------- drawing file

// The drawing-file fields are in ents_region_modeler.cpp, with the modeler data.
