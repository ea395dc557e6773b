/*
 * Converts hatch boundaries between forms (database entities, hatch loops, polygons, region loops)
 * and computes from them areas, extents, transformed copies and clipped pattern lines. Loops stay
 * in the hatch's plane coordinates; a plane-to-world matrix comes in when points are drawn or
 * bounded. For filling, loops become polygons, their nesting depths are counted, the hatch style
 * picks loops by depth, and pattern lines are clipped against the result by the even-odd rule.
 * Pattern rows come from a built-in table or from a process-wide session table, which has to be
 * fed by a drawing's hatch before a name outside the built-in table can be resolved.
 */
#include "host/db/ents/ents_area_geom.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <climits>
#include <cstring>
#include <map>
#include <string>

#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbspline.h"
#include "host/db/database.h"
#include "host/db/symtab.h"
#include "host/ed/sysvars.h"
#include "host/ge/bulge.h"
#include "host/ge/region_boolean.h"

namespace hatchkit {
namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr double kTwoPi = 2.0 * M_PI;
// Upper bound of chords for one curve piece, so a tiny deviation cannot blow up
// the drawing.
constexpr int kMaxChords = 4096;
// Most dash pieces drawn for one hatch; past it the pattern is cut short.
constexpr long kMaxDashPieces = 2000000;

// Positive when b lies counterclockwise of a. The point overload below gives twice the signed area
// of the triangle with the origin, which loopSignedArea halves and sums.
double cross(const AcGeVector2d& a, const AcGeVector2d& b) { return a.x * b.y - a.y * b.x; }
double cross(const AcGePoint2d& a, const AcGePoint2d& b) { return a.x * b.y - a.y * b.x; }

// Chooses how many chords replace an arc. A chord spanning angle s on radius r strays r(1 -
// cos(s/2)) from the arc, which is solved for s. With radius 1, deviation 0.01 and a full turn, s
// is about 0.283, giving 23 chords. A deviation of zero asks for the coarsest split, one chord per
// quarter turn, not the finest.
int chords(double radius, double sweep, double dev) {
  sweep = std::fabs(sweep);
  int minN = std::max(1, static_cast<int>(std::ceil(sweep / (M_PI / 2.0))));
  if (!(radius > 0.0) || !(dev > 0.0) || dev >= radius) return minN;
  double step = 2.0 * std::acos(1.0 - dev / radius);
  // When the deviation is tiny against the radius, 1 - dev / radius rounds to 1 and the step
  // becomes zero; dividing by it would be meaningless, so the cap is used.
  if (!(step > 0.0)) return kMaxChords;
  double n = std::ceil(sweep / step);
  // The count is limited to 1e9 while still a double, because converting a larger value to int is
  // undefined.
  return std::clamp(static_cast<int>(std::min(n, 1e9)), minN, kMaxChords);
}

// A quarter turn counterclockwise: (1, 0) gives (0, 1).
AcGeVector2d perp(const AcGeVector2d& v) { return {-v.y, v.x}; }

// P(t) = c + u cos t + v sin t over [t0, t1]: the trigonometric form shared by
// arcs and ellipses. Extremes of each coordinate are where its derivative
// vanishes, t = atan2(v_j, u_j) + k pi.
void addTrigExtents(const AcGePoint3d& c, const AcGeVector3d& u, const AcGeVector3d& v, double t0, double t1,
                    AcDbExtents& ext) {
  auto at = [&](double t) { return c + u * std::cos(t) + v * std::sin(t); };
  ext.addPoint(at(t0));
  ext.addPoint(at(t1));
  for (int j = 0; j < 3; ++j) {
    double base = std::atan2(v[j], u[j]);
    // atan2 gives a base within [-pi, pi], so these nine steps reach each extreme lying between -3
    // pi and 3 pi, enough for ranges that start below zero or run past a full turn.
    for (int k = -4; k <= 4; ++k) {
      double t = base + k * M_PI;
      // Strict comparisons suffice, since both ends were added before the loop.
      if (t > t0 && t < t1) ext.addPoint(at(t));
    }
  }
}

AcGePoint3d toW(const AcGeMatrix3d& m, const AcGePoint2d& p) { return AcGePoint3d(p).transformBy(m); }
AcGeVector3d toWv(const AcGeMatrix3d& m, const AcGeVector2d& v) {
  return AcGeVector3d(v.x, v.y, 0.0).transformBy(m);
}

struct PatDef {
  const char* name;
  std::vector<std::vector<double>> lines;  // rows as in patternTable()
};

// The predefined library, in inch units (a drawing measured in millimetres
// scales it by 25.4). Each pattern is a family of parallel lines per row: the
// line angle in degrees, a point the first line passes through, the offset from
// one line to the next (along the line, then across it), then the dashes
// (positive drawn, negative gaps, zero a dot).
const std::vector<PatDef>& patternTable() {
  // Built on the first call and kept for the life of the process, so pointers that builtinPattern
  // returns into it do not expire.
  static const std::vector<PatDef> table = {
      {"LINE", {{0, 0, 0, 0, .125}}},
      {"NET", {{0, 0, 0, 0, .125}, {90, 0, 0, 0, .125}}},
      {"NET3", {{0, 0, 0, 0, .125}, {60, 0, 0, 0, .125}, {120, 0, 0, 0, .125}}},
      {"DOTS", {{0, 0, 0, .03125, .0625, 0, -.0625}}},
      {"DASH", {{0, 0, 0, .125, .125, .125, -.125}}},
      {"SQUARE", {{0, 0, 0, 0, .125, .125, -.125}, {90, 0, 0, 0, .125, .125, -.125}}},
      {"ANGLE", {{0, 0, 0, 0, .275, .2, -.075}, {90, 0, 0, 0, .275, .2, -.075}}},
      {"BRICK", {{0, 0, 0, 0, .25}, {90, 0, 0, 0, .5, .25, -.25}, {90, .25, 0, 0, .5, -.25, .25}}},
      // Small plus signs on a square grid of a quarter inch.
      {"CROSS", {{0, 0, 0, 0, .25, .125, -.125}, {90, .0625, -.0625, 0, .25, .125, -.125}}},
      // A basket weave: quarter-inch cells alternately holding three
      // horizontal and three vertical strokes.
      {"EARTH",
       {{0, 0, .0625, .25, .25, .25, -.25},
        {0, 0, .125, .25, .25, .25, -.25},
        {0, 0, .1875, .25, .25, .25, -.25},
        {90, .0625, .25, .25, -.25, .25, -.25},
        {90, .125, .25, .25, -.25, .25, -.25},
        {90, .1875, .25, .25, -.25, .25, -.25}}},
      // Tufts of three blades (upright, leaning left and right) on a grid of
      // half an inch whose rows are shifted by a quarter.
      {"GRASS",
       {{90, 0, 0, .5, -.25, .1875, -.8125},
        {45, 0, 0, .530330086, .176776695, .125, -1.289213562},
        {135, 0, 0, -.530330086, .176776695, .125, -1.289213562}}},
      // Flat-topped hexagons of quarter-inch sides.
      {"HEX",
       {{0, 0, 0, .375, .216506351, .25, -.5},
        {60, -.125, -.216506351, .375, .216506351, .25, -.5},
        {120, .375, -.216506351, .375, .216506351, .25, -.5}}},
      {"HONEY",
       {{0, 0, 0, .1875, .108253175, .125, -.25},
        {120, 0, 0, .1875, .108253175, .125, -.25},
        {60, .125, 0, .1875, .108253175, .125, -.25}}},
      {"ANSI31", {{45, 0, 0, 0, .125}}},
      {"ANSI32", {{45, 0, 0, 0, .375}, {45, .176776695, 0, 0, .375}}},
      {"ANSI33", {{45, 0, 0, 0, .25}, {45, .176776695, 0, 0, .25, .125, -.0625}}},
      {"ANSI34", {{45, 0, 0, 0, .75}, {45, .176776695, 0, 0, .75}, {45, .353553391, 0, 0, .75},
                  {45, .530330086, 0, 0, .75}}},
      {"ANSI35", {{45, 0, 0, 0, .25}, {45, .176776695, 0, 0, .25, .3125, -.0625, 0, -.0625}}},
      {"ANSI36", {{45, 0, 0, .28125, .09375, .3125, -.0625, 0, -.0625}}},
      {"ANSI37", {{45, 0, 0, 0, .125}, {135, 0, 0, 0, .125}}},
      {"ANSI38", {{45, 0, 0, 0, .125}, {135, 0, 0, .25, .125, .3125, -.1875}}},
  };
  return table;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Patterns met in the drawings read this session, by upper-case name: rows as
// in patternTable(), at scale 1 and angle 0, in drawing units.
std::map<std::string, std::vector<std::vector<double>>>& sessionPatterns() {
  static std::map<std::string, std::vector<std::vector<double>>> known;
  return known;
}

// The comparison ignores case, and null means the name is not in the table.
const PatDef* builtinPattern(std::string_view name) {
  for (const PatDef& d : patternTable())
    if (upper(d.name) == upper(name)) return &d;
  return nullptr;
}

// The casts to unsigned char matter: std::toupper is undefined for the negative values a plain
// char can have in UTF-8 text.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Bounding box of the polygons in plane coordinates.
bool polysBox(const AcArray<AcGePoint2dArray>& polys, AcGePoint2d& lo, AcGePoint2d& hi) {
  // Without a single point the function returns false and leaves lo and hi as they were, so
  // callers must test the result before using the box.
  bool any = false;
  for (const auto& p : polys)
    for (const AcGePoint2d& q : p) {
      if (!any) {
        lo = hi = q;
        any = true;
      }
      lo.x = std::min(lo.x, q.x); lo.y = std::min(lo.y, q.y);
      hi.x = std::max(hi.x, q.x); hi.y = std::max(hi.y, q.y);
    }
  return any;
}

// Range of line indices k whose line base + k * offset crosses the box.
bool lineRange(const PatternLine& pl, const AcGePoint2d& lo, const AcGePoint2d& hi, long& k0, long& k1) {
  // Projects the four box corners on the normal of the lines and measures them in line spacings
  // from the base. With base (0, 0), angle 0, offset (0, 0.125) and a box from y = 0 to 1, the
  // corners give 0 and 8, so k runs from 0 to 8.
  AcGeVector2d dir(std::cos(pl.angle), std::sin(pl.angle));
  AcGeVector2d nrm = perp(dir);
  double h = pl.offset.dotProduct(nrm);
  double size = std::max(hi.x - lo.x, hi.y - lo.y);
  // An offset running along the lines never leaves the first line, so there is no range to give.
  // The negated comparison also rejects NaN.
  if (!(std::fabs(h) > 1e-12 * std::max(1.0, size))) return false;
  double vmin = 1e300, vmax = -1e300;
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the x side and bit 1 the y side, so i = 2 is the upper left corner.
    AcGePoint2d c(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y);
    // h may be negative, which reverses the order of the corners; that is why the minimum and
    // maximum are collected instead of taken from fixed corners.
    double v = (c - pl.base).dotProduct(nrm) / h;
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
  }
  // Refuses ranges so long that converting them to line numbers and looping over them would make
  // no sense.
  if (vmax - vmin > 1e12) return false;
  // Rounding outward may add a line just beyond the box, which yields no intervals when clipped;
  // rounding inward could lose a line at the border.
  k0 = static_cast<long>(std::floor(vmin));
  k1 = static_cast<long>(std::ceil(vmax));
  return true;
}

// Even-odd test with a ray towards +x. An edge counts when exactly one of its ends lies above p,
// so a vertex at the ray's height is not counted twice, and a horizontal edge is skipped before
// the division by b.y - a.y.
bool pointInPolygon(const AcGePoint2dArray& poly, const AcGePoint2d& p) {
  bool in = false;
  int n = poly.length();
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const AcGePoint2d& a = poly[i];
    const AcGePoint2d& b = poly[j];
    if ((a.y > p.y) != (b.y > p.y)) {
      double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) in = !in;
    }
  }
  return in;
}

// Arc edge angles in the running sense, measured from the x axis (the form
// the file stores).
void arcFileAngles(const AcGeCircArc2d& a, double& a0, double& a1) {
  // A clockwise arc measures its angles clockwise, so the direction of its reference vector
  // changes sign. A clockwise arc starting at angle 0 from a reference at +90 degrees yields -90,
  // which measured clockwise is again +90.
  double off = std::atan2(a.refVec().y, a.refVec().x);
  if (a.isClockWise()) off = -off;
  a0 = a.startAng() + off;
  a1 = a0 + a.includedAngle();
}

}  // namespace

// ---- edges --------------------------------------------------------------------

double ellipseParamOfAngle(double angle, double ratio) {
  // A flat ellipse has no usable conversion, and dividing by its ratio must be avoided, so the
  // angle is passed through.
  if (!(ratio > 0.0)) return angle;
  // The point at parameter t is (R cos t, ratio R sin t), so undoing the squash of y turns a polar
  // angle into a parameter. At ratio 0.5, 45 degrees becomes about 63.4.
  double base = std::atan2(std::sin(angle) / ratio, std::cos(angle));
  // atan2 answers within half a turn of zero; adding whole turns brings the result next to the
  // input, so 270 degrees stays 270 instead of becoming -90, and sweeps above half a turn survive.
  return base + kTwoPi * std::round((angle - base) / kTwoPi);
}

double ellipseAngleOfParam(double param, double ratio) {
  // The inverse of ellipseParamOfAngle: at ratio 0.5 about 63.4 degrees returns to 45, again in
  // the same turn as the input.
  double base = std::atan2(std::sin(param) * ratio, std::cos(param));
  return base + kTwoPi * std::round((param - base) / kTwoPi);
}

// Builds the curve at z = 0 with parameters that increase from start to end. The running sense is
// carried by the minor axis alone: a clockwise edge gets it negated, so callers need no separate
// case for direction.
AcGeEllipArc3d ellipseOf(const Edge& e) {
  AcGeVector3d major(e.majorAxis.x, e.majorAxis.y, 0.0);
  AcGeVector2d p = perp(e.majorAxis) * e.ratio;
  if (!e.ccw) p = -p;
  AcGeVector3d minor(p.x, p.y, 0.0);
  double t0 = ellipseParamOfAngle(e.startAng, e.ratio);
  double t1;
  // A full ellipse is recognised from its angles before conversion, because the converted ends
  // could differ from a whole turn by rounding and collapse to almost nothing.
  if (e.endAng - e.startAng >= kTwoPi - 1e-12) {
    t1 = t0 + kTwoPi;
  } else {
    // An end that does not follow the start gets whole turns added below: from 350 to 10 degrees
    // at ratio 1 the end becomes 370.
    t1 = ellipseParamOfAngle(e.endAng, e.ratio);
    while (t1 <= t0) t1 += kTwoPi;
  }
  AcGeEllipArc3d arc;
  arc.setAxes(AcGePoint3d(e.center.x, e.center.y, 0.0), major, minor, t0, t1);
  return arc;
}

// The inverse of ellipseOf for an ellipse already expressed in plane coordinates; z is dropped. A
// zero or NaN radius returns false before e is touched.
bool edgeFromEllipse(const AcGeEllipArc3d& a, Edge& e) {
  double R = a.majorRadius();
  if (!(R > 0.0)) return false;
  AcGeVector3d mj = a.majorAxis(), mn = a.minorAxis();
  e.type = AcDbHatch::kEllArc;
  e.center = a.center().convert2d();
  e.majorAxis = mj.convert2d();
  e.ratio = a.minorRadius() / R;
  // The z component of major x minor tells the sense: a minor axis to the left of the major one
  // means counterclockwise.
  e.ccw = mj.x * mn.y - mj.y * mn.x >= 0.0;
  e.startAng = ellipseAngleOfParam(a.startParam(), e.ratio);
  if (a.isClosed()) {
    e.endAng = e.startAng + kTwoPi;
  } else {
    e.endAng = ellipseAngleOfParam(a.endParam(), e.ratio);
    while (e.endAng <= e.startAng) e.endAng += kTwoPi;
  }
  return true;
}

// Control points take precedence, and fit points are used only when there are none. With neither,
// or fewer than two fit points, an empty curve comes back, so callers check isValid before
// evaluating it.
AcGeNurbCurve3d splineOf(const Edge& e) {
  AcGeNurbCurve3d c;
  if (!e.ctrlPts.isEmpty()) {
    AcGePoint3dArray pts;
    for (const AcGePoint2d& p : e.ctrlPts) pts.append(AcGePoint3d(p.x, p.y, 0.0));
    AcGeDoubleArray w = e.rational ? e.weights : AcGeDoubleArray();
    // Weights are useful only one per control point; a list of another length is dropped and the
    // curve is built without weights.
    if (w.length() != pts.length()) w.removeAll();
    c.set(e.degree, e.knots, pts, w, e.periodic);
  } else if (e.fitPts.length() >= 2) {
    AcGePoint3dArray pts;
    for (const AcGePoint2d& p : e.fitPts) pts.append(AcGePoint3d(p.x, p.y, 0.0));
    c.setFitData(pts, AcGeVector3d(e.startTangent.x, e.startTangent.y, 0.0),
                 AcGeVector3d(e.endTangent.x, e.endTangent.y, 0.0));
  }
  return c;
}

// Copies the curve's definition with z dropped. Fit points already in e stay, but splineOf ignores
// them once control points are present.
bool edgeFromSpline(const AcGeNurbCurve3d& s, Edge& e) {
  if (!s.isValid()) return false;
  e.type = AcDbHatch::kSpline;
  e.degree = s.degree();
  e.knots = s.knots();
  e.ctrlPts.removeAll();
  for (const AcGePoint3d& p : s.controlPoints()) e.ctrlPts.append(p.convert2d());
  e.weights = s.weights();
  e.rational = s.isRational();
  e.periodic = s.isPeriodic();
  return true;
}

// Any type other than line, arc or ellipse is treated as a spline, and a spline that cannot be
// built answers the origin.
AcGePoint2d edgeStart(const Edge& e) {
  switch (e.type) {
    case AcDbHatch::kLine: return e.line.startPoint();
    case AcDbHatch::kCirArc: return e.arc.startPoint();
    case AcDbHatch::kEllArc: return ellipseOf(e).startPoint().convert2d();
    default: {
      AcGeNurbCurve3d c = splineOf(e);
      return c.isValid() ? c.startPoint().convert2d() : AcGePoint2d();
    }
  }
}

AcGePoint2d edgeEnd(const Edge& e) {
  switch (e.type) {
    case AcDbHatch::kLine: return e.line.endPoint();
    case AcDbHatch::kCirArc: return e.arc.endPoint();
    case AcDbHatch::kEllArc: return ellipseOf(e).endPoint().convert2d();
    default: {
      AcGeNurbCurve3d c = splineOf(e);
      return c.isValid() ? c.endPoint().convert2d() : AcGePoint2d();
    }
  }
}

// Appends the edge's points, both ends included, to whatever out already holds; an invalid spline
// adds nothing.
void tessellateEdge(const Edge& e, double dev, AcGePoint2dArray& out) {
  switch (e.type) {
    case AcDbHatch::kLine:
      out.append(e.line.startPoint());
      out.append(e.line.endPoint());
      return;
    case AcDbHatch::kCirArc: {
      int n = chords(e.arc.radius(), e.arc.includedAngle(), dev);
      double a0 = e.arc.startAng(), da = e.arc.includedAngle() / n;
      // The last point is evaluated at the stored end angle rather than by adding up steps, so
      // rounding does not open a gap to the next edge.
      for (int i = 0; i <= n; ++i) out.append(e.arc.evalPoint(i == n ? e.arc.endAng() : a0 + i * da));
      return;
    }
    case AcDbHatch::kEllArc: {
      AcGeEllipArc3d a = ellipseOf(e);
      // The count is that of a circle with the major radius, so the tolerance is tightened for
      // flat ellipses: ratio 0.25 turns 0.01 into 0.0025. The floor of 1e-3 stops a nearly flat
      // one from demanding endless chords.
      int n = chords(a.majorRadius(), a.endParam() - a.startParam(), dev * std::max(1e-3, e.ratio));
      double t0 = a.startParam(), dt = (a.endParam() - t0) / n;
      for (int i = 0; i <= n; ++i) out.append(a.evalPoint(i == n ? a.endParam() : t0 + i * dt).convert2d());
      return;
    }
    default: {
      AcGeNurbCurve3d c = splineOf(e);
      if (!c.isValid()) return;
      AcGeDoubleArray br = c.spanBreaks();
      // Splines are sampled by degree and span count, not by dev: a cubic gets 12 steps per span.
      // With 1000 breaks that would exceed kMaxChords, so the steps drop to 4.
      int per = std::clamp(4 * c.degree(), 4, 64);
      if (br.length() * per > kMaxChords) per = std::max(1, kMaxChords / std::max(1, br.length()));
      // Each span contributes its start but not its end, which is the next span's start; the end
      // of the curve is appended once after the loops.
      for (int s = 0; s + 1 < br.length(); ++s)
        for (int i = 0; i < per; ++i) out.append(c.evalPoint(br[s] + (br[s + 1] - br[s]) * i / per).convert2d());
      out.append(c.endPoint().convert2d());
      return;
    }
  }
}

// Returns a closed polygon without repeating the first point at the end, so users wrap the index.
// A polyline loop is closed here whatever its closed flag says.
AcGePoint2dArray loopPolygon(const Loop& l, double dev) {
  AcGePoint2dArray out;
  auto push = [&](const AcGePoint2d& p) {
    // Neighbouring edges share an end point; dropping equal successors keeps zero-length sides out
    // of the polygon.
    if (out.isEmpty() || !out.last().isEqualTo(p)) out.append(p);
  };
  if (l.isPolyline()) {
    int n = l.vertices.length();
    for (int k = 0; k < n; ++k) {
      const AcGePoint2d& s = l.vertices[k];
      const AcGePoint2d& e = l.vertices[(k + 1) % n];
      double b = k < l.bulges.length() ? l.bulges[k] : 0.0;
      push(s);
      if (!AcGe::isStraightBulge(b)) {
        AcGeCircArc2d arc = AcGe::arcFromBulge(s, e, b);
        if (arc.isValid()) {
          int m = chords(arc.radius(), arc.includedAngle(), dev);
          // Only the points between the ends are added, as s is already in and the end comes in as
          // the next vertex. An arc that could not be built leaves the straight chord.
          for (int i = 1; i < m; ++i) push(arc.evalPoint(arc.startAng() + arc.includedAngle() * i / m));
        }
      }
    }
  } else {
    // The first edge sets the direction. A later one is turned round when its last point is nearer
    // to the polygon's current end than its first.
    for (const Edge& e : l.edges) {
      AcGePoint2dArray pts;
      tessellateEdge(e, dev, pts);
      if (pts.isEmpty()) continue;
      // Some writers give edges against the loop's running direction.
      if (!out.isEmpty() && out.last().distanceTo(pts.first()) > out.last().distanceTo(pts.last())) pts.reverse();
      for (const AcGePoint2d& p : pts) push(p);
    }
  }
  while (out.length() > 1 && out.first().isEqualTo(out.last())) out.removeLast();
  return out;
}

// Integrates the area along the boundary, positive for a counterclockwise loop. Lines, arcs and
// ellipses use closed formulas, so the result does not depend on a tessellation; splines are
// summed over sampled points.
double loopSignedArea(const Loop& l) {
  double area = 0.0;
  if (l.isPolyline()) {
    int n = l.vertices.length();
    for (int k = 0; k < n; ++k) {
      const AcGePoint2d& s = l.vertices[k];
      const AcGePoint2d& e = l.vertices[(k + 1) % n];
      area += 0.5 * cross(s, e);
      double b = k < l.bulges.length() ? l.bulges[k] : 0.0;
      if (!AcGe::isStraightBulge(b)) {
        // A bulge is the tangent of a quarter of the sweep. With bulge 1 and a chord of length 2,
        // phi is pi and r is 1, so the segment between chord and arc adds pi / 2, half a unit
        // circle. A negative bulge subtracts it.
        double phi = 4.0 * std::atan(std::fabs(b));
        double c = s.distanceTo(e);
        double r = c / (2.0 * std::sin(phi / 2.0));
        double seg = 0.5 * r * r * (phi - std::sin(phi));
        area += b > 0.0 ? seg : -seg;
      }
    }
    return area;
  }
  AcGePoint2d cur;
  bool have = false;
  for (const Edge& e : l.edges) {
    double a = 0.0;
    switch (e.type) {
      case AcDbHatch::kLine: a = 0.5 * cross(e.line.startPoint(), e.line.endPoint()); break;
      case AcDbHatch::kCirArc: {
        double phi = e.arc.includedAngle();
        double r = e.arc.radius();
        double seg = 0.5 * r * r * (phi - std::sin(phi));
        // The triangle under the chord plus the circular segment beyond it, whose sign follows the
        // arc's running sense.
        a = 0.5 * cross(e.arc.startPoint(), e.arc.endPoint()) + (e.arc.isClockWise() ? -seg : seg);
        break;
      }
      case AcDbHatch::kEllArc: {
        AcGeEllipArc3d el = ellipseOf(e);
        AcGeVector2d A = el.majorAxis().convert2d(), B = el.minorAxis().convert2d();
        AcGeVector2d C = el.center().convert2d().asVector();
        double t0 = el.startParam(), t1 = el.endParam();
        // Half the integral of P x P' for P = C + A cos t + B sin t, where the squared sine and
        // cosine terms join into A x B times the sweep. A full unit circle at the origin leaves
        // 0.5 * 1 * 2 pi = pi.
        a = 0.5 * (cross(C, A) * (std::cos(t1) - std::cos(t0)) + cross(C, B) * (std::sin(t1) - std::sin(t0)) +
                   cross(A, B) * (t1 - t0));
        break;
      }
      default: {
        AcGePoint2dArray pts;
        AcGeNurbCurve3d c = splineOf(e);
        double size = 1.0;
        for (const AcGePoint2d& p : e.ctrlPts) size = std::max({size, std::fabs(p.x), std::fabs(p.y)});
        (void)c;
        tessellateEdge(e, 1e-7 * size, pts);
        for (int i = 0; i + 1 < pts.length(); ++i) a += 0.5 * cross(pts[i], pts[i + 1]);
        break;
      }
    }
    AcGePoint2d s = edgeStart(e), t = edgeEnd(e);
    // The same turning rule as in loopPolygon: an edge whose end is nearer to the current point is
    // walked backwards, which negates its share and makes its start the new current point.
    bool reversed = have && cur.distanceTo(s) > cur.distanceTo(t);
    area += reversed ? -a : a;
    cur = reversed ? s : t;
    have = true;
  }
  return area;
}

// Counts for each polygon how many others contain the midpoint of its first side; three nested
// squares give 0, 1 and 2. One probe point is enough as long as the loops do not cross. A side's
// midpoint is used because loops often touch at a vertex. Polygons below two points keep depth 0.
std::vector<int> loopDepths(const AcArray<AcGePoint2dArray>& polys) {
  std::vector<int> depth(static_cast<size_t>(polys.length()), 0);
  for (int i = 0; i < polys.length(); ++i) {
    if (polys[i].length() < 2) continue;
    AcGePoint2d probe((polys[i][0].x + polys[i][1].x) / 2, (polys[i][0].y + polys[i][1].y) / 2);
    for (int j = 0; j < polys.length(); ++j)
      if (j != i && polys[j].length() >= 3 && pointInPolygon(polys[j], probe)) ++depth[static_cast<size_t>(i)];
  }
  return depth;
}

std::vector<bool> styledLoops(const AcDbHatch& h, const std::vector<int>& depth) {
  // Normal: every island alternates the fill. Outer: the outermost loops and
  // the islands right inside them. Ignore: the outermost loops alone.
  const int deepest = h.hatchStyle() == AcDbHatch::kNormal ? INT_MAX : h.hatchStyle() == AcDbHatch::kOuter ? 1 : 0;
  std::vector<bool> on(depth.size());
  // With depths 0, 1 and 2, Outer keeps the first two loops and Ignore only the first.
  for (size_t i = 0; i < depth.size(); ++i) on[i] = depth[i] <= deepest;
  return on;
}

AcArray<AcGePoint2dArray> styledPolygons(const AcDbHatch& h, double deviation) {
  AcArray<AcGePoint2dArray> all, out;
  for (int i = 0; i < h.numLoops(); ++i) all.append(loopPolygon(h.loop(i), deviation));
  // Depths are counted over all the loops before any is dropped; filtering first would change the
  // nesting that the style is applied to.
  std::vector<bool> on = styledLoops(h, loopDepths(all));
  for (int i = 0; i < all.length(); ++i)
    if (on[static_cast<size_t>(i)] && all[i].length() >= 3) out.append(all[i]);
  return out;
}

// Adds loops at even depth and subtracts those at odd depth. A 10 x 10 square holding a 4 x 4
// island with a 1 x 1 island inside gives 100 - 16 + 1 = 85 under Normal, 84 under Outer and 100
// under Ignore.
double filledArea(const AcDbHatch& h) {
  AcArray<AcGePoint2dArray> polys;
  // These coarse polygons serve the nesting test alone; the areas come from the loops themselves.
  for (int i = 0; i < h.numLoops(); ++i) polys.append(loopPolygon(h.loop(i), 0.0));
  const std::vector<int> depth = loopDepths(polys);
  const std::vector<bool> on = styledLoops(h, depth);
  double total = 0.0;
  for (int i = 0; i < polys.length(); ++i) {
    const size_t k = static_cast<size_t>(i);
    // Two points are accepted, unlike in styledPolygons: two shallow arcs can enclose an area
    // although their coarse polygon has only two points.
    if (polys[i].length() < 2 || !on[k]) continue;
    // Loops may run either way round, so the sign is discarded here and depth decides between
    // adding and subtracting.
    const double a = std::fabs(loopSignedArea(h.loop(i)));
    total += depth[k] % 2 == 0 ? a : -a;
  }
  return total;
}

void addLoopExtents(const Loop& l, const AcGeMatrix3d& W, AcDbExtents& ext) {
  if (l.isPolyline()) {
    int n = l.vertices.length();
    for (int k = 0; k < n; ++k) {
      ext.addPoint(toW(W, l.vertices[k]));
      double b = k < l.bulges.length() ? l.bulges[k] : 0.0;
      // The last vertex of an open polyline has no segment after it, so its bulge must not widen
      // the extents.
      if (AcGe::isStraightBulge(b) || (!l.closed && k + 1 == n)) continue;
      AcGeCircArc2d a = AcGe::arcFromBulge(l.vertices[k], l.vertices[(k + 1) % n], b);
      if (!a.isValid()) continue;
      // The side vector points where the arc arrives after a quarter turn in its own sense. With
      // it, the arc's increasing angles fit the cosine and sine form of addTrigExtents in either
      // direction, and the extremes are found in world axes even for a tilted plane.
      AcGeVector2d side = a.isClockWise() ? -perp(a.refVec()) : perp(a.refVec());
      addTrigExtents(toW(W, a.center()), toWv(W, a.refVec() * a.radius()), toWv(W, side * a.radius()),
                     a.startAng(), a.endAng(), ext);
    }
    return;
  }
  for (const Edge& e : l.edges) {
    switch (e.type) {
      case AcDbHatch::kLine:
        ext.addPoint(toW(W, e.line.startPoint()));
        ext.addPoint(toW(W, e.line.endPoint()));
        break;
      case AcDbHatch::kCirArc: {
        const AcGeCircArc2d& a = e.arc;
        AcGeVector2d side = a.isClockWise() ? -perp(a.refVec()) : perp(a.refVec());
        addTrigExtents(toW(W, a.center()), toWv(W, a.refVec() * a.radius()), toWv(W, side * a.radius()),
                       a.startAng(), a.endAng(), ext);
        break;
      }
      case AcDbHatch::kEllArc: {
        AcGeEllipArc3d a = ellipseOf(e);
        addTrigExtents(a.center().transformedBy(W), a.majorAxis().transformedBy(W), a.minorAxis().transformedBy(W),
                       a.startParam(), a.endParam(), ext);
        break;
      }
      default:
        // The control hull bounds the curve.
        for (const AcGePoint2d& p : e.ctrlPts) ext.addPoint(toW(W, p));
        // A spline given by fit points alone has no control hull, so these points stand for it.
        for (const AcGePoint2d& p : e.fitPts) ext.addPoint(toW(W, p));
        break;
    }
  }
}

// ---- patterns -------------------------------------------------------------------

bool patternLinesFor(const AcDbHatch& h, std::vector<PatternLine>& out) {
  // Turns stored rows into lines with the hatch's angle and scale applied. True with an empty list
  // means a solid fill, which has no lines; false means the name is unknown.
  out.clear();
  const double A = h.patternAngle();
  if (h.patternType() == AcDbHatch::kUserDefined) {
    double sp = h.patternSpace();
    for (int k = 0; k < (h.patternDouble() ? 2 : 1); ++k) {
      PatternLine pl;
      pl.angle = A + k * M_PI / 2.0;
      // The step is perpendicular to the line. At angle 0 and spacing 2 the first family moves by
      // (0, 2) and the doubled one by (-2, 0); both pass through the plane's origin without
      // dashes.
      pl.offset = AcGeVector2d(-std::sin(pl.angle), std::cos(pl.angle)) * sp;
      out.push_back(pl);
    }
    return true;
  }
  const std::string& name = h.patternNameUtf8();
  if (h.patternType() == AcDbHatch::kPreDefined && iequals(name, "SOLID")) return true;
  const std::vector<std::vector<double>>* rows = nullptr;
  double S = h.patternScale();
  const PatDef* builtin = h.patternType() == AcDbHatch::kPreDefined ? builtinPattern(name) : nullptr;
  if (builtin) {
    rows = &builtin->lines;
    // A hatch not yet in a drawing takes the units of the one being worked on.
    AcDbDatabase* db = h.database() ? h.database() : acdbHostApplicationServices()->workingDatabase();
    // Built-in rows are in inches: ANSI31 at scale 2 in a metric drawing gets a spacing of 0.125 *
    // 2 * 25.4 = 6.35. With no database at all they stay in inches.
    if (db && db->headerInt("$MEASUREMENT", 0) == 1) S *= 25.4;
  } else {
    auto it = sessionPatterns().find(upper(name));
    if (it == sessionPatterns().end()) return false;
    rows = &it->second;  // already in drawing units
  }
  for (const auto& v : *rows) {
    PatternLine pl;
    double la = v[0] * kDeg;
    pl.angle = la + A;
    AcGeVector2d base(v[1] * S, v[2] * S);
    // The base point is stored in the unrotated pattern's axes, so it turns by the hatch angle
    // alone, whereas the offset below is stored along and across its line and turns by the full
    // line angle.
    pl.base = AcGePoint2d(base.x * std::cos(A) - base.y * std::sin(A), base.x * std::sin(A) + base.y * std::cos(A));
    AcGeVector2d off(v[3] * S, v[4] * S);
    double c = std::cos(pl.angle), s = std::sin(pl.angle);
    pl.offset = AcGeVector2d(off.x * c - off.y * s, off.x * s + off.y * c);
    // The first five numbers of a row are angle, base and offset; what follows is the dash
    // sequence, possibly empty.
    for (size_t i = 5; i < v.size(); ++i) pl.dashes.append(v[i] * S);
    out.push_back(pl);
  }
  return true;
}

// Saves the pattern of a hatch whose name the built-in table lacks, so that patternLinesFor can
// later rebuild it for other hatches at any angle and scale.
void rememberPattern(const AcDbHatch& h) {
  if (h.isSolidFill() || h.isGradient() || h.patternType() == AcDbHatch::kUserDefined) return;
  const std::string& name = h.patternNameUtf8();
  const std::vector<PatternLine>& lines = h.patternLines();
  if (name.empty() || lines.empty() || builtinPattern(name)) return;
  if (sessionPatterns().count(upper(name))) return;  // the first definition met stays
  const double A = h.patternAngle(), S = h.patternScale();
  // The rows are divided by the scale below, so zero, negative and NaN are refused.
  if (!(S > 0.0)) return;
  // Undo the hatch's angle and scale: the rows then give back these very lines.
  std::vector<std::vector<double>> rows;
  for (const PatternLine& pl : lines) {
    // The inverse of the steps in patternLinesFor: the base turns back by the hatch angle, the
    // offset by the line's own angle. An offset of 6 across the line at scale 2 is stored as 3 and
    // comes back as 6.
    double ca = std::cos(-A), sa = std::sin(-A);
    AcGePoint2d b(pl.base.x * ca - pl.base.y * sa, pl.base.x * sa + pl.base.y * ca);
    double cl = std::cos(-pl.angle), sl = std::sin(-pl.angle);
    AcGeVector2d off(pl.offset.x * cl - pl.offset.y * sl, pl.offset.x * sl + pl.offset.y * cl);
    std::vector<double> row{(pl.angle - A) / kDeg, b.x / S, b.y / S, off.x / S, off.y / S};
    for (double d : pl.dashes) row.push_back(d / S);
    rows.push_back(std::move(row));
  }
  sessionPatterns().emplace(upper(name), std::move(rows));
}

bool isKnownPattern(const std::string& name) {
  // SOLID counts as known although it has no rows in either table.
  return iequals(name, "SOLID") || builtinPattern(name) || sessionPatterns().count(upper(name)) != 0;
}

long maxHatchLines() {
  // The host's documented range; unset or unreadable means its default.
  constexpr long kDefault = 10000, kLeast = 100, kMost = 10000000;
  const std::wstring v = vqed::envValue(L"MaxHatch");
  if (v.empty()) return kDefault;
  wchar_t* end = nullptr;
  // A number too large for long is returned as the type's limit, which the clamp then brings down
  // to kMost.
  long n = std::wcstol(v.c_str(), &end, 10);
  // The whole text has to be a number: "500x" gives the default of 10000, while "50" is valid and
  // is raised to 100.
  if (end == v.c_str() || *end != L'\0') return kDefault;
  return std::clamp(n, kLeast, kMost);
}

// Counts the lines of each family that cross the loops' bounding box, without clipping them to the
// shape. The count stops once it passes the limit, so the result is meant for comparison with the
// limit, not as a total. The hatch's pattern lines must already have been computed.
long countPatternLines(const AcDbHatch& h, long limit) {
  AcArray<AcGePoint2dArray> polys;
  for (int i = 0; i < h.numLoops(); ++i) polys.append(loopPolygon(h.loop(i), 0.0));
  AcGePoint2d lo, hi;
  if (!polysBox(polys, lo, hi)) return 0;
  long total = 0;
  for (const PatternLine& pl : h.patternLines()) {
    long k0 = 0, k1 = 0;
    // A family whose range cannot be worked out is reported as over the limit; drawPattern, in
    // contrast, skips it.
    if (!lineRange(pl, lo, hi, k0, k1)) return limit + 1;
    total += k1 - k0 + 1;
    if (total > limit) break;
  }
  return total;
}

// Returns the stretches of a line inside the polygons as distances from origin along dir, which
// must have unit length. For a square from 0 to 10 with an island from 4 to 6, a horizontal line
// through the middle is cut at 0, 4, 6 and 10 and gives 0 to 4 and 6 to 10.
std::vector<std::pair<double, double>> insideIntervals(const AcArray<AcGePoint2dArray>& polys,
                                                       const AcGePoint2d& origin, const AcGeVector2d& dir) {
  AcGeVector2d nrm = perp(dir);
  std::vector<double> s;
  for (const AcGePoint2dArray& poly : polys) {
    int n = poly.length();
    for (int i = 0; i < n; ++i) {
      const AcGePoint2d& p = poly[i];
      const AcGePoint2d& q = poly[(i + 1) % n];
      double sp = (p - origin).dotProduct(nrm), sq = (q - origin).dotProduct(nrm);
      // Half-open rule: a vertex on the line counts on the positive side, so a
      // line through a vertex crosses once or not at all.
      if ((sp > 0.0) == (sq > 0.0)) continue;
      // The ends lie on different sides by the test above, so sp - sq cannot be zero.
      double t = sp / (sp - sq);
      AcGePoint2d x = p + (q - p) * t;
      s.push_back((x - origin).dotProduct(dir));
    }
  }
  // Crossings of all polygons are sorted together, which makes islands open gaps by themselves. A
  // closed polygon is crossed an even number of times, so the pairs come out complete.
  std::sort(s.begin(), s.end());
  std::vector<std::pair<double, double>> out;
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    if (s[i + 1] > s[i]) out.emplace_back(s[i], s[i + 1]);
  return out;
}

// Draws each pattern line as world segments clipped to polys. The polygons are combined by the
// even-odd rule, so the caller has to leave out loops that the hatch style ignores.
void drawPattern(const AcDbHatch& h, const AcArray<AcGePoint2dArray>& polys, const AcGeMatrix3d& W,
                 AcGiWorldDraw* wd) {
  AcGePoint2d lo, hi;
  if (!polysBox(polys, lo, hi)) return;
  long pieces = 0, lines = 0;
  auto seg = [&](const AcGePoint2d& a, const AcGePoint2d& b) {
    AcGePoint3dArray pts;
    pts.append(toW(W, a));
    pts.append(toW(W, b));
    wd->polyline(pts, false);
    ++pieces;
  };
  for (const PatternLine& pl : h.patternLines()) {
    long k0 = 0, k1 = 0;
    if (!lineRange(pl, lo, hi, k0, k1)) continue;
    AcGeVector2d dir(std::cos(pl.angle), std::sin(pl.angle));
    double period = 0.0;
    // Gaps are stored as negative lengths, so the period sums absolute values. A sum of zero would
    // never advance the loop below and is drawn as a continuous line instead.
    for (double d : pl.dashes) period += std::fabs(d);
    for (long k = k0; k <= k1; ++k) {
      // Both budgets run across all families, and reaching one ends the whole drawing, not just
      // the current family.
      if (++lines > kMaxDrawnPatternLines || pieces > kMaxDashPieces) return;
      AcGePoint2d origin = pl.base + pl.offset * static_cast<double>(k);
      for (const auto& [s0, s1] : insideIntervals(polys, origin, dir)) {
        if (pl.dashes.isEmpty() || !(period > 0.0)) {
          seg(origin + dir * s0, origin + dir * s1);
          continue;
        }
        // The dash sequence starts at the line's origin and repeats every period.
        double pos = std::floor(s0 / period) * period;
        // Starting at a multiple of the period keeps dashes in phase on both sides of an island.
        // With dashes 0.125, -0.125 and a stretch from 0.3 to 0.9, pos starts at 0.25 and the
        // pieces are 0.3 to 0.375, 0.5 to 0.625 and 0.75 to 0.875. The piece limit is tested here
        // too, as one long stretch can hold millions of dashes.
        while (pos < s1 && pieces <= kMaxDashPieces) {
          for (double d : pl.dashes) {
            double len = std::fabs(d);
            if (d >= 0.0) {
              double a = std::max(pos, s0), b = std::min(pos + len, s1);
              if (len == 0.0) {
                // A dot has no length to clip, so it is drawn as a segment with equal ends if it
                // falls within the stretch.
                if (pos >= s0 && pos <= s1) seg(origin + dir * pos, origin + dir * pos);
              } else if (b > a) {
                seg(origin + dir * a, origin + dir * b);
              }
            }
            pos += len;
            if (pos >= s1) break;
          }
        }
      }
    }
  }
}

// ---- transformation -------------------------------------------------------------------

Acad::ErrorStatus transformHatch(AcDbHatch& h, const AcGeMatrix3d& m, AcGeVector3d& normal, double& elevation,
                                 std::vector<Loop>& loops, AcGePoint2dArray& seeds, std::vector<PatternLine>& lines,
                                 double& angle, double& scale) {
  AcGeMatrix3d P = h.planeToWorld();
  AcGeMatrix3d lin = m;
  lin.setTranslation(AcGeVector3d());
  AcGeVector3d X = AcGeVector3d(1, 0, 0).transformBy(P).transformBy(lin);
  AcGeVector3d Y = AcGeVector3d(0, 1, 0).transformBy(P).transformBy(lin);
  // The new normal comes from the images of the plane's two axes, because under a non-uniform
  // scale the image of the old normal need not be perpendicular to the plane. A zero product means
  // the matrix flattens the plane to a line or point.
  AcGeVector3d N = X.crossProduct(Y);
  if (N.isZeroLength()) return Acad::eInvalidInput;
  N.normalize();
  // Keep the normal the image of the old one, so a mirror shows in the loops.
  AcGeVector3d nImg = normal.transformedBy(lin);
  if (N.dotProduct(nImg) < 0.0) N = -N;
  AcGeMatrix3d Q = AcGeMatrix3d::planeToWorld(N);
  // Takes old plane coordinates through the world into the new plane; a, b, c, d, tx and ty are
  // its part within the plane.
  AcGeMatrix3d M2 = Q.inverse() * m * P;
  double a = M2(0, 0), b = M2(0, 1), c = M2(1, 0), d = M2(1, 1), tx = M2(0, 3), ty = M2(1, 3);
  double det = a * d - b * c;
  if (std::fabs(det) < 1e-300) return Acad::eInvalidInput;
  double l0 = std::hypot(a, c), l1 = std::hypot(b, d);
  // The map keeps shapes when the images of both axes are equally long and perpendicular. Scaling
  // by (2, 1) gives lengths 2 and 1 and fails.
  bool similar = std::fabs(l0 - l1) <= 1e-9 * std::max(l0, l1) && std::fabs(a * b + c * d) <= 1e-9 * l0 * l1;
  bool curved = false;
  for (const Loop& l : loops) {
    for (double bu : l.bulges)
      if (!AcGe::isStraightBulge(bu)) curved = true;
    for (const Edge& e : l.edges)
      if (e.type == AcDbHatch::kCirArc || e.type == AcDbHatch::kEllArc) curved = true;
  }
  // A circular arc would stop being one, and an ellipse edge's axes would not stay its axes. All
  // failing returns come before the first write, so the caller's loops, seeds and lines are
  // unchanged on failure.
  if (!similar && curved) return Acad::eNotApplicable;
  const bool mirrored = det < 0.0;
  // The determinant is the factor for areas, so its root is the factor for lengths: a uniform
  // scale of 3 gives 9 and then 3.
  const double s = std::sqrt(std::fabs(det));
  const double theta = std::atan2(c, a);
  auto mp = [&](const AcGePoint2d& p) { return AcGePoint2d(a * p.x + b * p.y + tx, c * p.x + d * p.y + ty); };
  auto mv = [&](const AcGeVector2d& v) { return AcGeVector2d(a * v.x + b * v.y, c * v.x + d * v.y); };

  for (Loop& l : loops) {
    for (AcGePoint2d& p : l.vertices) p = mp(p);
    // A mirror turns the running sense of the vertices over, so each bulge has to lie on the other
    // side of its chord.
    if (mirrored)
      for (double& bu : l.bulges) bu = -bu;
    for (Edge& e : l.edges) {
      switch (e.type) {
        case AcDbHatch::kLine: e.line.set(mp(e.line.startPoint()), mp(e.line.endPoint())); break;
        case AcDbHatch::kCirArc: {
          double a0 = 0.0, a1 = 0.0;
          arcFileAngles(e.arc, a0, a1);
          double incl = a1 - a0;
          bool cw = e.arc.isClockWise() != mirrored;
          // Angles count in the running sense, so a clockwise arc subtracts the rotation.
          // Mirroring x to -x gives theta = 180 degrees: a counterclockwise arc from 0 to 90
          // becomes clockwise from -180 to -90, which runs from (-1, 0) to (0, 1), the images of
          // its old ends.
          double na0 = a0 + (cw ? -theta : theta);
          e.arc.set(mp(e.arc.center()), e.arc.radius() * s, na0, na0 + incl, AcGeVector2d::kXAxis, cw);
          break;
        }
        case AcDbHatch::kEllArc:
          e.center = mp(e.center);
          // Ratio and angles are relative to the ellipse's own frame, so under a shape-keeping map
          // moving the major axis and, for a mirror, flipping the sense is enough.
          e.majorAxis = mv(e.majorAxis);
          if (mirrored) e.ccw = !e.ccw;
          break;
        default:
          // Knots and weights stay: moving the control points by an affine map moves the whole
          // curve. Tangents are directions and take no translation.
          for (AcGePoint2d& p : e.ctrlPts) p = mp(p);
          for (AcGePoint2d& p : e.fitPts) p = mp(p);
          e.startTangent = mv(e.startTangent);
          e.endTangent = mv(e.endTangent);
          break;
      }
    }
  }
  for (AcGePoint2d& p : seeds) p = mp(p);
  for (PatternLine& pl : lines) {
    AcGeVector2d dir = mv(AcGeVector2d(std::cos(pl.angle), std::sin(pl.angle)));
    // The stretch along this line's direction. Under a scale of (2, 1) the dashes of a horizontal
    // family double while those of a vertical one keep their length.
    double f = dir.length();
    pl.angle = std::atan2(dir.y, dir.x);
    pl.base = mp(pl.base);
    pl.offset = mv(pl.offset);
    for (double& dd : pl.dashes) dd *= f;
  }
  // A mirror sends direction x to theta - x: with x flipped, theta is 180 degrees and an angle of
  // 45 becomes 135. The lines below bring the result into one turn from zero.
  angle = mirrored ? theta - angle : angle + theta;
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0.0) angle += kTwoPi;
  scale *= s;
  normal = N;
  // The height of the old plane's origin along the new normal.
  elevation = M2(2, 3);
  return Acad::eOk;
}

// ---- loops from entities ----------------------------------------------------------------

namespace {
// One entity's contribution: either a whole loop (closed curve) or edges to chain.
Acad::ErrorStatus entityEdges(const AcDbEntity* ent, const AcGeMatrix3d& toPlane, std::vector<Edge>& edges,
                              Loop* whole) {
  // Moves a point into the hatch plane and drops its height, so an entity lying off the plane is
  // projected onto it.
  auto p2 = [&](const AcGePoint3d& p) { return p.transformedBy(toPlane).convert2d(); };
  if (const AcDbLine* ln = AcDbLine::cast(ent)) {
    Edge e;
    e.type = AcDbHatch::kLine;
    e.line.set(p2(ln->startPoint()), p2(ln->endPoint()));
    edges.push_back(e);
    return Acad::eOk;
  }
  if (const AcDbArc* ar = AcDbArc::cast(ent)) {
    AcGeCircArc3d g = ar->geometry();
    double mid = 0.5 * (g.startAng() + g.endAng());
    Edge e;
    e.type = AcDbHatch::kCirArc;
    // Rebuilding the arc from three projected points lets its sense come out right even when the
    // arc's own plane faces the other way.
    e.arc.set(p2(g.startPoint()), p2(g.evalPoint(mid)), p2(g.endPoint()));
    if (!e.arc.isValid()) return Acad::eInvalidInput;
    edges.push_back(e);
    return Acad::eOk;
  }
  if (const AcDbCircle* ci = AcDbCircle::cast(ent)) {
    Edge e;
    e.type = AcDbHatch::kCirArc;
    e.arc.set(p2(ci->center()), ci->radius(), 0.0, 0.0);
    (whole ? whole->edges : edges).push_back(e);
    return Acad::eOk;
  }
  // Axes are directions, so they need the matrix without its translation; the centre takes the
  // full one.
  AcGeMatrix3d lin = toPlane;
  lin.setTranslation(AcGeVector3d());
  if (const AcDbEllipse* el = AcDbEllipse::cast(ent)) {
    AcGeEllipArc3d g = el->geometry();
    AcGeEllipArc3d pg;
    pg.setAxes(g.center().transformedBy(toPlane), g.majorAxis().transformedBy(lin), g.minorAxis().transformedBy(lin),
               g.startParam(), g.endParam());
    Edge e;
    if (!edgeFromEllipse(pg, e)) return Acad::eInvalidInput;
    (whole && g.isClosed() ? whole->edges : edges).push_back(e);
    return Acad::eOk;
  }
  if (const AcDbSpline* sp = AcDbSpline::cast(ent)) {
    const AcGeNurbCurve3d& g = sp->geometry();
    AcGePoint3dArray pts;
    for (const AcGePoint3d& p : g.controlPoints()) pts.append(p.transformedBy(toPlane));
    AcGeNurbCurve3d pg(g.degree(), g.knots(), pts, g.weights(), g.isPeriodic());
    Edge e;
    if (!edgeFromSpline(pg, e)) return Acad::eInvalidInput;
    (whole && sp->isClosed() ? whole->edges : edges).push_back(e);
    return Acad::eOk;
  }
  // Lightweight and 2D polylines alike, through their segment chain.
  PolySegChain chain;
  if (const AcDbPolyline* pl = AcDbPolyline::cast(ent)) chain = pl->chain();
  else if (const AcDb2dPolyline* p2d = AcDb2dPolyline::cast(ent)) chain = p2d->chain();
  else return Acad::eInvalidInput;
  const int n = chain.numVerts();
  if (n < 2) return Acad::eInvalidInput;
  // The hatch plane's normal in world coordinates, needed to tell which way a polyline's arcs turn
  // as seen in the hatch plane.
  const AcGeVector3d planeNormal = AcGeVector3d(0, 0, 1).transformBy(toPlane.inverse()).normal();
  AcGePoint2dArray v;
  AcGeDoubleArray b;
  for (int i = 0; i < n; ++i) {
    v.append(p2(chain.vertex(i)));
    double bu = 0.0;
    if (i < chain.numSegs() && chain.isArc(i)) {
      // The bulge below is the tangent of a quarter of the sweep, so a half circle gives tan 45
      // degrees = 1.
      const AcGeCircArc3d arc = chain.arc(i);
      // Bulges turn the other way when the polyline's plane faces away.
      bu = std::tan((arc.endAng() - arc.startAng()) / 4.0);
      if (arc.normal().dotProduct(planeNormal) < 0.0) bu = -bu;
    }
    b.append(bu);
  }
  // A zero-length segment bounds nothing: of two equal vertices in a row the
  // later one stays, with the bulge onward.
  for (int i = v.length() - 2; i >= 0; --i) {
    if (!v[i].isEqualTo(v[i + 1])) continue;
    v.removeAt(i);
    b.removeAt(i);
  }
  bool closed = chain.isClosed() || v.first().isEqualTo(v.last());
  // A polyline that repeats its first vertex at the end loses the copy: a square given as five
  // vertices becomes four.
  if (closed && v.length() > 2 && v.first().isEqualTo(v.last())) {
    v.removeLast();
    b.removeLast();
  }
  if (whole && closed) {
    whole->type = AcDbHatch::kPolyline;
    whole->vertices = v;
    whole->bulges = b;
    whole->closed = true;
    return Acad::eOk;
  }
  int segs = chain.isClosed() ? v.length() : v.length() - 1;
  for (int i = 0; i < segs; ++i) {
    Edge e;
    const AcGePoint2d& s0 = v[i];
    const AcGePoint2d& s1 = v[(i + 1) % v.length()];
    if (AcGe::isStraightBulge(b[i])) {
      e.type = AcDbHatch::kLine;
      e.line.set(s0, s1);
    } else {
      e.type = AcDbHatch::kCirArc;
      e.arc = AcGe::arcFromBulge(s0, s1, b[i]);
    }
    edges.push_back(e);
  }
  return Acad::eOk;
}
}  // namespace

// Builds one closed loop from the given entities. A single closed entity becomes the loop by
// itself; otherwise the edges of all entities are gathered and chained. On failure out is left as
// an empty loop.
Acad::ErrorStatus loopFromEntities(const AcDbHatch& h, const AcDbObjectIdArray& ids, Loop& out) {
  out = Loop();
  AcGeMatrix3d toPlane = h.planeToWorld().inverse();
  std::vector<Edge> edges;
  for (const AcDbObjectId& id : ids) {
    AcDbObjectPointer<AcDbEntity> ent(id, AcDb::kForRead);
    if (!ent) return ent.openStatus();
    Loop whole;
    Acad::ErrorStatus es = entityEdges(ent.object(), toPlane, edges, ids.length() == 1 ? &whole : nullptr);
    if (es != Acad::eOk) return es;
    if (ids.length() == 1 && (whole.isPolyline() ? whole.vertices.length() >= 2 : !whole.edges.empty())) {
      out = whole;
      // Added to the type, not assigned, so the polyline flag set by entityEdges remains and the
      // vertices are read as such.
      out.type |= AcDbHatch::kExternal;
      return Acad::eOk;
    }
  }
  if (edges.empty()) return Acad::eInvalidInput;
  // Chain the pieces end to end, reversing those that run backwards.
  double size = 0.0;
  for (const Edge& e : edges) {
    size = std::max({size, std::fabs(edgeStart(e).x), std::fabs(edgeStart(e).y), std::fabs(edgeEnd(e).x),
                     std::fabs(edgeEnd(e).y)});
  }
  // Rounding grows with the size of coordinates, so the tolerance does too: at coordinates around
  // 1000000 it is at least 0.001.
  const double tol = std::max(AcGeContext::gTol.equalPoint(), 1e-9 * std::max(1.0, size));
  std::vector<Edge> chain;
  std::vector<bool> used(edges.size(), false);
  // The first edge keeps its direction and sets the loop's. Each round then takes the first unused
  // edge touching the open end, without going back on an earlier choice where several edges meet.
  chain.push_back(edges[0]);
  used[0] = true;
  for (size_t n = 1; n < edges.size(); ++n) {
    AcGePoint2d end = edgeEnd(chain.back());
    bool found = false;
    for (size_t i = 0; i < edges.size() && !found; ++i) {
      if (used[i]) continue;
      if (edgeStart(edges[i]).distanceTo(end) <= tol) {
        chain.push_back(edges[i]);
      } else if (edgeEnd(edges[i]).distanceTo(end) <= tol) {
        // A copy is reversed, so the collected edge stays as it was if the reversal cannot be
        // completed.
        Edge r = edges[i];
        switch (r.type) {
          case AcDbHatch::kLine: r.line.set(r.line.endPoint(), r.line.startPoint()); break;
          case AcDbHatch::kCirArc:
            // Passing the mid point as well keeps the arc on the same side of its chord; the ends
            // alone would leave that open.
            r.arc.set(r.arc.endPoint(), r.arc.evalPoint(0.5 * (r.arc.startAng() + r.arc.endAng())), r.arc.startPoint());
            break;
          case AcDbHatch::kEllArc: {
            // Running the other way flips the frame: an angle a becomes -a.
            double a0 = r.startAng;
            // A counterclockwise edge from 0 to 90 degrees becomes a clockwise one from -90 to 0,
            // covering the same points.
            r.startAng = -r.endAng;
            r.endAng = -a0;
            r.ccw = !r.ccw;
            break;
          }
          default: {
            AcGeNurbCurve3d c = splineOf(r);
            AcGePoint3dArray pts(c.controlPoints());
            pts.reverse();
            AcGeDoubleArray w(c.weights());
            w.reverse();
            AcGeDoubleArray k;
            double lo = c.knots().first(), hi = c.knots().last();
            // The knot vector is mirrored within its own range, so spans of unequal length follow
            // their control points: 0 0 0 1 3 3 3 becomes 0 0 0 2 3 3 3.
            for (int j = c.numKnots() - 1; j >= 0; --j) k.append(lo + hi - c.knots()[j]);
            if (!edgeFromSpline(AcGeNurbCurve3d(c.degree(), k, pts, w, c.isPeriodic()), r)) continue;
            break;
          }
        }
        chain.push_back(r);
      } else {
        continue;
      }
      used[i] = true;
      found = true;
    }
    if (!found) return Acad::eInvalidInput;
  }
  // The chain has to return to its beginning, so a lone open arc or a line by itself is refused
  // here.
  if (edgeEnd(chain.back()).distanceTo(edgeStart(chain.front())) > tol) return Acad::eInvalidInput;
  out.type = AcDbHatch::kExternal;
  out.edges = std::move(chain);
  return Acad::eOk;
}

// ---- regions -------------------------------------------------------------------------

namespace {

AcGeRegionEdge regionEdgeOf(const Edge& e) {
  switch (e.type) {
    case AcDbHatch::kLine: return AcGeRegionEdge::makeLine(e.line.startPoint(), e.line.endPoint());
    case AcDbHatch::kCirArc: return AcGeRegionEdge::makeArc(e.arc);
    case AcDbHatch::kEllArc: return AcGeRegionEdge::makeEllipse(ellipseOf(e));
    default: return AcGeRegionEdge::makeNurbs(splineOf(e));
  }
}

// The way back from regionEdgeOf. False means that an ellipse or spline had no usable geometry.
bool hatchEdgeOf(const AcGeRegionEdge& r, Edge& e) {
  switch (r.kind) {
    case AcGeRegionEdge::kLine:
      e.type = AcDbHatch::kLine;
      e.line = r.line;
      return true;
    case AcGeRegionEdge::kArc:
      e.type = AcDbHatch::kCirArc;
      e.arc = r.arc;
      return true;
    case AcGeRegionEdge::kEllipse: return edgeFromEllipse(r.ellipse, e);
    case AcGeRegionEdge::kNurbs: return edgeFromSpline(r.nurbs, e);
  }
  return false;
}

}  // namespace

// Converts a hatch loop to a region loop whose edges run head to tail with the gaps closed. False
// is returned for a loop with no edges, a bulge that gives no arc or a gap too wide to be
// rounding; out is then untouched.
bool regionLoopOf(const Loop& l, AcGeRegionLoop& out) {
  std::vector<AcGeRegionEdge> edges;
  if (l.isPolyline()) {
    const int n = l.vertices.length();
    // An open polyline gets no closing segment, so unless its ends nearly meet it fails the gap
    // test below.
    for (int k = 0; k < (l.closed ? n : n - 1); ++k) {
      const AcGePoint2d& s = l.vertices[k];
      const AcGePoint2d& e = l.vertices[(k + 1) % n];
      const double b = k < l.bulges.length() ? l.bulges[k] : 0.0;
      if (s.isEqualTo(e)) continue;
      if (AcGe::isStraightBulge(b)) {
        edges.push_back(AcGeRegionEdge::makeLine(s, e));
      } else {
        const AcGeCircArc2d arc = AcGe::arcFromBulge(s, e, b);
        if (!arc.isValid()) return false;
        edges.push_back(AcGeRegionEdge::makeArc(arc));
      }
    }
  } else {
    for (const Edge& e : l.edges) edges.push_back(regionEdgeOf(e));
  }
  if (edges.empty()) return false;
  // Some writers give edges against the loop's running direction.
  auto gap = [](const AcGePoint2d& p, const AcGeRegionEdge& e) {
    return std::min(p.distanceTo(e.startPoint()), p.distanceTo(e.endPoint()));
  };
  // The first edge has no predecessor, so it is turned by looking ahead: its end, not its start,
  // should be the one near the second edge. Each later edge is then judged against the one before
  // it.
  if (edges.size() > 1 && gap(edges[0].startPoint(), edges[1]) < gap(edges[0].endPoint(), edges[1]))
    edges[0] = edges[0].reversed();
  for (size_t i = 1; i < edges.size(); ++i) {
    const AcGePoint2d p = edges[i - 1].endPoint();
    if (p.distanceTo(edges[i].endPoint()) < p.distanceTo(edges[i].startPoint())) edges[i] = edges[i].reversed();
  }
  // Close the gaps that rounding in a file opened: a line moves its end, two
  // curves get a short line between them.
  AcGeBox2d box;
  for (const AcGeRegionEdge& e : edges) box.add(e.box());
  const double size = std::max({box.xmax - box.xmin, box.ymax - box.ymin, std::fabs(box.xmin), std::fabs(box.xmax),
                                std::fabs(box.ymin), std::fabs(box.ymax)});
  const double widest = AcGe::kLoopGapRelTol * size;
  std::vector<AcGeRegionEdge> closed;
  for (size_t i = 0; i < edges.size(); ++i) {
    AcGeRegionEdge& a = edges[i];
    AcGeRegionEdge& b = edges[(i + 1) % edges.size()];
    const AcGePoint2d from = a.endPoint(), to = b.startPoint();
    const double d = from.distanceTo(to);
    // The edge is stored before its gap is treated, so changes to it must go through
    // closed.back(), while a change to b is picked up when its own turn comes.
    closed.push_back(a);
    if (d <= AcGeContext::gTol.equalPoint()) continue;
    if (d > widest) return false;
    // At the last edge b is the first edge again, which has already been stored, so moving its
    // start would have no effect. The end of a is moved instead, or a connecting line is added.
    if (b.kind == AcGeRegionEdge::kLine && i + 1 < edges.size()) {
      b = AcGeRegionEdge::makeLine(from, b.line.endPoint());
    } else if (a.kind == AcGeRegionEdge::kLine) {
      closed.back() = AcGeRegionEdge::makeLine(a.line.startPoint(), to);
    } else {
      closed.push_back(AcGeRegionEdge::makeLine(from, to));
    }
  }
  out.edges = std::move(closed);
  return true;
}

bool boundaryCrosses(const std::vector<AcGeRegionLoop>& loops) {
  for (const AcGeRegionLoop& l : loops)
    if (AcGe::loopSelfIntersects(l)) return true;
  return AcGe::loopsMeet(loops);
}

Acad::ErrorStatus loopsFromRegion(const AcDbHatch& h, const AcDbRegion& r, std::vector<Loop>& out) {
  out.clear();
  AcGeVector3d n;
  // The order matters: the model is looked at only after hasModel has confirmed there is one.
  if (!r.hasModel() || r.model().isEmpty() || r.getNormal(n) != Acad::eOk || !n.isParallelTo(h.normal()))
    return Acad::eInvalidInput;
  // Region plane to world, then world to hatch plane, so the resulting edges are in the hatch's
  // own coordinates.
  const AcGeMatrix3d toHatch = h.planeToWorld().inverse() * r.planeToWorld();
  auto add = [&](const AcGeRegionLoop& rl, int32_t type) {
    Loop l;
    l.type = type;
    for (const AcGeRegionEdge& re : rl.edges) {
      Edge e;
      if (!hatchEdgeOf(re.transformedBy(toHatch), e)) return false;
      l.edges.push_back(std::move(e));
    }
    if (!l.edges.empty()) out.push_back(std::move(l));
    return true;
  };
  for (const AcGeRegionFace& f : r.model().faces) {
    // Outer boundaries are marked external and holes keep the default type. One edge that cannot
    // be converted fails the whole call, and out may then hold loops from earlier faces, so use it
    // only on eOk.
    if (!add(f.outer, AcDbHatch::kExternal)) return Acad::eInvalidInput;
    for (const AcGeRegionLoop& hole : f.holes)
      if (!add(hole, AcDbHatch::kDefault)) return Acad::eInvalidInput;
  }
  return out.empty() ? Acad::eInvalidInput : Acad::eOk;
}

void ensureRegApp(AcDbDatabase* db, const char* name) {
  // A name already registered, or no database, needs no work, and the table is then not opened for
  // writing.
  if (!db || !db->recordId(db->regAppTableId(), name).isNull()) return;
  AcDbObjectPointer<AcDbRegAppTable> table(db->regAppTableId(), AcDb::kForWrite);
  if (!table) return;
  auto* rec = new AcDbRegAppTableRecord();
  rec->setName(fromUtf8(name).c_str());
  AcDbObjectId id;
  // Until the table accepts the record it belongs to this function and must be deleted; afterwards
  // the database owns it and it is only closed.
  if (table->add(id, rec) != Acad::eOk) {
    delete rec;
    return;
  }
  rec->close();
}

}  // namespace hatchkit
