// Multilines cut at the contour: the inside stretches become new multilines
// that lie exactly where those stretches of the source lay (same vertices in
// the same direction, so the same side for top and bottom justification, and
// element lines on the source's), with its style, scale, justification,
// colour, layer and linetype; nothing else is left in the drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "host/db/ents/ents_mline.h"
#include "host/db/mlinestyle.h"
#include "trim_testkit.h"

namespace {

using trimkit::drawing;

// Layer NOTES (off, locked), linetype DASHED, and a three-element style THREE
// (offsets 1, 0.25, -1).
const std::string kTables = trimkit::kNotesTables;

struct Spec {
  std::vector<AcGePoint3d> points;
  Mline::MlineJustification just = Mline::kTop;
  double scale = 1.0;
  bool closed = false;
};

double distanceToChain(const AcGePoint3d& p, const AcGePoint3dArray& chain, bool closed) {
  double best = 1e300;
  const int n = chain.length();
  for (int i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
    const AcGePoint3d a = chain[i], b = chain[(i + 1) % n];
    const AcGeVector3d ab = b - a;
    double t = ab.lengthSqrd() > 0 ? (p - a).dotProduct(ab) / ab.lengthSqrd() : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, p.distanceTo(a + ab * t));
  }
  return best;
}

class MlineCut : public trimkit::EngineTest {
 protected:
  AcDbObjectId threeStyle;

  void loadWithStyle() {
    load(drawing("", "", kTables));
    AcDbObjectPointer<AcDbDictionary> nod(db->namedObjectsDictionaryId(), AcDb::kForRead);
    AcDbDictionary* styles = nullptr;
    ASSERT_EQ(nod->getAt(L"ACAD_MLINESTYLE", styles, AcDb::kForWrite), Acad::eOk);
    auto* st = new AcDbMlineStyle();
    st->setName(L"THREE");
    st->elements().clear();
    for (double off : {1.0, 0.25, -1.0}) {
      AcDbMlineStyle::Element e;
      e.offset = off;
      e.color.setColorIndex(256);
      st->elements().push_back(e);
    }
    ASSERT_EQ(styles->setAt(L"THREE", st, threeStyle), Acad::eOk);
    st->close();
    styles->close();
  }

  AcDbObjectId add(const Spec& s) {
    auto* m = new AcDbMline();
    m->setDatabaseDefaults();
    m->setStyle(threeStyle);
    m->setJustification(s.just);
    m->setScale(s.scale);
    for (const AcGePoint3d& p : s.points) EXPECT_EQ(m->appendSeg(p), Acad::eOk);
    m->setClosedMline(s.closed);
    m->setColorIndex(3);
    m->setLayer(L"NOTES");
    m->setLinetype(L"DASHED");
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, m), Acad::eOk);
    m->close();
    ms.close();
    initial = modelSpace();
    return id;
  }

  std::vector<AcGePoint3d> vertices(AcDbObjectId id) {
    AcDbObjectPointer<AcDbMline> m(id, AcDb::kForRead);
    std::vector<AcGePoint3d> out;
    for (int i = 0; i < m->numVertices(); ++i) out.push_back(m->vertexAt(i));
    return out;
  }

  // The piece keeps every property, and each of its element lines lies on the
  // source's line of that element.
  void expectOnSource(AcDbObjectId piece, AcDbObjectId source) {
    AcDbObjectPointer<AcDbMline> p(piece, AcDb::kForRead), s(source, AcDb::kForRead);
    ASSERT_TRUE(p && s);
    EXPECT_EQ(p->style(), s->style());
    EXPECT_EQ(p->justification(), s->justification());
    EXPECT_EQ(p->scale(), s->scale());
    EXPECT_EQ(p->colorIndex(), 3);
    EXPECT_EQ(p->layerName(), "NOTES");
    EXPECT_EQ(p->linetypeName(), "DASHED");
    EXPECT_FALSE(p->closedMline());
    ASSERT_EQ(p->numElements(), 3);
    for (int k = 0; k < 3; ++k) {
      AcGePoint3dArray mine = p->elementPoints(k), theirs = s->elementPoints(k);
      for (const AcGePoint3d& q : mine)
        EXPECT_LT(distanceToChain(q, theirs, s->closedMline()), 1e-9) << "element " << k;
    }
  }
};

void expectVertices(const std::vector<AcGePoint3d>& got, const std::vector<AcGePoint3d>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_LT(got[i].distanceTo(want[i]), 1e-9) << "vertex " << i << ": " << got[i].x << "," << got[i].y;
}

TEST_F(MlineCut, InsideStretchesBecomeMultilinesWhereTheSourceLay) {
  struct Case {
    const char* name;
    Spec spec;
    std::vector<std::vector<AcGePoint3d>> pieces;
  } cases[] = {
      {"straight, crossing once", {{{-5, 5, 0}, {5, 5, 0}}}, {{{0, 5, 0}, {5, 5, 0}}}},
      {"straight, against the edge, bottom", {{{15, 5, 0}, {5, 5, 0}}, Mline::kBottom}, {{{10, 5, 0}, {5, 5, 0}}}},
      {"bent, in and out", {{{-5, 2, 0}, {5, 2, 0}, {5, 15, 0}}, Mline::kZero, 0.5},
       {{{0, 2, 0}, {5, 2, 0}, {5, 10, 0}}}},
      {"out and back in", {{{2, 5, 0}, {15, 5, 0}, {15, 7, 0}, {2, 7, 0}}, Mline::kTop, 2.0},
       // In the order of the guide, which runs from the last vertex.
       {{{10, 7, 0}, {2, 7, 0}}, {{2, 5, 0}, {10, 5, 0}}}},
      // The closed multiline's first vertex lies inside: its inside stretch
      // runs across where the host starts the guide.
      {"closed, first vertex inside", {{{2, 2, 0}, {12, 2, 0}, {12, 8, 0}, {2, 8, 0}}, Mline::kBottom, 1.0, true},
       {{{10, 8, 0}, {2, 8, 0}, {2, 2, 0}, {10, 2, 0}}}},
      {"closed, first vertex outside", {{{12, 2, 0}, {12, 8, 0}, {2, 8, 0}, {2, 2, 0}}, Mline::kTop, 1.0, true},
       {{{10, 8, 0}, {2, 8, 0}, {2, 2, 0}, {10, 2, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadWithStyle();
    AcDbObjectId src = add(c.spec);
    AcDbObjectIdArray work{src};
    trimByContour(contour, work, TrimCopySettings{}, L"*Model_Space", L"en-US");
    ASSERT_EQ(static_cast<size_t>(work.length()), c.pieces.size()) << ::testing::PrintToString(kinds(work));
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(dxfName(work[static_cast<int>(i)]), "MLINE");
      expectVertices(vertices(work[static_cast<int>(i)]), c.pieces[i]);
      expectOnSource(work[static_cast<int>(i)], src);
    }
    EXPECT_TRUE(leftovers(work).isEmpty()) << "the guide and the copy are gone";
    expectVertices(vertices(src), c.spec.points);
    EXPECT_EQ(printed, "");
  }
}

}  // namespace
