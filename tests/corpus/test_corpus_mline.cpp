// Multilines written by other programs: built anew through the host's own
// calls from their vertices, style, scale and justification, they get the
// directions, miters and element offsets the files hold, so the multilines the
// host writes are drawn alike elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/db/database.h"
#include "host/db/ents/ents_mline.h"
#include "host/db/symtab.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = VQ_CORPUS_DIR;

// Files holding multilines: top, zero and bottom justification, scales from
// 1 to 20, a closed one, bends both ways.
const char* const kFiles[] = {
    "jscad-sample-files/dxf/autocad2017/2Dmlines.dxf",
    "zcad/common/data/examples/test_dxf/sample_base.dxf",
    "libredwg/test/test-data/example_2000.dxf",
    "netdxf/TestDxfDocument/sample.dxf",
    "libredwg/test/test-data/2000/TS1.dxf",
};

TEST(CorpusMline, RebuiltMultilinesMatchTheFiles) {
  std::error_code ec;
  if (!fs::is_directory(kCorpus, ec)) GTEST_SKIP() << "corpus folder " << kCorpus << " not found";
  int checked = 0;
  for (const char* rel : kFiles) {
    SCOPED_TRACE(rel);
    AcDbDatabase db(false);
    std::string err;
    ASSERT_EQ(db.readDxfFile((kCorpus / rel).string(), &err), Acad::eOk) << err;
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForRead);
    for (const AcDbObjectId& id : ms->entityIds()) {
      AcDbObjectPointer<AcDbMline> read(id, AcDb::kForRead);
      if (!read) continue;
      SCOPED_TRACE(read->handle().value());
      AcDbMline fresh;
      ASSERT_EQ(fresh.setNormal(read->normal()), Acad::eOk);
      if (!read->style().isNull()) {
        ASSERT_EQ(fresh.setStyle(read->style()), Acad::eOk);
      }
      ASSERT_EQ(fresh.setJustification(read->justification()), Acad::eOk);
      ASSERT_EQ(fresh.setScale(read->scale()), Acad::eOk);
      for (int i = 0; i < read->numVertices(); ++i) ASSERT_EQ(fresh.appendSeg(read->vertexAt(i)), Acad::eOk);
      ASSERT_EQ(fresh.setClosedMline(read->closedMline()), Acad::eOk);
      ASSERT_EQ(fresh.numVertices(), read->numVertices());
      ASSERT_EQ(fresh.numElements(), read->numElements());
      for (int i = 0; i < read->numVertices(); ++i) {
        SCOPED_TRACE(i);
        const AcDbMline::Vertex &a = fresh.vertexData(i), &b = read->vertexData(i);
        EXPECT_LT((a.direction - b.direction).length(), 1e-6) << a.direction.x << "," << a.direction.y;
        EXPECT_LT((a.miter - b.miter).length(), 1e-6) << a.miter.x << "," << a.miter.y;
        for (int k = 0; k < read->numElements(); ++k) {
          ASSERT_FALSE(b.params[static_cast<size_t>(k)].isEmpty());
          // The first parameter places the element; later ones are breaks the
          // program made (trimmed ends), not part of the geometry built here.
          EXPECT_NEAR(a.params[static_cast<size_t>(k)][0], b.params[static_cast<size_t>(k)][0], 1e-6 * read->scale());
        }
      }
      ++checked;
    }
    ms.close();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  EXPECT_EQ(checked, 9) << "multilines compared";
}

}  // namespace
