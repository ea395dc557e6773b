/*
 * Holds a spline as degree, knots, control points and weights, with optional fit points, and
 * answers queries through a kernel curve made from them. setNurbsData and setControlPointAt take
 * the control data as the truth and drop the fit points, while setFitData derives the control data
 * by interpolation. A change to the control data must end in rebuild() or interpolate(), or
 * queries would go on using the old curve. Reading collects raw lists in dxfInField, and dxfInEnd
 * checks them before it builds a curve.
 */
#include "host/db/curves/dbspline.h"

#include <algorithm>

#include "host/db/curves/curveutil.h"

ACRX_DEFINE_MEMBERS(AcDbSpline, AcDbCurve, "SPLINE")

using namespace curvekit;

// Zero tangents stand for tangents not given.
AcDbSpline::AcDbSpline(const AcGePoint3dArray& fitPoints, int order, double fitTolerance)
    : AcDbSpline(fitPoints, AcGeVector3d(), AcGeVector3d(), order, fitTolerance) {}

AcDbSpline::AcDbSpline(const AcGePoint3dArray& fitPoints, const AcGeVector3d& startTangent,
                       const AcGeVector3d& endTangent, int order, double fitTolerance) {
  // The order is the degree plus one: order 4 asks for a cubic.
  setFitData(fitPoints, order - 1, fitTolerance, startTangent, endTangent);
}

AcDbSpline::AcDbSpline(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& controlPoints,
                       const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double controlPtTol,
                       double knotTol) {
  setNurbsData(degree, rational, closed, periodic, controlPoints, knots, weights, controlPtTol, knotTol);
}

AcGeVector3d AcDbSpline::normal() const { return cleanNormal(mNormal); }

bool AcDbSpline::isClosed() const {
  // The closed bit decides without building the curve. Without it, a valid curve whose ends meet
  // still counts as closed.
  if (mFlags & 1) return true;
  return curve().isValid() && curve().isClosed();
}

Acad::ErrorStatus AcDbSpline::getControlPointAt(int i, AcGePoint3d& p) const {
  if (i < 0 || i >= mCtrl.length()) return Acad::eInvalidIndex;
  p = mCtrl[i];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::setControlPointAt(int i, const AcGePoint3d& p) {
  if (i < 0 || i >= mCtrl.length()) return Acad::eInvalidIndex;
  mCtrl[i] = p;
  // Moving a control point ends the fit data's say over the curve.
  mFit.removeAll();
  rebuild();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getFitPointAt(int i, AcGePoint3d& p) const {
  if (i < 0 || i >= mFit.length()) return Acad::eInvalidIndex;
  p = mFit[i];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getNurbsData(int& degree, bool& rational, bool& closed, bool& periodic,
                                           AcGePoint3dArray& controlPoints, AcGeDoubleArray& knots,
                                           AcGeDoubleArray& weights, double& controlPtTol, double& knotTol) const {
  degree = mDegree;
  rational = isRational();
  // Taken from isClosed(), so a curve whose ends merely meet is reported as closed although its
  // flag is not set.
  closed = isClosed();
  periodic = isPeriodic();
  controlPoints = mCtrl;
  knots = mKnots;
  weights = mWeights;
  controlPtTol = mCtrlTol;
  knotTol = mKnotTol;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::setNurbsData(int degree, bool rational, bool closed, bool periodic,
                                           const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& knots,
                                           const AcGeDoubleArray& weights, double controlPtTol, double knotTol) {
  // Weights passed along with rational false are ignored.
  AcGeDoubleArray w = rational ? weights : AcGeDoubleArray();
  AcGeNurbCurve3d probe;
  // The data is tried on a separate curve first, so refused input leaves the spline as it was.
  if (degree < 1 || !probe.set(degree, knots, controlPoints, w, periodic)) return Acad::eInvalidInput;
  mDegree = degree;
  mCtrl = controlPoints;
  mKnots = knots;
  mWeights = w;
  // A tolerance of zero or less falls back to 1e-10.
  mCtrlTol = controlPtTol > 0.0 ? controlPtTol : 1e-10;
  mKnotTol = knotTol > 0.0 ? knotTol : 1e-10;
  mFit.removeAll();
  mHasStartTan = mHasEndTan = false;
  // Replaces bits 1, 2 and 4 and keeps the others: closed and periodic without weights sets 3. The
  // planar bit 8 is settled by updatePlanar below.
  mFlags = (mFlags & ~(1 | 2 | 4)) | (closed ? 1 : 0) | (periodic ? 2 : 0) | (rational ? 4 : 0);
  rebuild();
  updatePlanar();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getFitData(AcGePoint3dArray& fitPoints, int& degree, double& fitTolerance,
                                         bool& tangentsExist, AcGeVector3d& startTangent,
                                         AcGeVector3d& endTangent) const {
  // Once the fit points are dropped there is no fit data to give, and the outputs stay untouched.
  if (mFit.isEmpty()) return Acad::eNotApplicable;
  fitPoints = mFit;
  degree = mDegree;
  fitTolerance = mFitTol;
  tangentsExist = mHasStartTan || mHasEndTan;
  startTangent = mStartTan;
  endTangent = mEndTan;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::setFitData(const AcGePoint3dArray& fitPoints, int degree, double fitTolerance,
                                         const AcGeVector3d& startTangent, const AcGeVector3d& endTangent) {
  if (fitPoints.length() < 2 || degree < 1) return Acad::eInvalidInput;
  AcGePoint3dArray savedFit = mFit;
  // The new points and tangents must be in the members before interpolate(), which reads them from
  // there.
  mFit = fitPoints;
  mFitTol = fitTolerance;
  mStartTan = startTangent;
  mEndTan = endTangent;
  mHasStartTan = !startTangent.isZeroLength();
  mHasEndTan = !endTangent.isZeroLength();
  if (!interpolate()) {
    mFit = savedFit;
    return Acad::eInvalidInput;
  }
  // Clears the periodic and rational bits that earlier control data may have left; updatePlanar
  // sets the rational bit again if the result has weights.
  mFlags &= ~(2 | 4);
  updatePlanar();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::purgeFitData() {
  // The control points and knots describe the curve on their own, so its shape stays and nothing
  // is rebuilt.
  mFit.removeAll();
  mHasStartTan = mHasEndTan = false;
  return Acad::eOk;
}

bool AcDbSpline::interpolate() {
  // The kernel interpolates with a cubic (lower for few conditions); the
  // spline's degree follows what it made.
  AcGeNurbCurve3d c;
  // Nothing is stored before the kernel succeeds, so a false return leaves the degree, knots,
  // control points and curve alone.
  if (!c.setFitData(mFit, mHasStartTan ? mStartTan : AcGeVector3d(), mHasEndTan ? mEndTan : AcGeVector3d()))
    return false;
  mDegree = c.degree();
  mKnots = c.knots();
  mCtrl = c.controlPoints();
  mWeights = c.weights();
  mCurve.curve = std::make_unique<AcGeNurbCurve3d>(c);
  // Tells onClosed to keep this curve, since it came from the fit and not from set() with the
  // stored data.
  mCurveFromFit = true;
  return true;
}

// The old curve is replaced even when set() refuses the data and this returns false, which is why
// the queries ask isValid() first.
bool AcDbSpline::rebuild() {
  mCurveFromFit = false;
  mCurve.curve = std::make_unique<AcGeNurbCurve3d>();
  return mCurve.curve->set(mDegree, mKnots, mCtrl, mWeights, isPeriodic());
}

const AcGeNurbCurve3d& AcDbSpline::curve() const {
  if (!mCurve.curve) {
    // Only a curve set from the data is ever let go, so this gives it again.
    mCurve.curve = std::make_unique<AcGeNurbCurve3d>();
    mCurve.curve->set(mDegree, mKnots, mCtrl, mWeights, isPeriodic());
  }
  return *mCurve.curve;
}

void AcDbSpline::onClosed() const {
  constexpr int kKeptFrom = 64;
  // A curve set from 63 control points is let go and made again on the next query; one with 64
  // stays. A reference from curve() must not be held across this call.
  if (!mCurveFromFit && mCtrl.length() < kKeptFrom) mCurve.curve.reset();
}

void AcDbSpline::updatePlanar() {
  // Planar when every control point lies in one plane; its normal is kept.
  const AcGePoint3dArray& pts = mCtrl.isEmpty() ? mFit : mCtrl;
  // Searches for two points that span a plane with the first one. The first three points are not
  // enough, as they may coincide or lie on one line.
  AcGeVector3d n;
  for (int i = 1; i + 1 < pts.length() && n.isZeroLength(); ++i)
    for (int j = i + 1; j < pts.length() && n.isZeroLength(); ++j) {
      AcGeVector3d c = (pts[i] - pts[0]).crossProduct(pts[j] - pts[0]);
      // The limit grows with the squared edge lengths, as the cross product does, so rounding in
      // large coordinates is not taken for a plane. For two edges of 1000 it is about 2e-6.
      if (c.length() > 1e-12 * (1.0 + (pts[i] - pts[0]).lengthSqrd() + (pts[j] - pts[0]).lengthSqrd())) n = c;
    }
  bool planar = true;
  if (!n.isZeroLength()) {
    n.normalize();
    // Flatness is judged relative to the farthest point: within 1000 of the first point, a stray
    // of about 1e-7 is allowed.
    double scale = 0.0;
    for (const auto& p : pts) scale = std::max(scale, p.distanceTo(pts[0]));
    for (const auto& p : pts)
      if (std::fabs((p - pts[0]).dotProduct(n)) > 1e-10 * (1.0 + scale)) planar = false;
    if (planar) {
      // Of the two opposite normals, the one on the side of the previous normal is taken, so the
      // plane does not turn over on an update.
      if (n.dotProduct(mNormal) < 0.0) n = -n;
      mNormal = n;
    }
  }
  // Collinear points lie in every plane: keep the current normal.
  mHasNormal = planar;
  // Bit 8 marks the spline as planar, and bit 4 follows whether it is rational.
  mFlags = planar ? (mFlags | 8) : (mFlags & ~8);
  mFlags = isRational() ? (mFlags | 4) : (mFlags & ~4);
}

bool AcDbSpline::inRange(double t) const {
  if (!curve().isValid()) return false;
  // The slack is derived from the length of the parameter range. Values accepted just outside are
  // clamped by the callers before they reach the kernel.
  double s = paramSlack(curve().endParam() - curve().startParam());
  return t >= curve().startParam() - s && t <= curve().endParam() + s;
}

Acad::ErrorStatus AcDbSpline::getStartParam(double& t) const {
  if (!curve().isValid()) return Acad::eDegenerateGeometry;
  t = curve().startParam();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::getEndParam(double& t) const {
  if (!curve().isValid()) return Acad::eDegenerateGeometry;
  t = curve().endParam();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getPointAtParam(double t, AcGePoint3d& p) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  p = curve().evalPoint(std::clamp(t, curve().startParam(), curve().endParam()));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getParamAtPoint(const AcGePoint3d& p, double& t) const {
  if (!curve().isValid()) return Acad::eDegenerateGeometry;
  double c = curve().paramOf(p);
  // The parameter found is evaluated again and compared with p, so a point off the curve is
  // refused and t stays untouched.
  if (!curve().evalPoint(c).isEqualTo(p)) return Acad::eInvalidInput;
  t = c;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getDistAtParam(double t, double& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  d = curve().length(curve().startParam(), std::clamp(t, curve().startParam(), curve().endParam()));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getParamAtDist(double d, double& t) const {
  if (!curve().isValid()) return Acad::eDegenerateGeometry;
  double len = curve().length();
  // A distance a hair below 0 or beyond the full length is accepted and then clamped to the end.
  if (d < -paramSlack(len) || d > len + paramSlack(len)) return Acad::eInvalidInput;
  t = curve().paramAtLength(curve().startParam(), std::clamp(d, 0.0, len));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getFirstDeriv(double t, AcGeVector3d& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  d = curve().firstDerivative(std::clamp(t, curve().startParam(), curve().endParam()));
  return Acad::eOk;
}

// The extend argument has no effect: a spline is not prolonged beyond its ends.
Acad::ErrorStatus AcDbSpline::getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool) const {
  if (!curve().isValid()) return Acad::eDegenerateGeometry;
  q = curve().closestPointTo(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getStretchPoints(AcGePoint3dArray& pts) const {
  // Fit points, when held, are offered in place of the control points.
  pts.append(mFit.isEmpty() ? mCtrl : mFit);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getGeomExtents(AcDbExtents& ext) const {
  if (!curve().isValid()) return Acad::eInvalidExtents;
  // Dense sampling of every span: within a hair of the true box, never outside
  // the control hull.
  AcGeDoubleArray br = curve().spanBreaks();
  // A cubic gets 128 samples per span, so with two spans the box is made from 257 points, the
  // start included.
  const int perSpan = 32 * (mDegree + 1);
  ext.addPoint(curve().startPoint());
  // i starts at 1 because a span begins where the one before it ended.
  for (int s = 0; s + 1 < br.length(); ++s)
    for (int i = 1; i <= perSpan; ++i) ext.addPoint(curve().evalPoint(br[s] + (br[s + 1] - br[s]) * i / perSpan));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::transformBy(const AcGeMatrix3d& m) {
  if (m.isSingular()) return Acad::eNotApplicable;
  for (auto& p : mCtrl) p.transformBy(m);
  for (auto& p : mFit) p.transformBy(m);
  mStartTan = linearPart(m, mStartTan);
  mEndTan = linearPart(m, mEndTan);
  // Only tangents that were given are brought back to unit length; the others are zero and have no
  // direction.
  if (mHasStartTan) mStartTan.normalize();
  if (mHasEndTan) mEndTan.normalize();
  // The plane's normal maps by the inverse transpose.
  AcGeMatrix3d inv = m.inverse();
  const AcGeVector3d n0 = normal();
  // The indices of inv are swapped to transpose it. Scaling x by 2 turns the normal (1, 1, 0) into
  // (0.5, 1, 0), which stays square to the in-plane direction (1, -1, 0), now (2, -1, 0).
  AcGeVector3d n(inv(0, 0) * n0.x + inv(1, 0) * n0.y + inv(2, 0) * n0.z,
                 inv(0, 1) * n0.x + inv(1, 1) * n0.y + inv(2, 1) * n0.z,
                 inv(0, 2) * n0.x + inv(1, 2) * n0.y + inv(2, 2) * n0.z);
  // The cross product of two mapped edges follows the inverse transpose times the determinant, so
  // a mirror calls for the opposite sign.
  if (m.det() < 0.0) n = -n;
  mNormal = cleanNormal(n);
  // Moving the control points moves the whole curve with knots and weights unchanged, so the fit
  // points are not interpolated again.
  rebuild();
  return Acad::eOk;
}

void AcDbSpline::worldDraw(AcGiWorldDraw* wd) const {
  if (!curve().isValid()) return;
  AcGePoint3dArray pts;
  AcGeDoubleArray br = curve().spanBreaks();
  pts.append(curve().startPoint());
  double dev = wd->deviation();
  for (int s = 0; s + 1 < br.length(); ++s) {
    // Chords per span from the span's hull size and the deviation (second
    // derivative bound would be tighter; this is simple and safe enough).
    double t0 = br[s], t1 = br[s + 1];
    double len = curve().length(t0, t1);
    // A span of length 100 with a deviation of 0.01 gives sqrt(10000) * 0.5 = 50 chords. The floor
    // on dev avoids a division by zero, and the clamp keeps between 4 and 512 chords per span.
    int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(len / std::max(dev, 1e-9)) * 0.5)), 4, 512);
    for (int i = 1; i <= n; ++i) pts.append(curve().evalPoint(t0 + (t1 - t0) * i / n));
  }
  wd->polyline(pts);
}

bool AcDbSpline::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbSpline")) return AcDbCurve::dxfInField(in);
  if (readCoord(in, 210, mNormal)) {
    mHasNormal = true;
    return true;
  }
  if (readCoord(in, 12, mStartTan)) {
    mHasStartTan = true;
    return true;
  }
  if (readCoord(in, 13, mEndTan)) {
    mHasEndTan = true;
    return true;
  }
  switch (in.code()) {
    case 70: mFlags = in.integer(); return true;
    case 71: mDegree = in.integer(); return true;
    // The declared counts are kept apart from the lists and compared with them in dxfInEnd.
    case 72: mDeclKnots = in.integer(); return true;
    case 73: mDeclCtrl = in.integer(); return true;
    case 74: mDeclFit = in.integer(); return true;
    case 42: mKnotTol = in.real(); return true;
    case 43: mCtrlTol = in.real(); return true;
    case 44: mFitTol = in.real(); return true;
    case 40: mKnots.append(in.real()); return true;
    case 41: mWeights.append(in.real()); return true;
    // Starts a new control point with its x; 20 and 30 then complete the last one, and are taken
    // without effect when there is none. Fit points work the same way with 11, 21 and 31.
    case 10: mCtrl.append(AcGePoint3d(in.real(), 0, 0)); return true;
    case 20: if (!mCtrl.isEmpty()) mCtrl.last().y = in.real(); return true;
    case 30: if (!mCtrl.isEmpty()) mCtrl.last().z = in.real(); return true;
    case 11: mFit.append(AcGePoint3d(in.real(), 0, 0)); return true;
    case 21: if (!mFit.isEmpty()) mFit.last().y = in.real(); return true;
    case 31: if (!mFit.isEmpty()) mFit.last().z = in.real(); return true;
    default: return AcDbCurve::dxfInField(in);
  }
}

Acad::ErrorStatus AcDbSpline::dxfInEnd(AcDbDxfIn& in) {
  // A zero normal is kept as read (some writers give one for a planar
  // spline) and stands for the Z axis wherever geometry needs a normal.
  if (mDegree < 1 || mDegree > 25) {
    // The failure is recorded on the reader, while the status returned stays eOk; the checks below
    // report in the same way.
    in.fail("SPLINE degree " + std::to_string(mDegree) + " outside 1..25");
    return Acad::eOk;
  }
  // The declared counts must match the data (the host's reader rejects such files).
  if (mDeclKnots >= 0 && mDeclKnots != mKnots.length()) in.fail("SPLINE knot count does not match its knots");
  else if (mDeclCtrl >= 0 && mDeclCtrl != mCtrl.length()) in.fail("SPLINE control point count does not match");
  else if (mDeclFit >= 0 && mDeclFit != mFit.length()) in.fail("SPLINE fit point count does not match");
  else if (!mWeights.isEmpty() && mWeights.length() != mCtrl.length()) in.fail("SPLINE weight count does not match");
  // Stops here so that no curve is built from lists that do not fit together.
  if (in.failed()) return Acad::eOk;
  // A writer may mark all weights 1: such a curve is polynomial.
  if (!mWeights.isEmpty() && std::all_of(mWeights.begin(), mWeights.end(), [](double w) { return w == 1.0; }) &&
      !(mFlags & 4))
    mWeights.removeAll();
  // Control points take precedence: fit points read along with them are kept but not interpolated.
  if (!mCtrl.isEmpty()) {
    // A cubic with 4 control points needs 4 + 3 + 1 = 8 knots.
    if (mKnots.length() != mCtrl.length() + mDegree + 1)
      in.fail("SPLINE needs " + std::to_string(mCtrl.length() + mDegree + 1) + " knots, has " +
              std::to_string(mKnots.length()));
    else if (!rebuild())
      in.fail("SPLINE with decreasing knots, a non-positive weight or an empty domain");
  } else if (mFit.length() >= 2) {
    int declared = mDegree;
    if (!interpolate()) in.fail("SPLINE fit points are all coincident");
    (void)declared;
  } else {
    in.fail("SPLINE without control points or fit points");
  }
  onClosed();  // read objects are closed
  return Acad::eOk;
}

void AcDbSpline::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  out.subclass("AcDbSpline");
  // The closed bit is the file's (or the maker's) word: a curve whose ends
  // merely meet is not marked closed by writing it.
  int flags = (mFlags & ~4) | (isRational() ? 4 : 0);
  // The normal belongs to a planar spline only, and goes out as stored, not through normal(), so a
  // zero one read from a file is written back as zero.
  if (flags & 8) out.vector(210, mNormal);
  out.integer(70, flags);
  out.integer(71, mDegree);
  // The counts come from the lists themselves, so they pass the comparison in dxfInEnd when read
  // back.
  out.integer(72, mKnots.length());
  out.integer(73, mCtrl.length());
  out.integer(74, mFit.length());
  out.real(42, mKnotTol);
  out.real(43, mCtrlTol);
  if (!mFit.isEmpty()) out.real(44, mFitTol);
  if (mHasStartTan) out.vector(12, mStartTan);
  if (mHasEndTan) out.vector(13, mEndTan);
  for (double k : mKnots) out.real(40, k);
  for (int i = 0; i < mCtrl.length(); ++i) {
    out.point(10, mCtrl[i]);
    // Weights, when held, run parallel to the control points, one for each.
    if (!mWeights.isEmpty()) out.real(41, mWeights[i]);
  }
  for (const auto& p : mFit) out.point(11, p);
}
