// 2D solids, traces and 3D faces.
#include <cmath>

#include "host/db/ents/ents_area.h"

ACRX_DEFINE_ABSTRACT(VqDbQuadEntity, AcDbEntity)
ACRX_DEFINE_MEMBERS(AcDbSolid, VqDbQuadEntity, "SOLID")
ACRX_DEFINE_MEMBERS(AcDbTrace, VqDbQuadEntity, "TRACE")
ACRX_DEFINE_MEMBERS(AcDbFace, AcDbEntity, "3DFACE")

namespace {
// Codes run in three bands ten apart: base+i is x, base+10+i is y and base+20+i is z. With base
// 10, code 21 sets pts[1].y. The bands stay apart only while count is at most 10. False means the
// code belongs to no corner and the value has not been read.
bool readXyz(AcDbDxfIn& in, int base, AcGePoint3d* pts, int count) {
  int c = in.code();
  for (int i = 0; i < count; ++i) {
    if (c == base + i) { pts[i].x = in.real(); return true; }
    if (c == base + 10 + i) { pts[i].y = in.real(); return true; }
    if (c == base + 20 + i) { pts[i].z = in.real(); return true; }
  }
  return false;
}

// A linear map that is a rotation, mirror or uniform scale keeps a plane's
// shapes planar in the image plane; the new normal is the image of the old one.
AcGeVector3d imageNormal(const AcGeMatrix3d& m, const AcGeVector3d& n) {
  // The translation is dropped so that only the directions of the axes are mapped.
  AcGeMatrix3d lin = m;
  lin.setTranslation(AcGeVector3d());
  AcGeVector3d x = arbitraryXAxis(n);
  AcGeVector3d y = n.crossProduct(x);
  // Two in-plane axes are mapped and crossed, which gives a vector perpendicular to the image
  // plane.
  AcGeVector3d nn = x.transformedBy(lin).crossProduct(y.transformedBy(lin));
  // A map that flattens the plane to a line or point has no image normal, so the old one is kept.
  if (nn.isZeroLength()) return n;
  nn.normalize();
  // A mirror reverses the cross product. Mirroring x with n = +Z maps the axes to (-1,0,0) and
  // (0,1,0), whose product is -Z; the image of n is still +Z, so the sign is turned back.
  if (nn.dotProduct(n.transformedBy(lin)) < 0.0) nn = -nn;
  return nn;
}
}  // namespace

// ---- solid and trace -------------------------------------------------------------

AcDbSolid::AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) {
  AcGePoint3d p[4] = {p0, p1, p2, p3};
  setWorldCorners(p, 4);
}

// A triangle is stored as four corners with the third repeated, which worldDraw recognises and
// drops.
AcDbSolid::AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2) {
  AcGePoint3d p[4] = {p0, p1, p2, p2};
  setWorldCorners(p, 4);
}

AcDbTrace::AcDbTrace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) {
  AcGePoint3d p[4] = {p0, p1, p2, p3};
  setWorldCorners(p, 4);
}

// Corners are kept in the plane coordinates of mNormal, so the normal must be final before this is
// called. Entries past n keep their old values.
void VqDbQuadEntity::setWorldCorners(const AcGePoint3d* p, int n) {
  AcGeMatrix3d w2o = AcGeMatrix3d::worldToPlane(mNormal);
  for (int i = 0; i < n && i < 4; ++i) mPts[i] = p[i].transformedBy(w2o);
}

Acad::ErrorStatus VqDbQuadEntity::getPointAt(uint16_t idx, AcGePoint3d& p) const {
  if (idx > 3) return Acad::eInvalidIndex;
  p = mPts[idx].transformedBy(AcGeMatrix3d::planeToWorld(mNormal));
  return Acad::eOk;
}

Acad::ErrorStatus VqDbQuadEntity::setPointAt(uint16_t idx, const AcGePoint3d& p) {
  if (idx > 3) return Acad::eInvalidIndex;
  mPts[idx] = p.transformedBy(AcGeMatrix3d::worldToPlane(mNormal));
  return Acad::eOk;
}

// The stored plane coordinates are not recomputed, so a new normal swings the corners to other
// world positions.
Acad::ErrorStatus VqDbQuadEntity::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  return Acad::eOk;
}

Acad::ErrorStatus VqDbQuadEntity::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  AcGePoint3dArray pts;
  getStretchPoints(pts);
  // Thickness extrudes along the normal and may be negative; the box then takes in both the base
  // corners and the shifted ones.
  AcGeVector3d up = mNormal * mThickness;
  for (const AcGePoint3d& p : pts) {
    ext.addPoint(p);
    if (mThickness != 0.0) ext.addPoint(p + up);
  }
  return Acad::eOk;
}

// Gives the world corners in stored order, four even for a triangle. Extents, transform and
// drawing all start from this list.
Acad::ErrorStatus VqDbQuadEntity::getStretchPoints(AcGePoint3dArray& points) const {
  points.removeAll();
  AcGeMatrix3d o2w = AcGeMatrix3d::planeToWorld(mNormal);
  for (const AcGePoint3d& p : mPts) points.append(p.transformedBy(o2w));
  return Acad::eOk;
}

Acad::ErrorStatus VqDbQuadEntity::transformBy(const AcGeMatrix3d& m) {
  AcGePoint3dArray w;
  // The world corners must be taken before mNormal changes, because the stored ones are read
  // through the old normal.
  getStretchPoints(w);
  AcGeVector3d n = imageNormal(m, mNormal);
  AcGeMatrix3d lin = m;
  lin.setTranslation(AcGeVector3d());
  // f is the stretch along the new normal: a uniform scale of 2 gives 2, so a thickness of 3
  // becomes 6.
  double f = mNormal.transformedBy(lin).dotProduct(n);
  mNormal = n;
  mThickness *= f;
  AcGePoint3d p[4];
  for (int i = 0; i < 4; ++i) p[i] = w[i].transformedBy(m);
  // Runs after mNormal is replaced, so that the corners are stored in the new plane.
  setWorldCorners(p, 4);
  return Acad::eOk;
}

void VqDbQuadEntity::worldDraw(AcGiWorldDraw* wd) const {
  if (!wd) return;
  AcGePoint3dArray w;
  getStretchPoints(w);
  // The corners go 1, 2, 4, 3 around the shape (the third and fourth swap).
  AcGePoint3dArray loop;
  // For corners (0,0), (1,0), (0,1), (1,1) the loop becomes (0,0), (1,0), (1,1), (0,1); the stored
  // order would cross itself.
  loop.append(w[0]);
  loop.append(w[1]);
  loop.append(w[3]);
  if (!w[3].isEqualTo(w[2])) loop.append(w[2]);
  AcArray<AcGePoint3dArray> loops;
  loops.append(loop);
  wd->fill(loops);
}

bool VqDbQuadEntity::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbTrace")) return AcDbEntity::dxfInField(in);
  // Corners are stored as read, in plane coordinates, so it does not matter whether the normal's
  // groups come before or after them.
  if (readXyz(in, 10, mPts, 4)) return true;
  switch (in.code()) {
    case 39: mThickness = in.real(); return true;
    case 210: mNormal.x = in.real(); return true;
    case 220: mNormal.y = in.real(); return true;
    case 230: mNormal.z = in.real(); return true;
    default: return AcDbEntity::dxfInField(in);
  }
}

void VqDbQuadEntity::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbTrace");
  if (mThickness != 0.0) out.real(39, mThickness);
  // Corners go out in plane coordinates, just as dxfInField takes them. Zero thickness and a +Z
  // normal are left out.
  for (int i = 0; i < 4; ++i) out.point(10 + i, mPts[i]);
  if (!mNormal.isEqualTo(AcGeVector3d::kZAxis)) out.vector(210, mNormal);
}

// ---- 3D face ----------------------------------------------------------------------

AcDbFace::AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3,
                   bool e0, bool e1, bool e2, bool e3) {
  mPts[0] = p0;
  mPts[1] = p1;
  mPts[2] = p2;
  mPts[3] = p3;
  // A set bit hides an edge, the reverse of the arguments: only e1 false gives 2.
  mFlags = (e0 ? 0 : 1) | (e1 ? 0 : 2) | (e2 ? 0 : 4) | (e3 ? 0 : 8);
}

// Face corners are held in world coordinates, so no plane conversion is needed here or in the
// other face methods.
Acad::ErrorStatus AcDbFace::getVertexAt(uint16_t idx, AcGePoint3d& p) const {
  if (idx > 3) return Acad::eInvalidIndex;
  p = mPts[idx];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbFace::setVertexAt(uint16_t idx, const AcGePoint3d& p) {
  if (idx > 3) return Acad::eInvalidIndex;
  mPts[idx] = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbFace::isEdgeVisibleAt(uint16_t idx, bool& visible) const {
  if (idx > 3) return Acad::eInvalidIndex;
  // Bit idx stands for the edge from corner idx to the next one.
  visible = (mFlags & (1 << idx)) == 0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbFace::makeEdgeInvisibleAt(uint16_t idx) {
  if (idx > 3) return Acad::eInvalidIndex;
  mFlags |= 1 << idx;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbFace::makeEdgeVisibleAt(uint16_t idx) {
  if (idx > 3) return Acad::eInvalidIndex;
  mFlags &= ~(1 << idx);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbFace::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  for (const AcGePoint3d& p : mPts) ext.addPoint(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbFace::getStretchPoints(AcGePoint3dArray& points) const {
  points.removeAll();
  for (const AcGePoint3d& p : mPts) points.append(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbFace::transformBy(const AcGeMatrix3d& m) {
  for (AcGePoint3d& p : mPts) p.transformBy(m);
  return Acad::eOk;
}

void AcDbFace::worldDraw(AcGiWorldDraw* wd) const {
  if (!wd) return;
  // Visible edges only; a triangle's fourth corner repeats the third.
  for (int i = 0; i < 4; ++i) {
    if (mFlags & (1 << i)) continue;
    const AcGePoint3d& a = mPts[i];
    // The modulo closes the outline: edge 3 runs from corner 3 back to corner 0.
    const AcGePoint3d& b = mPts[(i + 1) % 4];
    // In a triangle edge 2 has no length and is skipped, so the closing side is edge 3 and follows
    // that bit.
    if (a.isEqualTo(b)) continue;
    AcGePoint3dArray seg;
    seg.append(a);
    seg.append(b);
    wd->polyline(seg, false);
  }
}

bool AcDbFace::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbFace")) return AcDbEntity::dxfInField(in);
  if (readXyz(in, 10, mPts, 4)) return true;
  if (in.code() == 70) {
    // Keeps just the four edge bits, so 18 is stored as 2.
    mFlags = in.integer() & 15;
    return true;
  }
  return AcDbEntity::dxfInField(in);
}

void AcDbFace::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbFace");
  for (int i = 0; i < 4; ++i) out.point(10 + i, mPts[i]);
  if (mFlags != 0) out.integer(70, mFlags);
}
