/*
 * Keeps the clip of a block reference as a boundary, a plane and optional depth limits, and
 * attaches it to the reference through two nested dictionaries. Reading from DXF has two stages:
 * dxfInField queues the tags and dxfInEnd decodes them in order, because the meaning of group 40
 * depends on what precedes it. The manager functions map a filter class to its dictionary key
 * first and then walk from the extension dictionary to the filter.
 */
#include "host/db/ents/ents_filter.h"

#include <cmath>

#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/ents/ents_block_ref.h"

ACRX_DEFINE_ABSTRACT(AcDbFilter, AcDbObject)
ACRX_DEFINE_MEMBERS(AcDbSpatialFilter, AcDbFilter, "SPATIAL_FILTER")

void AcDbFilter::dxfOutFields(AcDbDxfOut& out) const {
  // Derived filters call this before writing their own marker, so the subclass markers come out
  // from base to derived.
  AcDbObject::dxfOutFields(out);
  out.subclass("AcDbFilter");
}

Acad::ErrorStatus AcDbSpatialFilter::setDefinition(const AcGePoint2dArray& pts, const AcGeVector3d& normal,
                                                   double elevation, double frontClip, double backClip,
                                                   bool enabled) {
  // The arguments are checked before the boundary, plane and distances are stored; a rectangle
  // needs two different corners.
  if (pts.length() < 2 || normal.isZeroLength()) return Acad::eInvalidInput;
  if (pts.length() == 2 && pts[0].isEqualTo(pts[1])) return Acad::eInvalidInput;
  // A distance counts as a clip when its magnitude is below the limit: front 5 with back -1.0e300
  // turns the front clip on and leaves the back clip off.
  mFrontOn = std::fabs(frontClip) < ACDB_INFINITE_XCLIP_DEPTH;
  mBackOn = std::fabs(backClip) < ACDB_INFINITE_XCLIP_DEPTH;
  // The back plane may not lie in front of the front plane; this matters just when both are on.
  if (mFrontOn && mBackOn && backClip > frontClip) return Acad::eInvalidInput;
  mPts = pts;
  mNormal = normal.normal();
  // The elevation lives in the z of the origin, where getDefinition reads it back.
  mOrigin = AcGePoint3d(0.0, 0.0, elevation);
  mFront = frontClip;
  mBack = backClip;
  mEnabled = enabled;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpatialFilter::getDefinition(AcGePoint2dArray& pts, AcGeVector3d& normal, double& elevation,
                                                   double& frontClip, double& backClip, bool& enabled) const {
  pts = mPts;
  normal = mNormal;
  elevation = mOrigin.z;
  // A clip that is off is reported as the infinite depth, whatever distance is still stored, so
  // the result can be passed to setDefinition again.
  frontClip = mFrontOn ? mFront : ACDB_INFINITE_XCLIP_DEPTH;
  backClip = mBackOn ? mBack : -ACDB_INFINITE_XCLIP_DEPTH;
  enabled = mEnabled;
  return Acad::eOk;
}

bool AcDbSpatialFilter::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() == "AcDbFilter") return AcDbFilter::dxfInField(in);
  if (in.subclass() != "AcDbSpatialFilter") return AcDbFilter::dxfInField(in);
  // Nothing is interpreted here; unknown codes are queued too and are sorted out in dxfInEnd.
  mBuf.push_back({in.code(), in.string(), in.line()});
  return true;
}

Acad::ErrorStatus AcDbSpatialFilter::dxfInEnd(AcDbDxfIn& in) {
  std::vector<EntsTag> buf;
  // The swap leaves the member queue empty, so another read starts without the tags of this one.
  buf.swap(mBuf);
  mPts.removeAll();
  EntsTagCursor c(in, buf);
  int matrixValues = 0;
  double mat[24] = {};
  while (!c.atEnd()) {
    AcDbDxfIn& t = c.next();
    switch (t.code()) {
      case 70: {
        int n = 0;
        // The boundary coordinates are taken right after their count, and a rejected count ends
        // the read with an error.
        if (!c.checkedCount("spatial filter boundary point (70)", 2, n)) return Acad::eInvalidDxfFile;
        for (int k = 0; k < n; ++k) {
          AcGePoint2d p;
          p.x = c.takeReal(10, 0.0);
          p.y = c.takeReal(20, 0.0);
          mPts.append(p);
        }
        break;
      }
      case 210: mNormal.x = t.real(); break;
      case 220: mNormal.y = t.real(); break;
      case 230: mNormal.z = t.real(); break;
      case 11: mOrigin.x = t.real(); break;
      case 21: mOrigin.y = t.real(); break;
      case 31: mOrigin.z = t.real(); break;
      case 71: mEnabled = t.integer() != 0; break;
      case 72:
        mFrontOn = t.integer() != 0;
        // The distance is taken together with its flag. Left in the stream, it would land in case
        // 40 and be counted as a matrix value, shifting both matrices.
        if (mFrontOn) mFront = c.takeReal(40, 0.0);
        break;
      case 73:
        mBackOn = t.integer() != 0;
        if (mBackOn) mBack = c.takeReal(41, 0.0);
        break;
      case 40:
        // Values beyond the 24 that fill the two matrices are kept as plain tags.
        if (matrixValues < 24) mat[matrixValues++] = t.real();
        else keepTag("AcDbSpatialFilter", t.code(), t.str());
        break;
      default: keepTag("AcDbSpatialFilter", t.code(), t.str()); break;
    }
  }
  // Two 3 x 4 matrices, row by row: the inverse block transform, then the clip transform.
  if (matrixValues != 0 && matrixValues != 24) {
    // No matrix values at all is accepted and leaves both matrices unchanged; a partial set, such
    // as 12, is an error.
    in.fail("spatial filter has " + std::to_string(matrixValues) + " matrix values (40) instead of 24");
    return Acad::eInvalidDxfFile;
  }
  if (matrixValues == 24) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k) {
        // Row 1, column 2 of the inverse block matrix comes from mat[6], and the same cell of the
        // clip matrix from mat[18].
        mInvBlock(r, k) = mat[r * 4 + k];
        mClipXform(r, k) = mat[12 + r * 4 + k];
      }
  }
  // A zero normal defines no plane, so the world z axis takes its place.
  if (mNormal.isZeroLength()) mNormal = AcGeVector3d::kZAxis;
  return Acad::eOk;
}

void AcDbSpatialFilter::dxfOutFields(AcDbDxfOut& out) const {
  AcDbFilter::dxfOutFields(out);
  out.subclass("AcDbSpatialFilter");
  out.integer(70, mPts.length());
  for (const AcGePoint2d& p : mPts) out.point2d(10, p.x, p.y);
  out.vector(210, mNormal);
  out.point(11, mOrigin);
  out.integer(71, mEnabled ? 1 : 0);
  out.integer(72, mFrontOn ? 1 : 0);
  // The distance follows its flag directly and is left out when the flag is 0, which is what
  // dxfInEnd expects.
  if (mFrontOn) out.real(40, mFront);
  out.integer(73, mBackOn ? 1 : 0);
  if (mBackOn) out.real(41, mBack);
  // Writes 24 values, the inverse block matrix first; dxfInEnd tells the two matrices apart by
  // position alone.
  for (const AcGeMatrix3d* m : {&mInvBlock, &mClipXform})
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k) out.real(40, (*m)(r, k));
}

// ---- filter manager -----------------------------------------------------------

namespace {
const ACHAR* kFilterDict = L"ACAD_FILTER";
// Classes derived from AcDbSpatialFilter share its key; null, for a missing or unrelated class,
// makes the callers return an error.
const ACHAR* keyOf(AcRxClass* cls) {
  return cls && cls->isDerivedFrom(AcDbSpatialFilter::desc()) ? L"SPATIAL" : nullptr;
}
}  // namespace

Acad::ErrorStatus AcDbIndexFilterManager::addFilter(AcDbEntity* ref, AcDbFilter* filter) {
  if (!ref || !filter) return Acad::eNullObjectPointer;
  if (!AcDbBlockReference::cast(ref)) return Acad::eWrongObjectType;
  const ACHAR* key = keyOf(filter->isA());
  if (!key) return Acad::eWrongObjectType;
  AcDbDatabase* db = ref->database();
  if (!db) return Acad::eNotInDatabase;
  if (!ref->isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (ref->extensionDictionary().isNull()) {
    Acad::ErrorStatus es = ref->createExtensionDictionary();
    if (es != Acad::eOk) return es;
  }
  AcDbObjectPointer<AcDbDictionary> xdict(ref->extensionDictionary(), AcDb::kForWrite);
  if (!xdict) return xdict.openStatus();
  AcDbObjectId fid;
  if (xdict->getAt(kFilterDict, fid) != Acad::eOk) {
    // The new dictionary is deleted here if it cannot be stored; once stored it is closed, so that
    // it can be opened again for write below.
    auto* d = new AcDbDictionary();
    Acad::ErrorStatus es = xdict->setAt(kFilterDict, d, fid);
    if (es != Acad::eOk) {
      delete d;
      return es;
    }
    d->close();
  }
  AcDbObjectPointer<AcDbDictionary> fdict(fid, AcDb::kForWrite);
  if (!fdict) return fdict.openStatus();
  // One filter of a kind per reference: the old one goes.
  AcDbObjectId old;
  // Adding the filter that is already stored must not erase it, hence the comparison of ids.
  if (fdict->getAt(key, old) == Acad::eOk && (filter->objectId() != old)) {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, old, AcDb::kForWrite) == Acad::eOk) {
      o->erase();
      o->close();
    }
    fdict->remove(key);
  }
  // The filter is stored as it was defined: a boundary given in the block's
  // own coordinates keeps identity matrices, and one given in world
  // coordinates came with the inverse placement already set by its maker.
  AcDbObjectId id;
  return fdict->setAt(key, filter, id);
}

Acad::ErrorStatus AcDbIndexFilterManager::getFilter(const AcDbEntity* ref, AcRxClass* cls, AcDb::OpenMode mode,
                                                    AcDbFilter*& filter) {
  // Cleared first, so the caller holds null after any of the early returns.
  filter = nullptr;
  const ACHAR* key = keyOf(cls);
  if (!ref || !key) return Acad::eInvalidInput;
  AcDbObjectId fid = dictionaryLookup(ref->extensionDictionary(), "ACAD_FILTER");
  // A lookup creates nothing: a missing dictionary and a missing entry both give eKeyNotFound.
  if (fid.isNull()) return Acad::eKeyNotFound;
  AcDbObjectId id = dictionaryLookup(fid, "SPATIAL");
  if (id.isNull()) return Acad::eKeyNotFound;
  return acdbOpenObject(filter, id, mode);
}

Acad::ErrorStatus AcDbIndexFilterManager::removeFilter(AcDbEntity* ref, AcRxClass* cls) {
  const ACHAR* key = keyOf(cls);
  if (!ref || !key) return Acad::eInvalidInput;
  AcDbObjectId fid = dictionaryLookup(ref->extensionDictionary(), "ACAD_FILTER");
  if (fid.isNull()) return Acad::eKeyNotFound;
  AcDbObjectPointer<AcDbDictionary> fdict(fid, AcDb::kForWrite);
  if (!fdict) return fdict.openStatus();
  AcDbObjectId old;
  Acad::ErrorStatus es = fdict->getAt(key, old);
  if (es != Acad::eOk) return es;
  AcDbObject* o = nullptr;
  // The entry is removed even if the filter cannot be opened for erasing. The ACAD_FILTER
  // dictionary itself stays, also when it is left empty.
  if (acdbOpenAcDbObject(o, old, AcDb::kForWrite) == Acad::eOk) {
    o->erase();
    o->close();
  }
  return fdict->remove(key);
}
