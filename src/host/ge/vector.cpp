/*
 * Holds the shared constants of the 2D and 3D types and the 3D operations that need the complete
 * matrix type. Vectors use only the upper 3x3 part of a matrix; points also take its translation
 * column and the division by w.
 */
#include "host/ge/matrix3d.h"

const AcGeVector2d AcGeVector2d::kIdentity(1.0, 0.0);
const AcGeVector2d AcGeVector2d::kXAxis(1.0, 0.0);
const AcGeVector2d AcGeVector2d::kYAxis(0.0, 1.0);
const AcGePoint2d AcGePoint2d::kOrigin(0.0, 0.0);
const AcGeVector3d AcGeVector3d::kIdentity(1.0, 0.0, 0.0);
const AcGeVector3d AcGeVector3d::kXAxis(1.0, 0.0, 0.0);
const AcGeVector3d AcGeVector3d::kYAxis(0.0, 1.0, 0.0);
const AcGeVector3d AcGeVector3d::kZAxis(0.0, 0.0, 1.0);
const AcGePoint3d AcGePoint3d::kOrigin(0.0, 0.0, 0.0);

AcGeVector3d AcGeVector3d::perpVector() const { return arbitraryXAxis(normal()); }

AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m) {
  AcGeVector3d r(m(0, 0) * x + m(0, 1) * y + m(0, 2) * z, m(1, 0) * x + m(1, 1) * y + m(1, 2) * z,
                 m(2, 0) * x + m(2, 1) * y + m(2, 2) * z);
  // Assigned only once all rows are computed, since each row reads the old x, y and z.
  return *this = r;
}

AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) {
  AcGePoint3d r(m(0, 0) * x + m(0, 1) * y + m(0, 2) * z + m(0, 3),
                m(1, 0) * x + m(1, 1) * y + m(1, 2) * z + m(1, 3),
                m(2, 0) * x + m(2, 1) * y + m(2, 2) * z + m(2, 3));
  double w = m(3, 0) * x + m(3, 1) * y + m(3, 2) * z + m(3, 3);
  // An affine matrix gives w = 1 and needs no division; w = 0 has no finite image, so the
  // coordinates stay undivided.
  if (w != 1.0 && w != 0.0) { r.x /= w; r.y /= w; r.z /= w; }
  return *this = r;
}
