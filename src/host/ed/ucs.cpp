#include "host/ed/ucs.h"

#include "host/db/database.h"
#include "host/ed/docstate.h"
#include "host/ed/editor.h"

namespace vqed {
namespace {

AcGeMatrix3d ucsFromHeader(AcDbDatabase* db, bool paper) {
  AcGePoint3d org = db->headerPoint(paper ? "$PUCSORG" : "$UCSORG", {0, 0, 0});
  AcGeVector3d x = paper ? db->pucsxdir() : db->ucsxdir();
  AcGeVector3d y = paper ? db->pucsydir() : db->ucsydir();
  if (x.isZeroLength() || y.isZeroLength() || x.isParallelTo(y)) {
    x = AcGeVector3d::kXAxis;
    y = AcGeVector3d::kYAxis;
  }
  x.normalize();
  AcGeVector3d z = x.crossProduct(y).normal();
  y = z.crossProduct(x);
  AcGeMatrix3d m;
  m.setCoordSystem(org, x, y, z);
  return m;
}

SpaceState& ucsState(AcDbDatabase* db) {
  bool paper = db && db->tilemode() == 0;
  SpaceState& s = spaceState(db, paper);
  if (!s.ucsReady) {
    s.ucs = db ? ucsFromHeader(db, paper) : AcGeMatrix3d();
    s.ucsReady = true;
  }
  return s;
}

// The drawing file keeps the current UCS in its header: keep it in step where
// the header has the variables.
void writeHeader(AcDbDatabase* db, const AcGeMatrix3d& m) {
  if (!db) return;
  bool paper = db->tilemode() == 0;
  AcGePoint3d o;
  AcGeVector3d x, y, z;
  m.getCoordSystem(o, x, y, z);
  const char* names[3] = {paper ? "$PUCSORG" : "$UCSORG", paper ? "$PUCSXDIR" : "$UCSXDIR",
                          paper ? "$PUCSYDIR" : "$UCSYDIR"};
  AcGePoint3d values[3] = {o, AcGePoint3d(x.x, x.y, x.z), AcGePoint3d(y.x, y.y, y.z)};
  for (int i = 0; i < 3; ++i)
    if (db->headerVar(names[i])) db->setHeaderPoint(names[i], 10, values[i]);
}

void setUcs(AcDbDatabase* db, SpaceState& s, const AcGeMatrix3d& m) {
  s.ucs = m;
  writeHeader(db, m);
}
}  // namespace

AcGeMatrix3d ucsToWorld() { return ucsState(workingDb()).ucs; }
AcGeMatrix3d worldToUcs() { return ucsState(workingDb()).ucs.inverse(); }
AcGePoint3d ucsToWorld(const AcGePoint3d& p) { return p.transformedBy(ucsToWorld()); }
AcGePoint3d worldToUcs(const AcGePoint3d& p) { return p.transformedBy(worldToUcs()); }
}  // namespace vqed

using namespace vqed;

Acad::ErrorStatus acedGetCurrentUCS(AcGeMatrix3d& m) {
  m = vqed::ucsToWorld();
  return Acad::eOk;
}

Acad::ErrorStatus acedSetCurrentUCS(const AcGeMatrix3d& m) {
  AcGePoint3d o;
  AcGeVector3d x, y, z;
  m.getCoordSystem(o, x, y, z);
  if (x.isZeroLength() || y.isZeroLength()) return Acad::eInvalidInput;
  x.normalize();
  y.normalize();
  // The host takes only orthogonal axes.
  if (std::fabs(x.dotProduct(y)) > 1e-9) return Acad::eInvalidInput;
  AcGeMatrix3d clean;
  clean.setCoordSystem(o, x, y, x.crossProduct(y).normal());
  AcDbDatabase* db = workingDb();
  SpaceState& s = ucsState(db);
  s.ucsHistory.push_back(s.ucs);
  if (s.ucsHistory.size() > kHistoryDepth) s.ucsHistory.erase(s.ucsHistory.begin());
  setUcs(db, s, clean);
  return Acad::eOk;
}

Acad::ErrorStatus acedRestorePreviousUCS() {
  AcDbDatabase* db = workingDb();
  SpaceState& s = ucsState(db);
  if (s.ucsHistory.empty()) return Acad::eNotApplicable;
  AcGeMatrix3d m = s.ucsHistory.back();
  s.ucsHistory.pop_back();
  setUcs(db, s, m);
  return Acad::eOk;
}

bool acdbUcsMatrix(AcGeMatrix3d& m, AcDbDatabase* db) {
  if (!db) db = workingDb();
  if (!db) return false;
  m = ucsState(db).ucs;
  return true;
}

static void convert(const double p[3], double q[3], bool isVector, const AcGeMatrix3d& m) {
  if (isVector) {
    AcGeVector3d v = AcGeVector3d(p[0], p[1], p[2]).transformedBy(m);
    q[0] = v.x, q[1] = v.y, q[2] = v.z;
  } else {
    AcGePoint3d r = AcGePoint3d(p[0], p[1], p[2]).transformedBy(m);
    q[0] = r.x, q[1] = r.y, q[2] = r.z;
  }
}

bool acdbUcs2Wcs(const double p[3], double q[3], bool isVector) {
  convert(p, q, isVector, vqed::ucsToWorld());
  return true;
}

bool acdbWcs2Ucs(const double p[3], double q[3], bool isVector) {
  convert(p, q, isVector, vqed::worldToUcs());
  return true;
}

// The matrix from a coordinate system to the world.
static bool toWorld(const resbuf* cs, AcGeMatrix3d& m) {
  if (!cs) return false;
  if (cs->restype == RTSHORT) {
    switch (cs->resval.rint) {
      case 0: m = AcGeMatrix3d(); return true;
      case 1: m = vqed::ucsToWorld(); return true;
      case 2:
      case 3: m = dcsToWorld(currentView()); return true;
      default: return false;
    }
  }
  if (cs->restype == RT3DPOINT || cs->restype == RTPOINT) {
    AcGeVector3d n(cs->resval.rpoint[0], cs->resval.rpoint[1], cs->restype == RT3DPOINT ? cs->resval.rpoint[2] : 0.0);
    if (n.isZeroLength()) return false;
    m = AcGeMatrix3d::planeToWorld(n);
    return true;
  }
  return false;
}

int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int disp, ads_point result) {
  AcGeMatrix3d a, b;
  if (!toWorld(from, a) || !toWorld(to, b)) return RTERROR;
  convert(pt, result, disp != 0, b.inverse() * a);
  return RTNORM;
}
