// The engine's shared operations that lean on host regions.
#include <memory>

#include "host/db/curves/dbarc.h"
#include "host/db/ents/ents_region.h"
#include "trim/engine_ops.h"
#include "trim_testkit.h"

namespace {

using trimkit::EngineTest;

class EngineOps : public EngineTest {};

TEST_F(EngineOps, RegionFromCurveGivesTheFirstRegionOrNone) {
  const std::string arcLoop =
      "0\nLWPOLYLINE\n5\nB1\n8\n0\n90\n2\n70\n1\n10\n20.0\n20\n0.0\n42\n1.0\n10\n24.0\n20\n0.0\n42\n1.0\n";
  load(trimkit::drawing(trimkit::line("A1", 0, 0, 5, 5) + arcLoop));
  std::unique_ptr<AcDbRegion> square(regionFromCurve(contour));
  ASSERT_TRUE(square);
  EXPECT_FALSE(square->isDatabaseResident());
  double area = 0.0;
  ASSERT_EQ(square->getArea(area), Acad::eOk);
  EXPECT_NEAR(area, 100.0, 1e-12);
  // A closed polyline of two half circles: a disk, its boundary two arcs.
  std::unique_ptr<AcDbRegion> disk(regionFromCurve(id("B1")));
  ASSERT_TRUE(disk);
  ASSERT_EQ(disk->getArea(area), Acad::eOk);
  EXPECT_NEAR(area, 4.0 * M_PI, 1e-12);
  AcDbVoidPtrArray parts;
  ASSERT_EQ(disk->explode(parts), Acad::eOk);
  EXPECT_EQ(parts.length(), 2);
  for (void* p : parts) {
    EXPECT_TRUE(AcDbArc::cast(static_cast<AcDbObject*>(p)));
    delete static_cast<AcDbObject*>(p);
  }
  // An open line makes no region.
  EXPECT_EQ(regionFromCurve(id("A1")), nullptr);
  EXPECT_EQ(regionFromCurve(AcDbObjectId()), nullptr);
}

}  // namespace
