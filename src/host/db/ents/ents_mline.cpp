#include "host/db/ents/ents_mline.h"

#include <algorithm>
#include <cmath>

#include "host/db/curves/dbline.h"
#include "host/db/database.h"
#include "host/db/mlinestyle.h"

ACRX_DEFINE_MEMBERS(AcDbMline, AcDbEntity, "MLINE")

AcDbObjectId AcDbMline::style() const {
  AcDbDatabase* db = database() ? database() : acdbCurDwg();
  return db && mStyle ? db->idFromHandle(mStyle) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbMline::setStyle(const AcDbObjectId& id) {
  AcDbDatabase* db = id.database();
  if (!db) return Acad::eNullObjectId;
  auto* st = AcDbMlineStyle::cast(db->objectAt(id.slot()));
  if (!st) return Acad::eWrongObjectType;
  mStyle = id.handle().value();
  mStyleName = st->name();
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::setScale(double s) {
  mScale = s;
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::setJustification(Mline::MlineJustification j) {
  if (j < Mline::kTop || j > Mline::kBottom) return Acad::eInvalidInput;
  mJust = j;
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::setClosedMline(bool closed) {
  mFlags = closed ? (mFlags | kClosedFlag) : (mFlags & ~kClosedFlag);
  recompute();
  return Acad::eOk;
}

AcGePoint3d AcDbMline::vertexAt(int i) const {
  if (i < 0 || i >= numVertices()) return AcGePoint3d();
  return mVertices[static_cast<size_t>(i)].position;
}

Acad::ErrorStatus AcDbMline::appendSeg(const AcGePoint3d& p) {
  Vertex v;
  v.position = p;
  mVertices.push_back(v);
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::removeLastSeg(AcGePoint3d& lastPt) {
  if (mVertices.empty()) return Acad::eInvalidInput;
  lastPt = mVertices.back().position;
  mVertices.pop_back();
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::moveVertexAt(int i, const AcGePoint3d& p) {
  if (i < 0 || i >= numVertices()) return Acad::eInvalidIndex;
  mVertices[static_cast<size_t>(i)].position = p;
  recompute();
  return Acad::eOk;
}

std::vector<double> AcDbMline::styleOffsets() const {
  AcDbDatabase* db = database() ? database() : acdbCurDwg();
  if (db && mStyle) {
    AcDbObjectId id = db->idFromHandle(mStyle);
    if (auto* st = AcDbMlineStyle::cast(id.isNull() ? nullptr : db->objectAt(id.slot()))) {
      std::vector<double> out;
      for (const auto& e : st->elements()) out.push_back(e.offset);
      if (!out.empty()) return out;
    }
  }
  return {0.5, -0.5};
}

// Directions point to the next vertex (the last one keeps the direction of the
// segment before it unless the multiline is closed); miters bisect the turn;
// each element's first parameter is its offset measured along the miter.
void AcDbMline::recompute() {
  std::vector<double> offs = styleOffsets();
  mNumElements = static_cast<int>(offs.size());
  double hi = *std::max_element(offs.begin(), offs.end());
  double lo = *std::min_element(offs.begin(), offs.end());
  double shift = mJust == Mline::kTop ? hi : (mJust == Mline::kBottom ? lo : 0.0);
  const size_t n = mVertices.size();
  const bool closed = closedMline();
  if (n == 0) {
    mFlags &= ~kHasVertices;
    return;
  }
  mFlags |= kHasVertices;
  mStart = mVertices.front().position;
  auto segDir = [&](size_t i) -> AcGeVector3d {  // from vertex i to i+1 (wrapping)
    AcGeVector3d d = mVertices[(i + 1) % n].position - mVertices[i].position;
    return d.normal();
  };
  for (size_t i = 0; i < n; ++i) {
    Vertex& v = mVertices[i];
    bool hasOut = closed || i + 1 < n;
    bool hasIn = closed || i > 0;
    AcGeVector3d out = hasOut && n > 1 ? segDir(i) : AcGeVector3d();
    AcGeVector3d in = hasIn && n > 1 ? segDir((i + n - 1) % n) : AcGeVector3d();
    v.direction = !out.isZeroLength() ? out : (!in.isZeroLength() ? in : AcGeVector3d::kXAxis);
    AcGeVector3d m;
    if (!in.isZeroLength()) m += mNormal.crossProduct(in);
    if (!out.isZeroLength()) m += mNormal.crossProduct(out);
    if (m.isZeroLength()) m = mNormal.crossProduct(v.direction);
    v.miter = m.normal();
    double s = v.miter.dotProduct(mNormal.crossProduct(v.direction));
    if (std::fabs(s) < 1e-12) s = 1.0;
    v.params.assign(offs.size(), AcGeDoubleArray());
    v.fills.assign(offs.size(), AcGeDoubleArray());
    for (size_t k = 0; k < offs.size(); ++k) {
      v.params[k].append((offs[k] - shift) * mScale / s);
      v.params[k].append(0.0);
    }
  }
}

AcGePoint3dArray AcDbMline::elementPoints(int k) const {
  AcGePoint3dArray pts;
  for (const Vertex& v : mVertices) {
    double p = k < static_cast<int>(v.params.size()) && !v.params[static_cast<size_t>(k)].isEmpty()
                   ? v.params[static_cast<size_t>(k)][0]
                   : 0.0;
    pts.append(v.position + v.miter * p);
  }
  return pts;
}

Acad::ErrorStatus AcDbMline::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  for (const Vertex& v : mVertices) ext.addPoint(v.position);
  for (int k = 0; k < mNumElements; ++k)
    for (const AcGePoint3d& p : elementPoints(k)) ext.addPoint(p);
  return ext.isValid() ? Acad::eOk : Acad::eInvalidExtents;
}

Acad::ErrorStatus AcDbMline::getStretchPoints(AcGePoint3dArray& points) const {
  points.removeAll();
  for (const Vertex& v : mVertices) points.append(v.position);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::transformBy(const AcGeMatrix3d& m) {
  if (!m.isUniScaledOrtho()) return Acad::eNotApplicable;
  AcGeMatrix3d lin = m;
  lin.setTranslation(AcGeVector3d());
  double s = m.scale();
  for (Vertex& v : mVertices) {
    v.position.transformBy(m);
    v.direction = v.direction.transformedBy(lin).normal();
    v.miter = v.miter.transformedBy(lin).normal();
    for (auto& p : v.params)
      for (double& x : p) x *= s;
    for (auto& f : v.fills)
      for (double& x : f) x *= s;
  }
  mStart.transformBy(m);
  mNormal = mNormal.transformedBy(lin).normal();
  mScale *= s;
  return Acad::eOk;
}

void AcDbMline::worldDraw(AcGiWorldDraw* wd) const {
  if (!wd || mVertices.size() < 2) return;
  for (int k = 0; k < mNumElements; ++k) wd->polyline(elementPoints(k), closedMline());
}

Acad::ErrorStatus AcDbMline::explode(AcDbVoidPtrArray& pieces) const {
  for (int k = 0; k < mNumElements; ++k) {
    AcGePoint3dArray pts = elementPoints(k);
    int n = pts.length();
    int segs = closedMline() ? n : n - 1;
    for (int i = 0; i < segs; ++i) {
      auto* ln = new AcDbLine(pts[i], pts[(i + 1) % n]);
      ln->setPropertiesFrom(this);
      pieces.append(ln);
    }
  }
  return Acad::eOk;
}

bool AcDbMline::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() != "AcDbMline") return AcDbEntity::dxfInField(in);
  mBuf.push_back({in.code(), in.string(), in.line()});
  return true;
}

Acad::ErrorStatus AcDbMline::dxfInEnd(AcDbDxfIn& in) {
  std::vector<EntsTag> buf;
  buf.swap(mBuf);
  mVertices.clear();
  EntsTagCursor c(in, buf);
  int nv = 0, ne = 0;
  while (!c.atEnd()) {
    AcDbDxfIn& t = c.next();
    switch (t.code()) {
      case 2: mStyleName = t.string(); break;
      case 340: mStyle = t.handle(); break;
      case 40: mScale = t.real(); break;
      case 70: mJust = static_cast<Mline::MlineJustification>(std::clamp(t.integer(), 0, 2)); break;
      case 71: mFlags = t.integer(); break;
      case 72:
        // Position, direction and miter: nine tags a vertex.
        if (!c.checkedCount("multiline vertex (72)", 9, nv)) return Acad::eInvalidDxfFile;
        break;
      case 73:
        if (!c.checkedCount("multiline element (73)", 0, ne)) return Acad::eInvalidDxfFile;
        if (static_cast<int64_t>(nv) * (9 + 2 * static_cast<int64_t>(ne)) > static_cast<int64_t>(c.remaining())) {
          t.fail("multiline vertex count " + std::to_string(nv) + " with " + std::to_string(ne) +
                 " elements is larger than the data that follows (" + std::to_string(c.remaining()) + " tags)");
          return Acad::eInvalidDxfFile;
        }
        mNumElements = ne;
        break;
      case 10: mStart.x = t.real(); break;
      case 20: mStart.y = t.real(); break;
      case 30: mStart.z = t.real(); break;
      case 210: mNormal.x = t.real(); break;
      case 220: mNormal.y = t.real(); break;
      case 230: mNormal.z = t.real(); break;
      case 11: {
        if (static_cast<int>(mVertices.size()) >= nv) {
          t.fail("multiline has more vertices than its count (72) says");
          return Acad::eInvalidDxfFile;
        }
        Vertex v;
        v.position.x = t.real();
        v.position.y = c.takeReal(21, 0.0);
        v.position.z = c.takeReal(31, 0.0);
        v.direction.x = c.takeReal(12, 0.0);
        v.direction.y = c.takeReal(22, 0.0);
        v.direction.z = c.takeReal(32, 0.0);
        v.miter.x = c.takeReal(13, 0.0);
        v.miter.y = c.takeReal(23, 0.0);
        v.miter.z = c.takeReal(33, 0.0);
        for (int k = 0; k < ne; ++k) {
          AcGeDoubleArray p, f;
          if (c.take(74)) {
            int np = 0;
            if (!c.checkedCount("multiline element parameter (74)", 1, np)) return Acad::eInvalidDxfFile;
            for (int j = 0; j < np && c.peekCode() == 41; ++j) p.append(c.next().real());
          }
          if (c.take(75)) {
            int nf = 0;
            if (!c.checkedCount("multiline fill parameter (75)", 1, nf)) return Acad::eInvalidDxfFile;
            for (int j = 0; j < nf && c.peekCode() == 42; ++j) f.append(c.next().real());
          }
          v.params.push_back(std::move(p));
          v.fills.push_back(std::move(f));
        }
        mVertices.push_back(std::move(v));
        break;
      }
      default: keepTag("AcDbMline", t.code(), t.str()); break;
    }
  }
  if (static_cast<int>(mVertices.size()) != nv) {
    in.fail("multiline vertex count (72) is " + std::to_string(nv) + " but " + std::to_string(mVertices.size()) +
            " vertices follow");
    return Acad::eInvalidDxfFile;
  }
  if (mNormal.isZeroLength()) mNormal = AcGeVector3d::kZAxis;
  return Acad::eOk;
}

void AcDbMline::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbMline");
  out.text(2, mStyleName);
  out.handle(340, mStyle);
  out.real(40, mScale);
  out.integer(70, mJust);
  out.integer(71, mFlags);
  out.integer(72, static_cast<int64_t>(mVertices.size()));
  out.integer(73, mNumElements);
  out.point(10, mVertices.empty() ? mStart : mVertices.front().position);
  out.vector(210, mNormal);
  for (const Vertex& v : mVertices) {
    out.point(11, v.position);
    out.vector(12, v.direction);
    out.vector(13, v.miter);
    for (int k = 0; k < mNumElements; ++k) {
      const AcGeDoubleArray* p = k < static_cast<int>(v.params.size()) ? &v.params[static_cast<size_t>(k)] : nullptr;
      const AcGeDoubleArray* f = k < static_cast<int>(v.fills.size()) ? &v.fills[static_cast<size_t>(k)] : nullptr;
      out.integer(74, p ? p->length() : 0);
      if (p)
        for (double x : *p) out.real(41, x);
      out.integer(75, f ? f->length() : 0);
      if (f)
        for (double x : *f) out.real(42, x);
    }
  }
}
