// The host's one tolerance model.
//
// Every geometric comparison in the host goes through AcGeContext::gTol or one of
// the named constants below; nothing else invents an epsilon.
//
//   equalPoint  (1e-10 by default): two points are equal when their distance is at
//               most this. Callers may change it for the span of one operation
//               (flattening sets 1e-4) and must restore it; AcGeTolScope does that.
//   equalVector (1e-10): two unit directions are equal when their difference is
//               at most this; a vector shorter than this is a zero vector.
#pragma once

namespace AcGe {
// Largest relative error accepted from the iterative solvers (arc length by
// quadrature, parameter at distance, curve/curve Newton refinement). Safe because
// drawing coordinates carry 15-16 significant digits and drafting needs ~1e-9
// relative; 1e-12 leaves three digits of headroom.
constexpr double kSolverRelTol = 1e-12;
// Bulges with |b| at or below this are straight segments when reading and
// splitting polylines (flattening uses its own 1e-4, through gTol).
constexpr double kZeroBulge = 1e-12;
// Relative error bound of the plain double evaluation of a 2x2 orientation
// determinant, (3 + 16 eps) eps with eps = 2^-53 (Shewchuk's ccwerrboundA): above
// it the sign is certain, below it the predicate falls back to exact arithmetic.
constexpr double kOrientErrBound = (3.0 + 16.0 * 0x1p-53) * 0x1p-53;
// A value the file gave, turned into the host's units and back (degrees to
// radians and a turn added or taken), comes within a few units in its last
// place of what the file said; this close, relative to 1 + |value|, it is the
// file's own and is written back as the file spelt it.
constexpr double kReadBackRelTol = 1e-12;
// Newton iterations (closest point, curve/segment refinement) stop after this
// many steps; quadratic convergence needs far fewer, more means a bad start.
constexpr int kMaxNewtonIter = 60;
// Deepest bisection of the adaptive quadrature and of curve subdivision: 2^-50 of
// a span is below the double resolution of its parameters.
constexpr int kMaxSubdivDepth = 50;
// Modeler data (regions read from drawings): two points are one vertex, and a
// vertex lies on its curve, within the larger of the modeler's own absolute
// resolution (its header's resabs, which the modeler itself treats as zero) and
// kModelerRelTol of the coordinates' size (rounding of data far from the
// origin). The header's value is used only up to kModelerResAbsMax so that data
// cannot declare everything coincident; kModelerResAbsDefault stands in for a
// missing or unusable one (the modeler's usual 1e-6).
constexpr double kModelerResAbsDefault = 1e-6;
constexpr double kModelerResAbsMax = 1e-3;
constexpr double kModelerRelTol = 1e-9;
// Boxes under which an index files edges and curves are widened by this much,
// relative to the magnitude of their coordinates, so that a value computed from
// an edge that rounds a few units of 2^-52 beyond the edge's box still finds
// it. It only adds candidates: every decision is still the exact test's.
constexpr double kIndexRelSlack = 1e-12;
// A distance from a point to a spline's control-point box (over a span or a
// piece of one) bounds the distance to the curve there from below; worked out
// in doubles (blossoms, halving, the curve's own evaluation) either side may
// be off by rounding of ~1e-15 relative to the coordinates times the spread of
// the weights. Such a bound is lowered by this fraction of that size before
// it rules a stretch out: far above the rounding; a larger margin only keeps
// stretches in a search that could have been left out.
constexpr double kHullRoundRel = 1e-9;
// Coordinates of these magnitudes (or zero) keep every product the exact
// orientation predicate forms clear of overflow and underflow, so its answers
// are exact and consistent between its callers; a shortcut whose proof needs
// that steps aside outside them (the plain rules stay as they are).
constexpr double kExactCoordMin = 1e-100;
constexpr double kExactCoordMax = 1e100;

// Point-in-region by ray parity: a ray that passes closer than this fraction of
// the problem's size (its coordinates plus the ray's length) to a boundary
// vertex is not trusted and another direction is tried. 1e-9 is far above the
// rounding of an intersection (1e-15 relative) and far below any gap that
// matters in a drawing, so a clean ray's count is certain.
constexpr double kRayVertexClearance = 1e-9;
// Directions tried before the ray test gives up (four axis directions, then
// slanted ones); each degenerate ray needs a vertex or tangency on its line, so
// a handful always suffices.
constexpr int kMaxRayAttempts = 16;
// Curves are in one plane when every sample point lies within this fraction of
// the shape's size (and of its distance from the origin) of it, or within the
// point tolerance. Coordinates computed through a rotation carry ~1e-15
// relative error; 1e-9 accepts those and refuses any visible tilt.
constexpr double kPlanarRelTol = 1e-9;
// Two curves meeting where the sine of the angle between their tangents is
// below this touch rather than cross. Newton's solution of a crossing at that
// angle is still accurate to ~1e-16 / 1e-8 = 1e-8 relative of the curve size,
// which is why a smaller angle is reported as touching.
constexpr double kTangentSine = 1e-8;
// Relative rounding carried by a coordinate after a few dozen operations
// (~50 units in the last place). Integrals over curves (areas) stop refining
// at this noise floor; asking for more would only chase rounding.
constexpr double kRoundoffRel = 1e-14;
// Angles (radians) closer than this are equal when comparing directions and
// sweeps: far above the ~1e-15 rounding of atan2, far below any angle a
// drawing shows.
constexpr double kAngleEps = 1e-9;
// Newton's method on two curves treats its Jacobian as singular (a tangency)
// when its determinant is below this fraction of the tangents' lengths'
// product, i.e. when the curves meet at an angle below ~1e-12 radians.
constexpr double kSingularRel = 1e-12;
// Curve subdivision stops halving Bezier pieces whose control points lie
// within this fraction of the curves' size of their chord: from there Newton
// converges from the piece's middle in a few steps.
constexpr double kFlatRel = 1e-6;
// Most intervals one adaptive integration splits into. A smooth span converges
// in a few dozen; one that does not by this many has a singular or overflowing
// integrand (coordinates near the double range), and refining it further would
// cost up to 2^kMaxSubdivDepth evaluations for no better answer.
constexpr int kMaxQuadratureIntervals = 4096;
// Largest magnitude of a typed coordinate or number, and of a contour's
// points: a product of two such values (cross products, squared distances)
// stays below 1e200, so every predicate and crossing the host computes from
// them is finite. Larger input is refused, not computed into infinities.
constexpr double kMaxCoordinate = 1e99;
// A hatch loop whose consecutive edges miss each other by at most this
// fraction of the loop's size (and distance from the origin) is closed by
// moving a line's end or bridging the gap: files round coordinates to 15-16
// digits, so such gaps are ~1e-15 relative; a gap of 1e-9 is still invisible,
// while a wider one is a loop left open and refused.
constexpr double kLoopGapRelTol = 1e-9;
}  // namespace AcGe

class AcGeTol {
 public:
  AcGeTol() = default;
  double equalPoint() const { return mEqualPoint; }
  double equalVector() const { return mEqualVector; }
  void setEqualPoint(double v) { mEqualPoint = v; }
  void setEqualVector(double v) { mEqualVector = v; }

 private:
  double mEqualPoint = 1e-10;
  double mEqualVector = 1e-10;
};

struct AcGeContext {
  // Process-wide, as the host's. Single-threaded by design (the host's main thread).
  static AcGeTol gTol;
};

// Restores the global tolerance when it leaves scope, on every path.
class AcGeTolScope {
 public:
  AcGeTolScope() : mSaved(AcGeContext::gTol) {}
  explicit AcGeTolScope(double equalPoint) : mSaved(AcGeContext::gTol) {
    AcGeContext::gTol.setEqualPoint(equalPoint);
  }
  ~AcGeTolScope() { AcGeContext::gTol = mSaved; }
  AcGeTolScope(const AcGeTolScope&) = delete;
  AcGeTolScope& operator=(const AcGeTolScope&) = delete;

 private:
  AcGeTol mSaved;
};
