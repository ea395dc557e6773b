// Planar sheets in the modeler's save data, read and written; see sat_sheet.h.
#include "host/db/modeler/sat_sheet.h"

#include <algorithm>
#include <cmath>

#include "host/ge/matrix3d.h"

AcGePoint3d SatSheetEdge::startPoint() const {
  switch (kind) {
    case kLine: return line.startPoint();
    case kEllipse: return ellipse.startPoint();
    case kNurbs: return nurbs.isValid() ? nurbs.startPoint() : AcGePoint3d();
  }
  return {};
}

AcGePoint3d SatSheetEdge::endPoint() const {
  switch (kind) {
    case kLine: return line.endPoint();
    case kEllipse: return ellipse.endPoint();
    case kNurbs: return nurbs.isValid() ? nurbs.endPoint() : AcGePoint3d();
  }
  return {};
}

namespace {

// The same curve traced the other way: knots mirrored, control points reversed.
AcGeNurbCurve3d reversedNurbs(const AcGeNurbCurve3d& c) {
  const AcGeDoubleArray& k = c.knots();
  double a = k[0], b = k[k.length() - 1];
  AcGeDoubleArray knots;
  for (int i = k.length() - 1; i >= 0; --i) knots.append(a + b - k[i]);
  AcGePoint3dArray pts;
  for (int i = c.numControlPoints() - 1; i >= 0; --i) pts.append(c.controlPoints()[i]);
  AcGeDoubleArray w;
  for (int i = c.weights().length() - 1; i >= 0; --i) w.append(c.weights()[i]);
  return AcGeNurbCurve3d(c.degree(), knots, pts, w);
}

SatSheetEdge reversedEdge(const SatSheetEdge& e) {
  SatSheetEdge r = e;
  switch (e.kind) {
    case SatSheetEdge::kLine:
      r.line.set(e.line.endPoint(), e.line.startPoint());
      break;
    case SatSheetEdge::kEllipse: {
      // t -> -t swaps the sense: the minor axis turns over.
      const AcGeEllipArc3d& a = e.ellipse;
      r.ellipse.setAxes(a.center(), a.majorAxis(), -a.minorAxis(), -a.endParam(), -a.startParam());
      break;
    }
    case SatSheetEdge::kNurbs:
      r.nurbs = reversedNurbs(e.nurbs);
      break;
  }
  return r;
}

void reverseLoop(SatSheetLoop& loop) {
  std::reverse(loop.edges.begin(), loop.edges.end());
  for (SatSheetEdge& e : loop.edges) e = reversedEdge(e);
}

// ---- reading ----------------------------------------------------------------------

// An ellipse as the data gives it: centre, normal (the sense it runs about),
// major axis vector, minor/major ratio.
struct EllipseData {
  AcGePoint3d center;
  AcGeVector3d normal, major;
  double ratio = 1.0;
};

struct CurveData {
  enum Kind { kStraight, kEllipse, kNurbs } kind = kStraight;
  AcGePoint3d root;      // straight
  AcGeVector3d dir;      // straight
  EllipseData ellipse;
  AcGeNurbCurve3d nurbs;  // in the curve's own sense
};

class SheetReader {
 public:
  SheetReader(const SatDocument& doc, SatSheet& sheet, std::string& why) : mDoc(doc), mSheet(sheet), mWhy(why) {}

  bool run() {
    mSheet = SatSheet();
    double res = mDoc.header.resAbs;
    mResAbs = (std::isfinite(res) && res > 0.0 && res <= AcGe::kModelerResAbsMax) ? res : AcGe::kModelerResAbsDefault;
    mId = mDoc.header.version >= 700;
    int body = -1;
    for (size_t i = 0; i < mDoc.records.size(); ++i) {
      if (mDoc.records[i].type == "body") {
        body = static_cast<int>(i);
        break;
      }
    }
    if (body < 0) return fail("the data holds no body");
    // Later writers put one more pointer after the entity id; the body's field
    // count tells (a body has three pointers of its own).
    const SatRecord& b = mDoc.records[static_cast<size_t>(body)];
    size_t own = b.fields.size() - std::min(b.fields.size(), static_cast<size_t>(mId ? 2 : 1));
    mExtra = mId && own >= 4 && b.fields.size() > 2 && b.fields[2].kind == SatToken::kPointer;
    for (size_t i = 0; i < mDoc.records.size(); ++i)
      if (mDoc.records[i].type == "body" && !readBody(static_cast<int>(i))) return false;
    if (!mHavePlane && !mSheet.faces.empty()) return fail("the sheet has no plane");
    return true;
  }

 private:
  bool fail(const std::string& what) {
    if (mWhy.empty()) mWhy = what;
    return false;
  }
  bool failAt(int rec, const std::string& what) {
    const SatRecord& r = mDoc.records[static_cast<size_t>(rec)];
    return fail((mDoc.binary ? "byte " : "line ") + std::to_string(r.line) + ": the " + r.type + " record: " + what);
  }
  bool cursorFailed(const SatCursor& c) { return fail(c.error()); }

  double tolAt(const AcGePoint3d& p) const {
    double size = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), 1.0});
    return std::max(mResAbs, AcGe::kModelerRelTol * size);
  }
  bool same(const AcGePoint3d& a, const AcGePoint3d& b) const { return a.distanceTo(b) <= tolAt(a); }

  // The record a pointer names, of the type expected.
  bool expect(int rec, int64_t ptr, const char* type, const char* what) {
    if (ptr < 0) return failAt(rec, std::string("no ") + what);
    if (mDoc.records[static_cast<size_t>(ptr)].type != type)
      return failAt(rec, std::string(what) + " $" + std::to_string(ptr) + " is a " +
                             mDoc.records[static_cast<size_t>(ptr)].type + " record, not a " + type);
    return true;
  }

  // attrib [id] [extra]
  bool prefix(SatCursor& c, bool extra = true) {
    int64_t p = 0, id = 0;
    if (!c.pointer(p)) return false;
    if (mId && !c.integer(id)) return false;
    if (mExtra && extra) {
      const SatToken* t = c.peek();
      if (t && t->kind == SatToken::kPointer && !c.pointer(p)) return false;
    }
    return true;
  }

  AcGePoint3d map(const AcGePoint3d& p) const { return p.transformedBy(mXform); }
  AcGeVector3d mapVec(const AcGeVector3d& v) const { return v.transformedBy(mXform); }

  bool triple(SatCursor& c, AcGePoint3d& p) {
    double v[3];
    if (!c.triple(v)) return false;
    p = AcGePoint3d(v[0], v[1], v[2]);
    return true;
  }
  bool triple(SatCursor& c, AcGeVector3d& p) {
    double v[3];
    if (!c.triple(v)) return false;
    p = AcGeVector3d(v[0], v[1], v[2]);
    return true;
  }

  bool readTransform(int rec) {
    SatCursor c(mDoc, rec);
    int64_t p = 0, id = 0;
    if (!c.pointer(p) || (mId && !c.integer(id))) return cursorFailed(c);
    if (c.peek() && c.peek()->kind == SatToken::kPointer && !c.pointer(p)) return cursorFailed(c);
    AcGeVector3d rows[3], t;
    double scale = 1.0;
    for (AcGeVector3d& r : rows)
      if (!triple(c, r)) return cursorFailed(c);
    if (!triple(c, t) || !c.real(scale)) return cursorFailed(c);
    if (scale == 0.0) return failAt(rec, "the scale is zero");
    AcGeMatrix3d m;
    for (int i = 0; i < 3; ++i) {
      m.entry[i][0] = scale * (i == 0 ? rows[0].x : i == 1 ? rows[0].y : rows[0].z);
      m.entry[i][1] = scale * (i == 0 ? rows[1].x : i == 1 ? rows[1].y : rows[1].z);
      m.entry[i][2] = scale * (i == 0 ? rows[2].x : i == 1 ? rows[2].y : rows[2].z);
    }
    m.entry[0][3] = t.x;
    m.entry[1][3] = t.y;
    m.entry[2][3] = t.z;
    if (!std::isfinite(m.det()) || std::fabs(m.det()) < 1e-300) return failAt(rec, "the transform is degenerate");
    mXform = m;
    return true;
  }

  bool readBody(int rec) {
    SatCursor c(mDoc, rec);
    int64_t lump = -1, wire = -1, xform = -1;
    if (!prefix(c) || !c.pointer(lump) || !c.pointer(wire) || !c.pointer(xform)) return cursorFailed(c);
    if (wire >= 0) return failAt(rec, "a wire body is not a region");
    mXform = AcGeMatrix3d();
    if (xform >= 0) {
      if (!expect(rec, xform, "transform", "transform")) return false;
      if (!readTransform(static_cast<int>(xform))) return false;
    }
    size_t guard = 0;
    while (lump >= 0) {
      if (++guard > mDoc.records.size()) return failAt(rec, "its lumps run in a circle");
      if (!expect(rec, lump, "lump", "lump")) return false;
      int l = static_cast<int>(lump);
      SatCursor lc(mDoc, l);
      int64_t next = -1, shell = -1;
      if (!prefix(lc) || !lc.pointer(next) || !lc.pointer(shell)) return cursorFailed(lc);
      if (!readShells(l, shell)) return false;
      lump = next;
    }
    return true;
  }

  bool readShells(int lumpRec, int64_t shell) {
    size_t guard = 0;
    while (shell >= 0) {
      if (++guard > mDoc.records.size()) return failAt(lumpRec, "its shells run in a circle");
      if (!expect(lumpRec, shell, "shell", "shell")) return false;
      int s = static_cast<int>(shell);
      SatCursor c(mDoc, s);
      int64_t next = -1, subshell = -1, face = -1, wire = -1;
      if (!prefix(c) || !c.pointer(next) || !c.pointer(subshell) || !c.pointer(face) || !c.pointer(wire))
        return cursorFailed(c);
      if (subshell >= 0) return failAt(s, "subshells are not read");
      if (wire >= 0) return failAt(s, "a wire is not a region");
      size_t fguard = 0;
      while (face >= 0) {
        if (++fguard > mDoc.records.size()) return failAt(s, "its faces run in a circle");
        if (!expect(s, face, "face", "face")) return false;
        int64_t nextFace = -1;
        if (!readFace(static_cast<int>(face), nextFace)) return false;
        face = nextFace;
      }
      shell = next;
    }
    return true;
  }

  bool readPlane(int rec, AcGePoint3d& root, AcGeVector3d& normal, AcGeVector3d& xAxis) {
    SatCursor c(mDoc, rec);
    if (!prefix(c) || !triple(c, root) || !triple(c, normal)) return cursorFailed(c);
    xAxis = AcGeVector3d();
    if (c.peek() && (c.peek()->kind == SatToken::kTriple || c.peek()->kind == SatToken::kNumber) && !triple(c, xAxis))
      return cursorFailed(c);
    if (normal.length() < 1e-12) return failAt(rec, "the normal is zero");
    normal = normal.normal();
    xAxis = xAxis - normal * xAxis.dotProduct(normal);
    if (xAxis.length() < 1e-9) xAxis = normal.perpVector();
    xAxis = xAxis.normal();
    // Into world coordinates: the in-plane axes follow the transform, the
    // normal is their cross product (so a mirrored body keeps its loops' sense
    // about it).
    AcGeVector3d yAxis = normal.crossProduct(xAxis);
    root = map(root);
    xAxis = mapVec(xAxis);
    yAxis = mapVec(yAxis);
    // A transform that scales the plane's axes to (nearly) nothing leaves no
    // normal to take: the sheet would be written with a zero one.
    const double lx = xAxis.length(), ly = yAxis.length();
    if (!(lx > 0.0 && ly > 0.0 && std::isfinite(lx) && std::isfinite(ly))) return failAt(rec, "the normal is zero");
    xAxis = xAxis / lx;
    normal = xAxis.crossProduct(yAxis / ly);
    if (!(normal.length() > 1e-9)) return failAt(rec, "the normal is zero");
    normal = normal.normal();
    return true;
  }

  bool readFace(int rec, int64_t& nextFace) {
    SatCursor c(mDoc, rec);
    int64_t loop = -1, shell = -1, subshell = -1, surface = -1;
    bool reversed = false;
    if (!prefix(c) || !c.pointer(nextFace) || !c.pointer(loop) || !c.pointer(shell) || !c.pointer(subshell) ||
        !c.pointer(surface) || !c.logical(reversed, "reversed", "forward"))
      return cursorFailed(c);
    if (surface < 0) return failAt(rec, "no surface");
    const std::string& st = mDoc.records[static_cast<size_t>(surface)].type;
    if (st != "plane-surface") return failAt(rec, "a face on a " + st + " is not planar");
    AcGePoint3d root;
    AcGeVector3d normal, xAxis;
    if (!readPlane(static_cast<int>(surface), root, normal, xAxis)) return false;
    if (reversed) normal = -normal;
    bool flip = false;
    if (!mHavePlane) {
      mSheet.origin = root;
      mSheet.normal = normal;
      mSheet.xAxis = reversed ? -xAxis : xAxis;
      mHavePlane = true;
    } else {
      double dot = normal.dotProduct(mSheet.normal);
      if (std::fabs(std::fabs(dot) - 1.0) > 1e-9 || std::fabs((root - mSheet.origin).dotProduct(mSheet.normal)) > tolAt(root))
        return failAt(rec, "the faces are not in one plane");
      flip = dot < 0.0;
    }
    SatSheetFace face;
    size_t guard = 0;
    while (loop >= 0) {
      if (++guard > mDoc.records.size()) return failAt(rec, "its loops run in a circle");
      if (!expect(rec, loop, "loop", "loop")) return false;
      SatCursor lc(mDoc, static_cast<int>(loop));
      int64_t next = -1, coedge = -1;
      if (!prefix(lc) || !lc.pointer(next) || !lc.pointer(coedge)) return cursorFailed(lc);
      SatSheetLoop l;
      if (!readLoop(static_cast<int>(loop), coedge, l)) return false;
      if (!l.edges.empty()) {
        if (flip) reverseLoop(l);
        face.loops.push_back(std::move(l));
      }
      loop = next;
    }
    mSheet.faces.push_back(std::move(face));
    return true;
  }

  bool readLoop(int loopRec, int64_t first, SatSheetLoop& loop) {
    if (!expect(loopRec, first, "coedge", "first coedge")) return false;
    int64_t co = first;
    size_t guard = 0;
    do {
      if (++guard > mDoc.records.size()) return failAt(loopRec, "its coedges do not come back to the first");
      int rec = static_cast<int>(co);
      SatCursor c(mDoc, rec);
      int64_t next = -1, prev = -1, partner = -1, edge = -1;
      bool reversed = false;
      if (!prefix(c) || !c.pointer(next) || !c.pointer(prev) || !c.pointer(partner) || !c.pointer(edge) ||
          !c.logical(reversed, "reversed", "forward"))
        return cursorFailed(c);
      if (!expect(rec, edge, "edge", "edge")) return false;
      SatSheetEdge e;
      bool degenerate = false;
      if (!readEdge(static_cast<int>(edge), e, degenerate)) return false;
      if (!degenerate) loop.edges.push_back(reversed ? reversedEdge(e) : e);
      if (next < 0) return failAt(rec, "the loop is open (no next coedge)");
      if (!expect(rec, next, "coedge", "next coedge")) return false;
      co = next;
    } while (co != first);
    // Each edge must end where the next begins. Where a line meets a curve the
    // line takes the curve's end exactly: a vertex may lie off its curve by up
    // to the modeler's resolution, and the loop is then closed to the last bit.
    size_t n = loop.edges.size();
    for (size_t i = 0; i < n; ++i) {
      SatSheetEdge& a = loop.edges[i];
      SatSheetEdge& b = loop.edges[(i + 1) % n];
      if (!same(a.endPoint(), b.startPoint())) return failAt(loopRec, "its edges do not join end to end");
      if (b.kind == SatSheetEdge::kLine && a.kind != SatSheetEdge::kLine && &a != &b)
        b.line.set(a.endPoint(), b.line.endPoint());
      else if (a.kind == SatSheetEdge::kLine && b.kind != SatSheetEdge::kLine && &a != &b)
        a.line.set(a.line.startPoint(), b.startPoint());
    }
    return true;
  }

  bool readVertex(int rec, AcGePoint3d& p) {
    SatCursor c(mDoc, rec);
    int64_t edge = -1, point = -1;
    if (!prefix(c) || !c.pointer(edge)) return cursorFailed(c);
    if (c.peek() && c.peek()->kind == SatToken::kNumber && !c.skip()) return cursorFailed(c);
    if (!c.pointer(point)) return cursorFailed(c);
    if (!expect(rec, point, "point", "point")) return false;
    SatCursor pc(mDoc, static_cast<int>(point));
    if (!prefix(pc) || !triple(pc, p)) return cursorFailed(pc);
    p = map(p);
    return true;
  }

  bool readEdge(int rec, SatSheetEdge& out, bool& degenerate) {
    SatCursor c(mDoc, rec);
    int64_t v0 = -1, v1 = -1, coedge = -1, curve = -1;
    double t = 0.0;
    bool reversed = false;
    if (!prefix(c) || !c.pointer(v0)) return cursorFailed(c);
    if (c.peek() && c.peek()->kind == SatToken::kNumber && !c.real(t)) return cursorFailed(c);
    if (!c.pointer(v1)) return cursorFailed(c);
    if (c.peek() && c.peek()->kind == SatToken::kNumber && !c.real(t)) return cursorFailed(c);
    if (!c.pointer(coedge) || !c.pointer(curve) || !c.logical(reversed, "reversed", "forward")) return cursorFailed(c);
    if (!expect(rec, v0, "vertex", "start vertex") || !expect(rec, v1, "vertex", "end vertex")) return false;
    AcGePoint3d p0, p1;
    if (!readVertex(static_cast<int>(v0), p0) || !readVertex(static_cast<int>(v1), p1)) return false;
    bool closed = v0 == v1 || same(p0, p1);
    if (curve < 0) return failAt(rec, "no curve");
    CurveData cd;
    if (!readCurve(static_cast<int>(curve), cd)) return false;
    degenerate = false;
    switch (cd.kind) {
      case CurveData::kStraight: {
        AcGeLine3d line(cd.root, cd.dir);
        if (line.distanceTo(p0) > tolAt(p0) || line.distanceTo(p1) > tolAt(p1))
          return failAt(rec, "a vertex is off its line");
        degenerate = same(p0, p1);
        out.kind = SatSheetEdge::kLine;
        out.line.set(p0, p1);
        return true;
      }
      case CurveData::kEllipse: {
        const EllipseData& d = cd.ellipse;
        AcGeVector3d n = reversed ? -d.normal : d.normal;
        AcGeEllipArc3d full(d.center, n, d.major, d.ratio);
        double a0 = full.paramOf(p0), a1 = full.paramOf(p1);
        if (!same(full.evalPoint(a0), p0) || !same(full.evalPoint(a1), p1))
          return failAt(rec, "a vertex is off its ellipse");
        out.kind = SatSheetEdge::kEllipse;
        out.ellipse = full;
        out.ellipse.set(d.center, n, d.major, d.ratio, a0, closed ? a0 + 2.0 * M_PI : a1);
        return true;
      }
      case CurveData::kNurbs: {
        AcGeNurbCurve3d cur = reversed ? reversedNurbs(cd.nurbs) : cd.nurbs;
        bool whole = closed ? same(cur.startPoint(), p0) && same(cur.endPoint(), p0)
                            : same(cur.startPoint(), p0) && same(cur.endPoint(), p1);
        out.kind = SatSheetEdge::kNurbs;
        if (whole) {
          out.nurbs = cur;
          return true;
        }
        if (closed) return failAt(rec, "a closed spline edge does not start at the curve's start");
        double t0 = cur.paramOf(p0), t1 = cur.paramOf(p1);
        if (!same(cur.evalPoint(t0), p0) || !same(cur.evalPoint(t1), p1))
          return failAt(rec, "a vertex is off its spline");
        if (!(t0 < t1)) return failAt(rec, "a spline edge runs against its curve's parameters");
        AcGeDoubleArray cuts;
        if (t0 > cur.startParam()) cuts.append(t0);
        if (t1 < cur.endParam()) cuts.append(t1);
        AcArray<AcGeNurbCurve3d> pieces = cur.splitAt(cuts);
        int pick = t0 > cur.startParam() ? 1 : 0;
        if (pick >= pieces.length()) return failAt(rec, "its spline piece is empty");
        out.nurbs = pieces[pick];
        return true;
      }
    }
    return true;
  }

  bool readCurve(int rec, CurveData& cd) {
    const std::string& type = mDoc.records[static_cast<size_t>(rec)].type;
    SatCursor c(mDoc, rec);
    if (!prefix(c)) return cursorFailed(c);
    if (type == "straight-curve") {
      cd.kind = CurveData::kStraight;
      if (!triple(c, cd.root) || !triple(c, cd.dir)) return cursorFailed(c);
      if (cd.dir.length() < 1e-12) return failAt(rec, "its direction is zero");
      cd.root = map(cd.root);
      cd.dir = mapVec(cd.dir).normal();
      return true;
    }
    if (type == "ellipse-curve") {
      cd.kind = CurveData::kEllipse;
      EllipseData& d = cd.ellipse;
      if (!triple(c, d.center) || !triple(c, d.normal) || !triple(c, d.major) || !c.real(d.ratio))
        return cursorFailed(c);
      if (d.normal.length() < 1e-12 || d.major.length() < 1e-12 || !(d.ratio > 0.0))
        return failAt(rec, "a degenerate ellipse");
      // Through the transform by its axes, which keeps the parameterisation.
      AcGeVector3d minor = d.normal.normal().crossProduct(d.major.normal()) * (d.major.length() * d.ratio);
      AcGeVector3d m = mapVec(d.major), mi = mapVec(minor);
      d.center = map(d.center);
      d.normal = m.crossProduct(mi).normal();
      d.ratio = mi.length() / m.length();
      d.major = m;
      return true;
    }
    if (type == "intcurve-curve") {
      cd.kind = CurveData::kNurbs;
      return readIntcurve(rec, c, cd.nurbs);
    }
    return failAt(rec, "curves of this kind are not read");
  }

  // intcurve: forward|reversed { exactcur [full] nubs|nurbs degree open|closed|periodic
  //   knots (value multiplicity)... control points [weights] fit-tolerance ... }
  bool readIntcurve(int rec, SatCursor& c, AcGeNurbCurve3d& out) {
    bool reversed = false;
    if (!c.logical(reversed, "reversed", "forward")) return cursorFailed(c);
    // The fields inside the braces, by index (the reader checked they balance).
    const SatRecord& r = mDoc.records[static_cast<size_t>(rec)];
    size_t pos = c.position();
    if (pos >= r.fields.size() || r.fields[pos].kind != SatToken::kOpen) return failAt(rec, "no curve data");
    size_t i = pos + 1;
    auto at = [&](size_t k) -> const SatToken* { return k < r.fields.size() ? &r.fields[k] : nullptr; };
    const SatToken* sub = at(i);
    if (!sub || sub->kind != SatToken::kWord) return failAt(rec, "the curve data has no kind");
    if (sub->text != "exactcur" && sub->text != "exact_int_cur")
      return failAt(rec, "intcurves of kind \"" + sub->text + "\" are not read");
    ++i;
    // A save level, a version or an enumeration may precede the spline's form.
    int skipped = 0;
    while (at(i) && !(at(i)->kind == SatToken::kWord &&
                      (at(i)->text == "nubs" || at(i)->text == "nurbs" || at(i)->text == "nullbs"))) {
      if (++skipped > 3 || at(i)->kind == SatToken::kOpen || at(i)->kind == SatToken::kClose)
        return failAt(rec, "the spline's form is missing");
      ++i;
    }
    if (!at(i)) return failAt(rec, "the spline's form is missing");
    if (at(i)->text == "nullbs") return failAt(rec, "the intcurve holds no spline");
    bool rational = at(i)->text == "nurbs";
    ++i;
    auto integer = [&](int64_t& n, const char* what) {
      const SatToken* tk = at(i);
      if (!tk || tk->kind != SatToken::kNumber || !tk->isInteger) return failAt(rec, std::string(what) + " is missing");
      n = tk->i;
      ++i;
      return true;
    };
    auto real = [&](double& x, const char* what) {
      const SatToken* tk = at(i);
      if (!tk || tk->kind != SatToken::kNumber) return failAt(rec, std::string(what) + " is missing");
      x = tk->v[0];
      ++i;
      return true;
    };
    int64_t degree = 0;
    if (!integer(degree, "the spline's degree")) return false;
    if (degree < 1 || degree > 25) return failAt(rec, "spline degree " + std::to_string(degree) + " is out of range");
    const SatToken* form = at(i);
    if (!form || !((form->kind == SatToken::kWord &&
                    (form->text == "open" || form->text == "closed" || form->text == "periodic")) ||
                   form->kind == SatToken::kEnum))
      return failAt(rec, "the spline's closure is missing");
    bool periodic = (form->kind == SatToken::kWord && form->text == "periodic") ||
                    (form->kind == SatToken::kEnum && form->i == 2);
    ++i;
    int64_t nk = 0;
    if (!integer(nk, "the knot count")) return false;
    size_t left = r.fields.size() - std::min(r.fields.size(), i);
    if (nk < 2 || static_cast<uint64_t>(nk) > left / 2)
      return failAt(rec, "knot count " + std::to_string(nk) + " does not fit the data that follows");
    AcGeDoubleArray knots;
    int64_t total = 0;
    double prev = 0.0;
    for (int64_t k = 0; k < nk; ++k) {
      double v = 0.0;
      int64_t m = 0;
      if (!real(v, "a knot") || !integer(m, "a knot multiplicity")) return false;
      if (m < 1 || m > degree + 1) return failAt(rec, "knot multiplicity " + std::to_string(m) + " is out of range");
      if (k > 0 && !(v > prev)) return failAt(rec, "the knots do not increase");
      prev = v;
      total += m;
      // The data leaves out the first and last knot of the full vector.
      int64_t copies = m + ((k == 0 || k == nk - 1) ? 1 : 0);
      for (int64_t j = 0; j < copies; ++j) knots.append(v);
    }
    int64_t n = total - degree + 1;
    left = r.fields.size() - std::min(r.fields.size(), i);
    if (n < degree + 1 || static_cast<uint64_t>(n) > left)
      return failAt(rec, std::to_string(n) + " control points do not fit the data that follows");
    AcGePoint3dArray pts;
    AcGeDoubleArray weights;
    for (int64_t k = 0; k < n; ++k) {
      AcGePoint3d p;
      const SatToken* tk = at(i);
      if (tk && tk->kind == SatToken::kTriple) {
        p = AcGePoint3d(tk->v[0], tk->v[1], tk->v[2]);
        ++i;
      } else {
        double x, y, z;
        if (!real(x, "a control point") || !real(y, "a control point") || !real(z, "a control point")) return false;
        p = AcGePoint3d(x, y, z);
      }
      pts.append(map(p));
      if (rational) {
        double w = 0.0;
        if (!real(w, "a weight")) return false;
        if (!(w > 0.0)) return failAt(rec, "a weight is not positive");
        weights.append(w);
      }
    }
    AcGeNurbCurve3d curve;
    if (!curve.set(static_cast<int>(degree), knots, pts, weights, periodic))
      return failAt(rec, "the spline's knots and control points do not agree");
    out = reversed ? reversedNurbs(curve) : curve;
    return true;
  }

  const SatDocument& mDoc;
  SatSheet& mSheet;
  std::string& mWhy;
  double mResAbs = AcGe::kModelerResAbsDefault;
  bool mId = false, mExtra = false;
  bool mHavePlane = false;
  AcGeMatrix3d mXform;
};

}  // namespace

bool satSheetFromDocument(const SatDocument& doc, SatSheet& sheet, std::string& why) {
  why.clear();
  SheetReader r(doc, sheet, why);
  if (r.run()) return true;
  sheet = SatSheet();
  return false;
}

bool satReadSheet(std::string_view data, SatSheet& sheet, std::string& why) {
  SatDocument doc;
  if (!satRead(data, doc, why)) return false;
  return satSheetFromDocument(doc, sheet, why);
}

// ---- writing ----------------------------------------------------------------------

namespace {

struct TargetInfo {
  int version;
  bool binary;
  int64_t flags;
};

TargetInfo targetInfo(SatTarget t) {
  switch (t) {
    case SatTarget::kText400: return {400, false, 0};
    case SatTarget::kText20800: return {20800, false, 0};
    case SatTarget::kText21200: return {21200, false, 26};
    case SatTarget::kText21500: return {21500, false, 24};
    case SatTarget::kBinary21800: return {21800, true, 12};
    case SatTarget::kBinary22300: return {22300, true, 4};
  }
  return {700, false, 0};
}

class SheetWriter {
 public:
  explicit SheetWriter(SatTarget target) : mInfo(targetInfo(target)) {
    mAsm = mInfo.version >= 20800;
    mVertexInt = mInfo.version >= 21200;
    mCoedgeInt = mInfo.version >= 21800;
  }

  SatDocument run(const SatSheet& sheet) {
    SatDocument& doc = mDoc;
    doc.binary = mInfo.binary;
    // R2013 files carry the older signature, later ones the newer.
    if (mInfo.binary) doc.signature = mInfo.version < 22000 ? "ACIS BinaryFile" : "ASM BinaryFile4";
    SatHeader& h = doc.header;
    h.version = mInfo.version;
    h.flags = mInfo.flags;
    h.numEntities = mAsm ? 2 : 1;
    h.product = "drafthost";
    std::string v = std::to_string(mInfo.version / 100) + "." + std::to_string(mInfo.version % 100 / 10) + ".0.0";
    h.modeler = mAsm ? "ASM " + v + " NT" : "ACIS 4.00 NT";
    h.unitsMm = 1.0;
    h.resAbs = 1e-6;
    h.resNor = 1e-10;
    doc.endMarker = mAsm ? "End-of-ASM-data" : "End-of-ACIS-data";

    if (mAsm) {
      SatRecord& a = add("asmheader");
      a.fields.push_back(SatToken::pointer(-1));
      a.fields.push_back(SatToken::integer(-1));
      a.fields.push_back(SatToken::string(v));
    }
    int body = reserve("body");
    int lump = sheet.faces.empty() ? -1 : reserve("lump");
    int shell = sheet.faces.empty() ? -1 : reserve("shell");
    {
      SatRecord& r = at(body);
      prefix(r);
      ptr(r, lump);
      ptr(r, -1);  // wire
      ptr(r, -1);  // transform
    }
    if (lump < 0) return finish();
    {
      SatRecord& r = at(lump);
      prefix(r);
      ptr(r, -1);  // next lump
      ptr(r, shell);
      ptr(r, body);
    }
    std::vector<int> faces;
    for (size_t i = 0; i < sheet.faces.size(); ++i) faces.push_back(reserve("face"));
    {
      SatRecord& r = at(shell);
      prefix(r);
      ptr(r, -1);  // next shell
      ptr(r, -1);  // subshell
      ptr(r, faces.empty() ? -1 : faces[0]);
      ptr(r, -1);  // wire
      ptr(r, lump);
    }
    for (size_t i = 0; i < sheet.faces.size(); ++i)
      face(sheet, sheet.faces[i], faces[i], i + 1 < faces.size() ? faces[i + 1] : -1, shell);
    return finish();
  }

 private:
  SatDocument finish() {
    mDoc.header.numRecords = mInfo.binary ? 0 : static_cast<int64_t>(mDoc.records.size());
    return std::move(mDoc);
  }

  SatRecord& add(const char* type) {
    mDoc.records.push_back(SatRecord());
    mDoc.records.back().type = type;
    return mDoc.records.back();
  }
  int reserve(const char* type) {
    add(type);
    return static_cast<int>(mDoc.records.size() - 1);
  }
  SatRecord& at(int i) { return mDoc.records[static_cast<size_t>(i)]; }

  void prefix(SatRecord& r) {
    r.fields.push_back(SatToken::pointer(-1));
    if (mAsm) {
      r.fields.push_back(SatToken::integer(-1));
      r.fields.push_back(SatToken::pointer(-1));
    }
  }
  static void ptr(SatRecord& r, int i) { r.fields.push_back(SatToken::pointer(i)); }
  static void real(SatRecord& r, double x) { r.fields.push_back(SatToken::real(x)); }
  static void pos(SatRecord& r, const AcGePoint3d& p) { r.fields.push_back(SatToken::position(p.x, p.y, p.z)); }
  static void vec(SatRecord& r, const AcGeVector3d& v) { r.fields.push_back(SatToken::vector(v.x, v.y, v.z)); }
  static void sense(SatRecord& r, bool reversed) {
    r.fields.push_back(SatToken::logical(reversed, "reversed", "forward"));
  }
  static void infinite(SatRecord& r) { r.fields.push_back(SatToken::logical(false, "F", "I")); }

  void face(const SatSheet& sheet, const SatSheetFace& f, int rec, int next, int shell) {
    std::vector<int> loops;
    for (size_t i = 0; i < f.loops.size(); ++i) loops.push_back(reserve("loop"));
    int plane = reserve("plane-surface");
    {
      SatRecord& r = at(rec);
      prefix(r);
      ptr(r, next);
      ptr(r, loops.empty() ? -1 : loops[0]);
      ptr(r, shell);
      ptr(r, -1);  // subshell
      ptr(r, plane);
      sense(r, false);
      r.fields.push_back(SatToken::logical(true, "double", "single"));
      r.fields.push_back(SatToken::logical(false, "in", "out"));
    }
    {
      SatRecord& r = at(plane);
      prefix(r);
      pos(r, sheet.origin);
      vec(r, sheet.normal);
      vec(r, sheet.xAxis);
      r.fields.push_back(SatToken::logical(false, "reverse_v", "forward_v"));
      for (int k = 0; k < 4; ++k) infinite(r);
    }
    for (size_t i = 0; i < f.loops.size(); ++i) loop(f.loops[i], loops[i], i + 1 < loops.size() ? loops[i + 1] : -1, rec);
  }

  void loop(const SatSheetLoop& l, int rec, int next, int face) {
    size_t n = l.edges.size();
    std::vector<int> coedges, edges, vertices;
    for (size_t i = 0; i < n; ++i) coedges.push_back(reserve("coedge"));
    {
      SatRecord& r = at(rec);
      prefix(r);
      ptr(r, next);
      ptr(r, n ? coedges[0] : -1);
      ptr(r, face);
    }
    for (size_t i = 0; i < n; ++i) edges.push_back(reserve("edge"));
    for (size_t i = 0; i < n; ++i) vertices.push_back(reserve("vertex"));
    for (size_t i = 0; i < n; ++i) {
      SatRecord& r = at(coedges[i]);
      prefix(r);
      ptr(r, coedges[(i + 1) % n]);
      ptr(r, coedges[(i + n - 1) % n]);
      ptr(r, -1);  // partner: a sheet's edges bound one face
      ptr(r, edges[i]);
      sense(r, false);
      ptr(r, rec);
      if (mCoedgeInt) r.fields.push_back(SatToken::integer(0));
      ptr(r, -1);  // no parameter-space curve
    }
    for (size_t i = 0; i < n; ++i) {
      const SatSheetEdge& e = l.edges[i];
      int v0 = vertices[i], v1 = vertices[(i + 1) % n];
      int point = reserve("point");
      {
        SatRecord& r = at(point);
        prefix(r);
        pos(r, e.startPoint());
      }
      {
        SatRecord& r = at(v0);
        prefix(r);
        ptr(r, edges[i]);
        // Which end of that edge the vertex is: its start, or both ends of a
        // closed edge.
        if (mVertexInt) r.fields.push_back(SatToken::integer(n == 1 ? 2 : 0));
        ptr(r, point);
      }
      double t0 = 0.0, t1 = 0.0;
      int curve = this->curve(e, t0, t1);
      SatRecord& r = at(edges[i]);
      prefix(r);
      ptr(r, v0);
      if (mAsm) real(r, t0);
      ptr(r, v1);
      if (mAsm) real(r, t1);
      ptr(r, coedges[i]);
      ptr(r, curve);
      sense(r, false);
      if (mAsm) r.fields.push_back(SatToken::string("unknown"));
    }
  }

  // The curve record of an edge, running as the edge runs; t0, t1 its
  // parameters at the edge's ends.
  int curve(const SatSheetEdge& e, double& t0, double& t1) {
    switch (e.kind) {
      case SatSheetEdge::kLine: {
        int rec = reserve("straight-curve");
        SatRecord& r = at(rec);
        prefix(r);
        AcGeVector3d d = e.line.endPoint() - e.line.startPoint();
        pos(r, e.line.startPoint());
        vec(r, d.normal());
        infinite(r);
        infinite(r);
        t0 = 0.0;
        t1 = d.length();
        return rec;
      }
      case SatSheetEdge::kEllipse: {
        int rec = reserve("ellipse-curve");
        SatRecord& r = at(rec);
        prefix(r);
        const AcGeEllipArc3d& a = e.ellipse;
        pos(r, a.center());
        vec(r, a.normal());
        vec(r, a.majorAxis());
        real(r, a.minorRadius() / a.majorRadius());
        infinite(r);
        infinite(r);
        t0 = a.startParam();
        t1 = a.endParam();
        return rec;
      }
      case SatSheetEdge::kNurbs: {
        int rec = reserve("intcurve-curve");
        SatRecord& r = at(rec);
        prefix(r);
        const AcGeNurbCurve3d& c = e.nurbs;
        sense(r, false);
        r.fields.push_back(SatToken::open());
        r.fields.push_back(SatToken::word("exactcur"));
        if (mAsm) r.fields.push_back(SatToken::word("full"));
        r.fields.push_back(SatToken::word(c.isRational() ? "nurbs" : "nubs"));
        r.fields.push_back(SatToken::integer(c.degree()));
        r.fields.push_back(SatToken::word(c.isClosed() ? "closed" : "open"));
        // Distinct knots with multiplicities, the full vector's first and last
        // knot left out.
        const AcGeDoubleArray& k = c.knots();
        std::vector<std::pair<double, int>> distinct;
        for (int i = 1; i + 1 < k.length(); ++i) {
          if (!distinct.empty() && k[i] == distinct.back().first) ++distinct.back().second;
          else distinct.push_back({k[i], 1});
        }
        r.fields.push_back(SatToken::integer(static_cast<int64_t>(distinct.size())));
        for (const auto& [v, m] : distinct) {
          real(r, v);
          r.fields.push_back(SatToken::integer(m));
        }
        for (int i = 0; i < c.numControlPoints(); ++i) {
          pos(r, c.controlPoints()[i]);
          if (c.isRational()) real(r, c.weightAt(i));
        }
        real(r, 0.0);  // fit tolerance: the spline is the curve
        r.fields.push_back(SatToken::word("null_surface"));
        r.fields.push_back(SatToken::word("null_surface"));
        r.fields.push_back(SatToken::word("nullbs"));
        r.fields.push_back(SatToken::word("nullbs"));
        r.fields.push_back(SatToken::close());
        infinite(r);
        infinite(r);
        t0 = c.startParam();
        t1 = c.endParam();
        return rec;
      }
    }
    return -1;
  }

  TargetInfo mInfo;
  // Fields later versions add: the entity id and one more pointer on every
  // record, edge parameters and convexity (20800); a vertex's end of its edge
  // (21200); an integer on coedges (21800).
  bool mAsm = false, mVertexInt = false, mCoedgeInt = false;
  SatDocument mDoc;
};

}  // namespace

SatDocument satDocumentFromSheet(const SatSheet& sheet, SatTarget target) {
  SheetWriter w(target);
  return w.run(sheet);
}
