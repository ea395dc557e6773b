#pragma once
#include <algorithm>
#include <limits>

#include "host/ge/matrix3d.h"

class AcDbExtents {
 public:
  AcDbExtents()
      : mMin(kBig, kBig, kBig), mMax(-kBig, -kBig, -kBig) {}
  AcDbExtents(const AcGePoint3d& a, const AcGePoint3d& b) : AcDbExtents() {
    addPoint(a);
    addPoint(b);
  }
  const AcGePoint3d& minPoint() const { return mMin; }
  const AcGePoint3d& maxPoint() const { return mMax; }
  bool isValid() const { return mMin.x <= mMax.x && mMin.y <= mMax.y && mMin.z <= mMax.z; }
  void addPoint(const AcGePoint3d& p) {
    mMin.x = std::min(mMin.x, p.x); mMin.y = std::min(mMin.y, p.y); mMin.z = std::min(mMin.z, p.z);
    mMax.x = std::max(mMax.x, p.x); mMax.y = std::max(mMax.y, p.y); mMax.z = std::max(mMax.z, p.z);
  }
  void addExt(const AcDbExtents& e) {
    if (!e.isValid()) return;
    addPoint(e.mMin);
    addPoint(e.mMax);
  }
  void set(const AcGePoint3d& a, const AcGePoint3d& b) { *this = AcDbExtents(a, b); }
  // The box of the transformed box's eight corners.
  void transformBy(const AcGeMatrix3d& m) {
    if (!isValid()) return;
    AcDbExtents r;
    for (int i = 0; i < 8; ++i)
      r.addPoint(AcGePoint3d(i & 1 ? mMax.x : mMin.x, i & 2 ? mMax.y : mMin.y, i & 4 ? mMax.z : mMin.z).transformBy(m));
    *this = r;
  }

 private:
  static constexpr double kBig = std::numeric_limits<double>::max();
  AcGePoint3d mMin, mMax;
};
