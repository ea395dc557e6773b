// Seeded random hatches and regions (outer loops and islands of lines,
// circular arcs and elliptical arcs) cut at random star contours, checked
// against shapely: the area of each result equals the area of the shape inside
// the contour that gen_area_cases.py computed on finely flattened copies, and
// every arc or elliptical arc of the input that survives in part is still an
// arc or an elliptical arc of the output, on the same curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "contour/polygon_predicates.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/ents/ents_area.h"
#include "host/db/symtab.h"
#include "host/ed/editor.h"
#include "host/ge/bulge.h"
#include "settings/trim_copy_settings.h"
#include "trim/trim_engine.h"

namespace {

// Each entry is the text of one case, in the line format that parse() reads. The failure trace
// prints the position in this array, so "case 12" is kCases[12].
const char* const kCases[] = {
#include "area_cases.inc"
};

// One input edge, in the test's own terms.
struct InEdge {
  // Decides which of the three geometry members below holds data: 'L' uses line, 'A' and 'C' share
  // arc, 'E' uses ellipse. The other members keep their defaults and mean nothing.
  char kind = 'L';  // L line, A arc, C circle, E elliptical arc
  AcGeLineSeg2d line;
  AcGeCircArc2d arc;
  AcGeEllipArc3d ellipse;
  // Interpolates by length on a line, by angle on an arc and by ellipse parameter on an ellipse,
  // so equal steps of f are not equal distances along an ellipse. For a full circle f = 0.25 gives
  // the angle pi/2.
  AcGePoint2d at(double f) const {  // f in [0, 1] along the edge
    switch (kind) {
      case 'L': return line.startPoint() + (line.endPoint() - line.startPoint()) * f;
      case 'A': case 'C': return arc.evalPoint(arc.startAng() + arc.includedAngle() * f);
      default: return ellipse.evalPoint(ellipse.startParam() + (ellipse.endParam() - ellipse.startParam()) * f).convert2d();
    }
  }
};

struct Case {
  bool hatch = true;
  std::vector<std::vector<InEdge>> loops;  // the outer loop first
  AcGePoint3dArray contour;
  double area = 0.0;
};

// Reads one case line by line. The first line names the entity, "O" or "I" opens a loop, "L", "A",
// "C" and "E" add an edge to the loop opened last, "P" adds contour points and "=" gives the
// expected area. An edge line needs a loop line before it, because the edge goes to loops.back().
Case parse(const std::string& text) {
  Case c;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  // Any first line other than exactly "hatch" makes the case a region.
  c.hatch = line == "hatch";
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "O" || tag == "I") {
      c.loops.emplace_back();
      continue;
    }
    InEdge e;
    e.kind = tag[0];
    if (tag == "L") {
      double x1, y1, x2, y2;
      ls >> x1 >> y1 >> x2 >> y2;
      e.line.set({x1, y1}, {x2, y2});
    } else if (tag == "A") {
      double x1, y1, x2, y2, x3, y3;
      ls >> x1 >> y1 >> x2 >> y2 >> x3 >> y3;
      // Three points in order along the arc: its start, a point on it and its end. They also
      // settle which way round it runs.
      e.arc.set({x1, y1}, {x2, y2}, {x3, y3});
    } else if (tag == "C") {
      double x, y, r;
      ls >> x >> y >> r;
      e.arc.set({x, y}, r, 0.0, 2.0 * M_PI, AcGeVector2d::kXAxis, false);
    } else if (tag == "E") {
      double cx, cy, ax, ay, bx, by, s0, s1;
      ls >> cx >> cy >> ax >> ay >> bx >> by >> s0 >> s1;
      e.ellipse.setAxes({cx, cy, 0}, {ax, ay, 0}, {bx, by, 0}, s0, s1);
    } else if (tag == "P") {
      double x, y;
      while (ls >> x >> y) c.contour.append({x, y, 0});
      // Goes on to the next line without reaching the push_back below, which would otherwise add
      // an empty edge to the last loop.
      continue;
    } else if (tag == "=") {
      ls >> c.area;
      continue;
    }
    c.loops.back().push_back(e);
  }
  return c;
}

class AreaProperty : public ::testing::Test {
 protected:
  // Replaced for each case. The last one is destroyed with the fixture, after TearDown, which is
  // why TearDown first detaches it from the host.
  std::unique_ptr<AcDbDatabase> db;
  void SetUp() override { vqed::resetEditor(); }
  void TearDown() override {
    EXPECT_TRUE(acdbOpenObjectsReport().empty()) << "objects left open";
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    vqed::resetEditor();
  }

  // Appends the entity to model space and closes it, so callers finish setting it up beforehand
  // and afterwards reach it through the returned id.
  AcDbObjectId add(AcDbEntity* e) {
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
    e->close();
    return id;
  }

  // Builds the source entity from the parsed loops. A hatch takes each loop as a pair of parallel
  // arrays, a pointer and a type per edge, so the two must be appended in step; a region takes all
  // its loops at once.
  AcDbObjectId addShape(const Case& c) {
    if (c.hatch) {
      auto* h = new AcDbHatch();
      h->setPattern(AcDbHatch::kPreDefined, L"ANSI31");
      for (size_t i = 0; i < c.loops.size(); ++i) {
        AcGeVoidPointerArray ptrs;
        AcGeIntArray types;
        for (const InEdge& e : c.loops[i]) {
          switch (e.kind) {
            case 'L': ptrs.append(const_cast<AcGeLineSeg2d*>(&e.line)); types.append(AcDbHatch::kLine); break;
            case 'A': case 'C': ptrs.append(const_cast<AcGeCircArc2d*>(&e.arc)); types.append(AcDbHatch::kCirArc); break;
            default: ptrs.append(const_cast<AcGeEllipArc3d*>(&e.ellipse)); types.append(AcDbHatch::kEllArc); break;
          }
        }
        // Only the first loop is marked external, which relies on the case text giving the outer
        // loop before the islands.
        EXPECT_EQ(h->appendLoop(i == 0 ? AcDbHatch::kExternal : AcDbHatch::kDefault, ptrs, types), Acad::eOk);
      }
      return add(h);
    }
    std::vector<AcGeRegionLoop> loops;
    for (const std::vector<InEdge>& l : c.loops) {
      AcGeRegionLoop rl;
      for (const InEdge& e : l) {
        switch (e.kind) {
          case 'L': rl.edges.push_back(AcGeRegionEdge::makeLine(e.line.startPoint(), e.line.endPoint())); break;
          case 'A': case 'C': rl.edges.push_back(AcGeRegionEdge::makeArc(e.arc)); break;
          default: rl.edges.push_back(AcGeRegionEdge::makeEllipse(e.ellipse)); break;
        }
      }
      loops.push_back(rl);
    }
    AcDbRegion* r = nullptr;
    EXPECT_EQ(AcDbRegion::createFromLoops(AcGeMatrix3d(), loops, r), Acad::eOk);
    // A null id makes the test stop at its check on the shape instead of trimming nothing.
    return r ? add(r) : AcDbObjectId::kNull;
  }
};

// The curved edges of a result, in the plane (z = 0): arcs as circular arcs,
// elliptical arcs as such.
struct Curved {
  std::vector<AcGeCircArc2d> arcs;
  std::vector<AcGeEllipArc3d> ellipses;
};

// Collects the arcs and elliptical arcs of a hatch or region and drops straight edges. Hatch loops
// come in two forms, polylines with bulges and lists of typed edges, and both are read because a
// result may use either.
Curved curvedEdges(const AcDbEntity* e) {
  Curved out;
  if (const AcDbHatch* h = AcDbHatch::cast(e)) {
    for (int i = 0; i < h->numLoops(); ++i) {
      const AcDbHatch::Loop& l = h->loop(i);
      if (l.isPolyline()) {
        // The bulge at vertex k belongs to the segment from k to k + 1, and the modulo closes the
        // loop: with four vertices, bulge 3 spans vertices 3 and 0.
        const int n = l.vertices.length();
        for (int k = 0; k < n; ++k)
          if (!AcGe::isStraightBulge(l.bulges[k]))
            out.arcs.push_back(AcGe::arcFromBulge(l.vertices[k], l.vertices[(k + 1) % n], l.bulges[k]));
        continue;
      }
      AcGeVoidPointerArray ptrs;
      AcGeIntArray types;
      int32_t type = 0;
      h->getLoopAt(i, type, ptrs, types);
      for (int k = 0; k < ptrs.length(); ++k) {
        if (types[k] == AcDbHatch::kCirArc) out.arcs.push_back(*static_cast<AcGeCircArc2d*>(ptrs[k]));
        if (types[k] == AcDbHatch::kEllArc) out.ellipses.push_back(*static_cast<AcGeEllipArc3d*>(ptrs[k]));
      }
    }
  } else if (const AcDbRegion* r = AcDbRegion::cast(e)) {
    auto take = [&](const AcGeRegionLoop& l) {
      for (const AcGeRegionEdge& g : l.edges) {
        if (g.kind == AcGeRegionEdge::kArc) out.arcs.push_back(g.arc);
        if (g.kind == AcGeRegionEdge::kEllipse) out.ellipses.push_back(g.ellipse);
      }
    };
    for (const AcGeRegionFace& f : r->model().faces) {
      take(f.outer);
      for (const AcGeRegionLoop& hole : f.holes) take(hole);
    }
  }
  return out;
}

// Projects p on each side of the closed contour and clamps to the side's ends. For the side
// (0,0)-(10,0) and p = (12,1), t = 1.2 becomes 1, and the distance is measured to (10,0), about
// 2.24. Successive contour points must differ, since the squared side length is the divisor.
double distanceToContour(const AcGePoint2d& p, const AcGePoint3dArray& poly) {
  double best = 1e300;
  for (int i = 0; i < poly.length(); ++i) {
    AcGeLineSeg2d s(poly[i].convert2d(), poly[(i + 1) % poly.length()].convert2d());
    AcGeVector2d d = s.endPoint() - s.startPoint();
    double t = std::clamp((p - s.startPoint()).dotProduct(d) / d.dotProduct(d), 0.0, 1.0);
    best = std::min(best, p.distanceTo(s.startPoint() + d * t));
  }
  return best;
}

TEST_F(AreaProperty, AreasMatchTheOracleAndCurvesStayExact) {
  // These count sample points that pass the filter below, not edges, and include points on curves
  // the contour does not cut.
  int crossedArcs = 0, crossedEllipses = 0;
  for (size_t k = 0; k < std::size(kCases); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    const Case c = parse(kCases[k]);
    db = std::make_unique<AcDbDatabase>(true);
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    auto* contour = new AcDbPolyline();
    for (int i = 0; i < c.contour.length(); ++i) contour->addVertexAt(i, c.contour[i].convert2d());
    contour->setClosed(true);
    const AcDbObjectId contourId = add(contour);
    const AcDbObjectId shape = addShape(c);
    ASSERT_FALSE(shape.isNull());

    // The engine replaces the ids in this array with those of the results, so work[0] is the
    // source before the call and the trimmed piece after it.
    AcDbObjectIdArray work{shape};
    trimByContour(contourId, work, TrimCopySettings(), L"*Model_Space", L"en-US");
    ASSERT_EQ(work.length(), 1);
    AcDbObjectPointer<AcDbEntity> result(work[0], AcDb::kForRead);
    ASSERT_TRUE(result);
    double area = 0.0;
    if (const AcDbHatch* h = AcDbHatch::cast(result.object())) {
      ASSERT_TRUE(c.hatch);
      ASSERT_EQ(h->getArea(area), Acad::eOk);
    } else {
      const AcDbRegion* r = AcDbRegion::cast(result.object());
      ASSERT_TRUE(r != nullptr && !c.hatch);
      ASSERT_EQ(r->getArea(area), Acad::eOk);
    }
    // The tolerance is relative because the expected area comes from flattened curves: an area of
    // 50 may differ by 5e-5.
    EXPECT_NEAR(area, c.area, 1e-6 * c.area);

    // Points of the input's curves well inside the contour lie on a curve of
    // the same kind in the output.
    const Curved out = curvedEdges(result.object());
    for (const std::vector<InEdge>& loop : c.loops)
      for (const InEdge& e : loop) {
        if (e.kind == 'L') continue;
        // Samples at the middle of sixteen equal steps, f = 0.03125 to 0.96875, which keeps them
        // off the ends where edges meet.
        for (int s = 0; s < 16; ++s) {
          const AcGePoint2d p = e.at((s + 0.5) / 16);
          // Points within 1e-6 of the contour are skipped, since rounding could put them on either
          // side of the cut.
          if (isPointInContour(AcGePoint3d(p.x, p.y, 0), c.contour) != 1 || distanceToContour(p, c.contour) < 1e-6)
            continue;
          // Stays at 1e300 when the output has no curve of the right kind, so the assertion below
          // fails in that case too.
          double best = 1e300;
          if (e.kind == 'E') {
            ++crossedEllipses;
            for (const AcGeEllipArc3d& o : out.ellipses)
              best = std::min(best, o.closestPointTo(AcGePoint3d(p.x, p.y, 0)).distanceTo(AcGePoint3d(p.x, p.y, 0)));
          } else {
            ++crossedArcs;
            // An arc counts only if its centre and radius match the input's to 1e-9 of the radius.
            // The distance is then taken to the arc itself, so a piece of the same circle that
            // does not cover p fails as well.
            for (const AcGeCircArc2d& o : out.arcs)
              if (o.center().distanceTo(e.arc.center()) < 1e-9 * e.arc.radius() &&
                  std::fabs(o.radius() - e.arc.radius()) < 1e-9 * e.arc.radius())
                best = std::min(best, o.closestPointTo(p).distanceTo(p));
          }
          ASSERT_LT(best, 1e-9 * 100) << e.kind << " edge point (" << p.x << ", " << p.y << ") is on no curve of its kind";
        }
      }
  }
  // Guards against a run that checks next to nothing. An edge gives at most 16 points, so more
  // than 1000 needs at least 63 arcs or circles, and more than 300 at least 19 elliptical arcs.
  EXPECT_GT(crossedArcs, 1000);
  EXPECT_GT(crossedEllipses, 300);
}

}  // namespace
