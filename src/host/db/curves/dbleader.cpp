/*
 * Keeps the leader as a vertex list and derives a chain of segments from it on demand. Whatever
 * changes the vertices marks the chain stale, and chain() rebuilds it at the next query. Most DXF
 * groups sit in optionals, so an absent group stays absent from reading through transforming to
 * writing. Reading first drops the constructor's defaults, then fills in what the file gives.
 */
#include "host/db/curves/dbleader.h"

#include "host/db/curves/curveutil.h"

ACRX_DEFINE_MEMBERS(AcDbLeader, AcDbCurve, "LEADER")

using namespace curvekit;

// These five groups start with values and are written for a new leader; the other optionals stay
// empty until something sets them.
AcDbLeader::AcDbLeader() : mArrow(1), mPathType(0), mCreation(3), mHookDir(1), mHook(0) {}

bool AcDbLeader::setVertexAt(int i, const AcGePoint3d& p) {
  if (i < 0 || i >= mVerts.length()) return false;
  mVerts[i] = p;
  // Without this mark, curve queries would go on answering from the old vertex position.
  mSegsStale = true;
  return true;
}

bool AcDbLeader::appendVertex(const AcGePoint3d& p) {
  mVerts.append(p);
  mSegsStale = true;
  return true;
}

void AcDbLeader::removeLastVertex() {
  if (!mVerts.isEmpty()) mVerts.removeLast();
  mSegsStale = true;
}

const PolySegChain& AcDbLeader::chain() const {
  // The rebuild happens inside a const method, which is why mSegs and mSegsStale are mutable. The
  // returned reference is to the member itself, so its content changes when a later call rebuilds
  // it.
  if (mSegsStale) {
    mSegs.set3d(mVerts.vec(), false);
    mSegsStale = false;
  }
  return mSegs;
}

Acad::ErrorStatus AcDbLeader::getStretchPoints(AcGePoint3dArray& pts) const {
  pts.append(mVerts);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLeader::getGeomExtents(AcDbExtents& ext) const {
  if (mVerts.isEmpty()) return Acad::eInvalidExtents;
  for (const auto& p : mVerts) ext.addPoint(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLeader::transformBy(const AcGeMatrix3d& m) {
  // Tested before anything is changed, so a refused matrix leaves the leader as it was.
  if (m.isSingular()) return Acad::eNotApplicable;
  for (auto& p : mVerts) p.transformBy(m);
  mSegsStale = true;
  // Directions are made unit again after the matrix, while offsets keep their new length because
  // that length is a distance. An empty optional stays empty, so no new group appears in the
  // output.
  auto lin = [&](std::optional<AcGeVector3d>& v, bool unit) {
    if (!v) return;
    AcGeVector3d w = linearPart(m, *v);
    v = unit ? cleanNormal(w) : w;
  };
  lin(mNormal, true);
  lin(mHorizDir, true);
  lin(mBlockOffset, false);
  lin(mAnnoOffset, false);
  double s = m.scale();
  if (mTextHeight) *mTextHeight *= s;
  if (mTextWidth) *mTextWidth *= s;
  return Acad::eOk;
}

void AcDbLeader::worldDraw(AcGiWorldDraw* wd) const {
  if (mVerts.length() >= 2) wd->polyline(mVerts);
}

bool AcDbLeader::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbLeader")) return AcDbCurve::dxfInField(in);
  mSegsStale = true;
  // Runs once, at the first group of the AcDbLeader subclass. Repeating it at a later group would
  // erase values already read.
  if (!mReadStarted) {
    // A read leader has the groups its file gave, not a new leader's defaults.
    mReadStarted = true;
    mArrow.reset();
    mPathType.reset();
    mCreation.reset();
    mHookDir.reset();
    mHook.reset();
  }
  // The vector is created at its first coordinate, and the following ones fill the same vector,
  // since 210, 220 and 230 arrive as separate groups.
  auto vec = [&](std::optional<AcGeVector3d>& v, int base) {
    if (!v) v = AcGeVector3d();
    return readCoord(in, base, *v);
  };
  int c = in.code();
  if (c == 210 || c == 220 || c == 230) return vec(mNormal, 210);
  if (c == 211 || c == 221 || c == 231) return vec(mHorizDir, 211);
  if (c == 212 || c == 222 || c == 232) return vec(mBlockOffset, 212);
  if (c == 213 || c == 223 || c == 233) return vec(mAnnoOffset, 213);
  switch (c) {
    case 3: mDimStyle = in.string(); return true;
    case 71: mArrow = in.integer(); return true;
    case 72: mPathType = in.integer(); return true;
    case 73: mCreation = in.integer(); return true;
    case 74: mHookDir = in.integer(); return true;
    case 75: mHook = in.integer(); return true;
    case 40: mTextHeight = in.real(); return true;
    case 41: mTextWidth = in.real(); return true;
    case 76: mDeclCount = in.integer(); return true;
    case 77: mColor = in.integer(); return true;
    case 340: mAnnotation = in.handle(); return true;
    // Group 10 starts a new vertex with y and z at 0, and 20 and 30 then complete the last one.
    // The groups 10=1, 20=2, 10=4 give (1,2,0) and (4,0,0). A 20 or 30 before the first 10 goes to
    // the base class.
    case 10: mVerts.append(AcGePoint3d(in.real(), 0, 0)); return true;
    case 20: if (!mVerts.isEmpty()) { mVerts.last().y = in.real(); return true; } break;
    case 30: if (!mVerts.isEmpty()) { mVerts.last().z = in.real(); return true; } break;
    default: break;
  }
  return AcDbCurve::dxfInField(in);
}

Acad::ErrorStatus AcDbLeader::dxfInEnd(AcDbDxfIn& in) {
  // mDeclCount starts at -1, so a file without group 76 skips this check. A declared 3 with 2
  // vertices read is reported.
  if (mDeclCount >= 0 && mDeclCount != mVerts.length())
    in.fail("LEADER declares " + std::to_string(mDeclCount) + " vertices but has " +
            std::to_string(mVerts.length()));
  if (mNormal) mNormal = cleanNormal(*mNormal);
  return Acad::eOk;
}

void AcDbLeader::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  out.subclass("AcDbLeader");
  out.text(3, mDimStyle);
  if (mArrow) out.integer(71, *mArrow);
  if (mPathType) out.integer(72, *mPathType);
  if (mCreation) out.integer(73, *mCreation);
  if (mHookDir) out.integer(74, *mHookDir);
  if (mHook) out.integer(75, *mHook);
  if (mTextHeight) out.real(40, *mTextHeight);
  if (mTextWidth) out.real(41, *mTextWidth);
  // The count is taken from the list and not from mDeclCount, which goes out of date once vertices
  // are added or removed.
  out.integer(76, mVerts.length());
  for (const auto& p : mVerts) out.point(10, p);
  if (mColor) out.integer(77, *mColor);
  if (mAnnotation) out.handle(340, *mAnnotation);
  if (mNormal) out.vector(210, *mNormal);
  if (mHorizDir) out.vector(211, *mHorizDir);
  if (mBlockOffset) out.vector(212, *mBlockOffset);
  if (mAnnoOffset) out.vector(213, *mAnnoOffset);
}
