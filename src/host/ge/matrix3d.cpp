/*
 * Builds, combines and inverts 4x4 affine transforms whose first three columns hold the images of
 * the axes and whose last column holds the translation. The setters start from the identity, which
 * fixes the bottom row at 0 0 0 1, then fill the 3x3 part and the translation. Rotation and
 * mirroring set the 3x3 part first, because they apply it to their fixed point to derive the
 * translation. The plane transforms build an axis frame from a normal alone and get the opposite
 * direction by inversion.
 */
#include "host/ge/matrix3d.h"

#include <cmath>
#include <utility>

const AcGeMatrix3d AcGeMatrix3d::kIdentity;

AcGeMatrix3d& AcGeMatrix3d::setToIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = r == c ? 1.0 : 0.0;
  return *this;
}

bool AcGeMatrix3d::isIdentity(const AcGeTol& tol) const { return isEqualTo(kIdentity, tol); }

bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const {
  // Translation entries are held to the same vector tolerance as the axis entries.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(entry[r][c] - m.entry[r][c]) > tol.equalVector()) return false;
  return true;
}

AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) {
  setToIdentity();
  return setTranslation(v);
}

// Leaves the 3x3 part as it is, so rotation, scaling and mirroring can call it as their last step.
AcGeMatrix3d& AcGeMatrix3d::setTranslation(const AcGeVector3d& v) {
  entry[0][3] = v.x;
  entry[1][3] = v.y;
  entry[2][3] = v.z;
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axisIn,
                                          const AcGePoint3d& center) {
  AcGeVector3d a = axisIn.normal();
  double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  // Exact values for the quarter turns keep axis-aligned drawings exact.
  double q = angle / (M_PI / 2.0);
  if (std::fabs(q - std::round(q)) < 1e-15) {
    static const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // The second modulo brings negative turns into 0..3: q = -1 gives -1 + 4 = 3, hence cos 0 and
    // sin -1.
    long k = ((static_cast<long>(std::llround(q)) % 4) + 4) % 4;
    c = cs[k][0];
    s = cs[k][1];
    t = 1.0 - c;
  }
  setToIdentity();
  entry[0][0] = t * a.x * a.x + c;
  entry[0][1] = t * a.x * a.y - s * a.z;
  entry[0][2] = t * a.x * a.z + s * a.y;
  entry[1][0] = t * a.x * a.y + s * a.z;
  entry[1][1] = t * a.y * a.y + c;
  entry[1][2] = t * a.y * a.z - s * a.x;
  entry[2][0] = t * a.x * a.z - s * a.y;
  entry[2][1] = t * a.y * a.z + s * a.x;
  entry[2][2] = t * a.z * a.z + c;
  AcGeVector3d p = center.asVector();
  AcGeVector3d rp = p;
  // The translation is still zero here, so this is the pure rotation of the center; adding p - rp
  // afterwards maps the center onto itself.
  rp.transformBy(*this);
  return setTranslation(p - rp);
}

AcGeMatrix3d& AcGeMatrix3d::setToScaling(double scale, const AcGePoint3d& center) {
  setToIdentity();
  entry[0][0] = entry[1][1] = entry[2][2] = scale;
  // Keeps the center fixed: scale 3 about x = 10 gives a shift of -20, and 3 * 10 - 20 = 10.
  return setTranslation(center.asVector() * (1.0 - scale));
}

AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePoint3d& p, const AcGeVector3d& nIn) {
  AcGeVector3d n = nIn.normal();
  setToIdentity();
  // Subtracting 2 n n^T flips the component along n, which holds only for a unit n; n = (0,0,1)
  // turns entry[2][2] into -1.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) entry[r][c] -= 2.0 * n[r] * n[c];
  AcGeVector3d pv = p.asVector();
  AcGeVector3d rp = pv;
  rp.transformBy(*this);
  return setTranslation(pv - rp);
}

// The axes are stored as given, neither normalized nor made orthogonal.
AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& o, const AcGeVector3d& xa,
                                           const AcGeVector3d& ya, const AcGeVector3d& za) {
  setToIdentity();
  for (int r = 0; r < 3; ++r) {
    entry[r][0] = xa[r];
    entry[r][1] = ya[r];
    entry[r][2] = za[r];
    entry[r][3] = o[r];
  }
  return *this;
}

void AcGeMatrix3d::getCoordSystem(AcGePoint3d& o, AcGeVector3d& xa, AcGeVector3d& ya,
                                  AcGeVector3d& za) const {
  for (int r = 0; r < 3; ++r) {
    xa[r] = entry[r][0];
    ya[r] = entry[r][1];
    za[r] = entry[r][2];
    o[r] = entry[r][3];
  }
}

AcGeVector3d arbitraryXAxis(const AcGeVector3d& nIn) {
  AcGeVector3d n = nIn.normal();
  // 1/64, the threshold of the drawing format's arbitrary-axis algorithm.
  const double lim = 1.0 / 64.0;
  // Near the Z axis, Z x n would almost vanish and lose its direction, so Y is crossed instead: n
  // = (0,0,1) gives (1,0,0), while n = (1,0,0) gives (0,1,0).
  AcGeVector3d ax = (std::fabs(n.x) < lim && std::fabs(n.y) < lim)
                        ? AcGeVector3d::kYAxis.crossProduct(n)
                        : AcGeVector3d::kZAxis.crossProduct(n);
  return ax.normal();
}

AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGeVector3d& normal) {
  AcGeVector3d z = normal.normal();
  // Normals within tolerance of +Z give an exact identity, free of rounding from the cross
  // products.
  if (z.isEqualTo(AcGeVector3d::kZAxis)) return setToIdentity();
  AcGeVector3d x = arbitraryXAxis(z);
  AcGeVector3d y = z.crossProduct(x).normal();
  return setCoordSystem(AcGePoint3d::kOrigin, x, y, z);
}

AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGeVector3d& normal) {
  setToPlaneToWorld(normal);
  invertInPlace();
  return *this;
}

AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
  // Summed into a separate matrix, so an operand may also be the target of the assignment. The
  // product applies m first, then this matrix.
  AcGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += entry[i][k] * m.entry[k][j];
      r.entry[i][j] = s;
    }
  return r;
}

double AcGeMatrix3d::det() const {
  const auto& e = entry;
  // Determinant of the 3x3 part, without the translation; it is negative when the transform
  // mirrors.
  return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
         e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

bool AcGeMatrix3d::isSingular() const { return std::fabs(det()) < 1e-300; }

// Geometric mean of the stretch: a uniform scale of 2 has det 8 and gives 2, and factors 1, 2, 4
// also give 2. The sign of a mirroring is dropped.
double AcGeMatrix3d::scale() const { return std::cbrt(std::fabs(det())); }

bool AcGeMatrix3d::isUniScaledOrtho(const AcGeTol& tol) const {
  AcGePoint3d o;
  AcGeVector3d x, y, z;
  getCoordSystem(o, x, y, z);
  double l = x.length();
  // The tolerance grows with the X axis length once that exceeds 1. Mirrored frames pass too, as
  // handedness is not tested.
  auto eq = [&](double a, double b) { return std::fabs(a - b) <= tol.equalVector() * std::max(1.0, l); };
  return eq(y.length(), l) && eq(z.length(), l) && eq(x.dotProduct(y), 0) && eq(x.dotProduct(z), 0) &&
         eq(y.dotProduct(z), 0);
}

// Works on a copy, so the matrix is unchanged when false is returned.
bool AcGeMatrix3d::invertInPlace() {
  // Gauss-Jordan with partial pivoting on the full 4x4.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = entry[r][c];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    int piv = c;
    // Taking the largest remaining entry avoids dividing by a zero or tiny diagonal when a row
    // swap can help.
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (std::fabs(a[piv][c]) < 1e-300) return false;
    if (piv != c)
      for (int k = 0; k < 8; ++k) std::swap(a[piv][k], a[c][k]);
    // Copied first, since the loop overwrites a[c][c] with 1 while later columns still need the
    // divisor.
    double d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    for (int r = 0; r < 4; ++r) {
      // Rows above the pivot are cleared as well as those below, so no back substitution is needed
      // and the right half ends up as the inverse.
      if (r == c || a[r][c] == 0.0) continue;
      double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = a[r][c + 4];
  return true;
}
