/*
 * Places the finished fragment and derives the UCS from the view. placeFragment wraps the ids in a
 * selection set for the host's commands, drags it to a picked point, then rotates, scales and
 * copies it as the settings ask. The point travels through these steps in UCS coordinates and is
 * converted to world coordinates where a matrix is built. The drag goes through gDrag, which
 * dragFragment fills before the host starts calling dragCallback. Cancelling leaves the pieces in
 * the drawing; erasing them is the caller's part.
 */
#include "command/placement.h"

#include "host/ed/aced.h"
#include "trim/engine_ops.h"

namespace {

// The host's drag sampler receives no user data, so the drag in progress keeps
// its base point here; one drag at a time.
struct DragState {
  AcGePoint3d base;
  AcGeMatrix3d matrix;
};
DragState gDrag;

AcGePoint3d ucsToWcsPoint(const AcGePoint3d& p) {
  AcGePoint3d q;
  acdbUcs2Wcs(&p.x, &q.x, false);
  return q;
}

void toAdsMatrix(const AcGeMatrix3d& m, ads_matrix out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m(r, c);
}

class FragmentSet {
 public:
  explicit FragmentSet(const AcDbObjectIdArray& ids) {
    acedSSAdd(nullptr, nullptr, mSet);
    for (const AcDbObjectId& id : ids) {
      ads_name ent;
      if (acdbGetAdsName(ent, id) == Acad::eOk) acedSSAdd(ent, mSet, mSet);
    }
  }
  ~FragmentSet() { acedSSFree(mSet); }
  FragmentSet(const FragmentSet&) = delete;
  FragmentSet& operator=(const FragmentSet&) = delete;
  const int64_t* name() const { return mSet; }

 private:
  ads_name mSet = {0, 0};
};

}  // namespace

void setUcsFromView() {
  resbuf org, twist, dir;
  acedGetVar(L"UCSORG", &org);
  acedGetVar(L"VIEWTWIST", &twist);
  acedGetVar(L"VIEWDIR", &dir);
  AcGeVector3d zAxis;
  // VIEWDIR is given in the current UCS, so it is turned into a world direction, as a vector
  // without the origin, before the UCS is replaced.
  acdbUcs2Wcs(dir.resval.rpoint, &zAxis.x, true);
  zAxis = zAxis * (1.0 / zAxis.length());
  AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(zAxis) *
                   AcGeMatrix3d::rotation(-twist.resval.rreal, AcGeVector3d::kZAxis, AcGePoint3d::kOrigin);
  // Last, so that the old UCS origin replaces whatever translation the product holds. In a plan
  // view with no twist the axes are those of the world.
  m.setTranslation(AcGeVector3d(org.resval.rpoint[0], org.resval.rpoint[1], org.resval.rpoint[2]));
  acedSetCurrentUCS(m);
}

int dragCallback(ads_point cursor, ads_matrix out) {
  AcGePoint3d base = ucsToWcsPoint(gDrag.base);
  AcGePoint3d at = ucsToWcsPoint(AcGePoint3d(cursor[0], cursor[1], cursor[2]));
  // Measured from the fixed base each time, not from the last cursor position: base (1,1,0) and
  // cursor (5,3,0) in the world UCS give a shift of (4,2,0).
  gDrag.matrix.setToTranslation(at - base);
  toAdsMatrix(gDrag.matrix, out);
  return RTNORM;
}

int dragFragment(const ads_name fragmentSet, AcGePoint3d& basePoint) {
  gDrag.base = basePoint;
  gDrag.matrix.setToIdentity();
  ads_point picked;
  int rc = acedDragGen(fragmentSet, L"", 0, dragCallback, picked);
  if (rc != RTNORM) return rc;
  AcGePoint3d pickedUcs(picked[0], picked[1], picked[2]);
  AcGePoint3d base = ucsToWcsPoint(gDrag.base);
  AcGePoint3d at = ucsToWcsPoint(pickedUcs);
  gDrag.matrix.setToTranslation(at - base);
  ads_matrix m;
  toAdsMatrix(gDrag.matrix, m);
  // The drag shows only a preview; this call moves the entities. Afterwards the picked point
  // becomes the base for the steps that follow.
  rc = acedXformSS(fragmentSet, m);
  basePoint = pickedUcs;
  return rc;
}

int rotateFragment(const ads_name fragmentSet, const AcGePoint3d& basePoint) {
  ads_point base = {basePoint.x, basePoint.y, basePoint.z};
  // The _si option ends the selection after one set, and the backslash pauses for the user to give
  // the angle.
  return acedCommandS(RTSTR, L"_rotate", RTSTR, L"_si", RTPICKS, fragmentSet, RT3DPOINT, base, RTSTR, L"\\",
                      RTNONE);
}

ScaleResult scaleFragment(const AcDbObjectIdArray& fragment, const AcGePoint3d& basePoint,
                          const MessageCatalog& catalog) {
  double factor = 1.0;
  resbuf pickbox;
  bool havePickbox = acedGetVar(L"PICKBOX", &pickbox) == RTNORM;
  resbuf zero = pickbox;
  zero.rbnext = nullptr;
  zero.restype = RTSHORT;
  zero.resval.rint = 0;
  acedSetVar(L"PICKBOX", &zero);
  auto restore = [&] {
    if (havePickbox) acedSetVar(L"PICKBOX", &pickbox);
  };
  // Zero and negative factors are refused, but Enter is allowed: it comes back as RTNONE and
  // leaves the size unchanged.
  acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
  std::wstring prompt = L"\n" + catalog.scalePrompt + L": <1.0> ";
  int rc = acedGetReal(prompt.c_str(), &factor);
  if (rc == RTNONE) {
    restore();
    return ScaleResult::kUnchanged;
  }
  if (rc != RTNORM) {
    restore();
    return ScaleResult::kCancelled;
  }
  // With factor 2 and base x = 10, a point at x = 13 goes to x = 16.
  AcGeMatrix3d m = AcGeMatrix3d::scaling(factor, ucsToWcsPoint(basePoint));
  for (const AcDbObjectId& id : fragment) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) {
      // A piece left at its old size would misrepresent the drawing: the
      // scaling fails as a whole, and the run drops the fragment.
      restore();
      return ScaleResult::kCancelled;
    }
    ent->transformBy(m);
    ent->downgradeOpen();
    ent->draw();
    ent->close();
  }
  restore();
  return ScaleResult::kScaled;
}

void copyToClipboard(const ads_name fragmentSet, const AcGePoint3d& basePoint, const AcDbObjectIdArray& fragment,
                     const MessageCatalog& catalog) {
  ads_point base = {basePoint.x, basePoint.y, basePoint.z};
  // When the host could not fill the clipboard (it says why), the fragment
  // stays where it was placed: erased, it would exist nowhere.
  if (acedCommandS(RTSTR, L"_copybase", RT3DPOINT, base, RTPICKS, fragmentSet, RTSTR, L"", RTNONE) != RTNORM)
    return;
  acutPrintf(L"\n* %s *\n%s", catalog.clipboardMessage.c_str(), catalog.xclipAdvice.c_str());
  eraseObjects(fragment);
}

PlacementResult placeFragment(const AcDbObjectIdArray& fragment, const AcGePoint3d& minCorner,
                              const AcGePoint3d& maxCorner, const TrimCopySettings& settings,
                              const MessageCatalog& catalog) {
  FragmentSet set(fragment);
  // Centre of the contour's box: corners (0,0,0) and (10,4,0) give (5,2,0).
  AcGePoint3d basePoint((minCorner.x + maxCorner.x) / 2, (minCorner.y + maxCorner.y) / 2,
                        (minCorner.z + maxCorner.z) / 2);
  acutPrintf(L"\n%s: ", catalog.insertPointPrompt.c_str());
  if (dragFragment(set.name(), basePoint) != RTNORM) return PlacementResult::kCancelled;
  if (settings.rotate) {
    acutPrintf(L"\n%s : ", catalog.rotatePrompt.c_str());
    if (rotateFragment(set.name(), basePoint) != RTNORM) return PlacementResult::kCancelled;
  }
  if (settings.scale && scaleFragment(fragment, basePoint, catalog) == ScaleResult::kCancelled)
    return PlacementResult::kCancelled;
  // Last, so the clipboard gets the fragment moved, rotated and scaled; the pieces are erased from
  // the drawing once copied.
  if (settings.tobuffer) copyToClipboard(set.name(), basePoint, fragment, catalog);
  return PlacementResult::kCompleted;
}
