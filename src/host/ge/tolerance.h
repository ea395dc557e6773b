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
