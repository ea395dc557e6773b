/*
 * Moves, reads and writes the data that the vertex kinds share. Groups found under either subclass
 * marker land in common fields, and the virtual hooks choose which optional ones are written back.
 * Reading also marks whether flags and face indices were given, and the writer consults those
 * marks later.
 */
#include "host/db/curves/dbvertex.h"

#include "host/db/curves/curveutil.h"

ACRX_DEFINE_ABSTRACT(AcDbVertex, AcDbEntity)

using namespace curvekit;

Acad::ErrorStatus AcDbVertex::transformBy(const AcGeMatrix3d& m) {
  mPos.transformBy(m);
  noteEdit();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbVertex::getStretchPoints(AcGePoint3dArray& pts) const {
  pts.append(mPos);
  return Acad::eOk;
}

bool AcDbVertex::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbVertex") && !in.inSubclass(vertexSubclass())) return AcDbEntity::dxfInField(in);
  // Counted before the group is recognised, so even one handed on to AcDbEntity makes the polyline
  // rebuild its chain.
  noteEdit();
  if (readCoord(in, 10, mPos)) return true;
  switch (in.code()) {
    case 40: mStartWidth = in.real(); return true;
    case 41: mEndWidth = in.real(); return true;
    case 42: mBulge = in.real(); return true;
    case 70:
      mFlags = in.integer();
      mFlagsGiven = true;
      return true;
    case 50: mTangent = in.real() * kDegToRad; return true;
    case 71: case 72: case 73: case 74:
      // Group 71 + i fills slot i: code 73 sets mIndex[2] and adds 4 to mIndexGiven.
      mIndex[in.code() - 71] = static_cast<int16_t>(in.integer());
      mIndexGiven |= 1u << (in.code() - 71);
      return true;
    case 91: mId = in.integer(); return true;
    default: return AcDbEntity::dxfInField(in);
  }
}

Acad::ErrorStatus AcDbVertex::dxfInEnd(AcDbDxfIn& in) {
  mFromFile = true;
  return AcDbEntity::dxfInEnd(in);
}

void AcDbVertex::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbVertex");
  if (*vertexSubclass()) out.subclass(vertexSubclass());
  out.point(10, mPos);
  if (writesWidthsAndBulge()) {
    if (mStartWidth != 0.0) out.real(40, mStartWidth);
    if (mEndWidth != 0.0) out.real(41, mEndWidth);
    if (mBulge != 0.0) out.real(42, mBulge);
  }
  if (!mFromFile || mFlagsGiven) out.integer(70, mFlags);
  // The flag bit decides, not the value, so a tangent of zero is still written.
  if (mFlags & 2) out.real(50, mTangent * kRadToDeg);
  // A nonzero index is always written. A zero goes out if the file gave it or, for a new vertex,
  // in the first three slots: 5, 6, 7, 0 gives 71 to 73 without 74.
  if (writesFaceIndices())
    for (int i = 0; i < 4; ++i)
      if (mIndex[i] != 0 || (mFromFile ? (mIndexGiven >> i) & 1 : i < 3)) out.integer(71 + i, mIndex[i]);
  if (mId != 0 && out.version() >= AcDb::kDHL_1024) out.integer(91, mId);
}
