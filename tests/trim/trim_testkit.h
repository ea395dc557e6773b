// A drawing read from DXF text, the engine run on it in this process, and the
// questions the tests ask afterwards: what the fragment holds, what is left in
// model space, what was printed and how the meter moved.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/db/database.h"
#include "host/db/dbcurve.h"
#include "host/db/ents/ents_sortents.h"
#include "host/db/symtab.h"
#include "host/dxf/document_reader.h"
#include "host/ed/editor.h"
#include "host/ed/progress.h"
#include "host/ed/transcript.h"
#include "settings/trim_copy_settings.h"
#include "trim/builders.h"
#include "trim/trim_engine.h"

namespace trimkit {

// The 10 x 10 square contour every fixture uses, handle C0.
inline const char* kSquareContour =
    "0\nLWPOLYLINE\n5\nC0\n8\n0\n90\n4\n70\n1\n"
    "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n";

// A layer NOTES (off and locked) and a linetype DASHED.
inline const char* kNotesTables =
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nDASHED\n70\n0\n3\nDashed\n72\n65\n73\n2\n40\n0.75\n"
    "49\n0.5\n49\n-0.25\n0\nENDTAB\n"
    "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nNOTES\n70\n4\n62\n-7\n6\nCONTINUOUS\n0\nENDTAB\n"
    "0\nENDSEC\n";

inline std::string drawing(const std::string& entities, const std::string& blocks = "",
                           const std::string& tables = "") {
  std::string s = tables;
  if (!blocks.empty()) s += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  s += "0\nSECTION\n2\nENTITIES\n" + std::string(kSquareContour) + entities + "0\nENDSEC\n0\nEOF\n";
  return s;
}

inline std::string line(const char* handle, double x1, double y1, double x2, double y2, const char* layer = "0") {
  return "0\nLINE\n5\n" + std::string(handle) + "\n8\n" + layer + "\n10\n" + std::to_string(x1) + "\n20\n" +
         std::to_string(y1) + "\n30\n0.0\n11\n" + std::to_string(x2) + "\n21\n" + std::to_string(y2) + "\n31\n0.0\n";
}

class EngineTest : public ::testing::Test {
 protected:
  std::unique_ptr<AcDbDatabase> db;
  std::string printed;
  std::vector<vqed::ProgressEvent> meter;
  AcDbObjectId contour;
  AcDbObjectIdArray initial;  // model space before the run

  void SetUp() override {
    vqed::resetEditor();
    vqed::setTranscriptSink([this](std::string_view s) { printed += s; });
    vqed::setProgressObserver([this](const vqed::ProgressEvent& e) { meter.push_back(e); });
  }
  void TearDown() override {
    EXPECT_TRUE(acdbOpenObjectsReport().empty()) << "objects left open";
    vqed::setProgressObserver(nullptr);
    vqed::setTranscriptSink(nullptr);
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    vqed::resetEditor();
  }

  void load(const std::string& dxf) {
    db = std::make_unique<AcDbDatabase>(false);
    DxfDocumentReader reader(db.get());
    ASSERT_TRUE(reader.readBuffer(dxf, "fixture.dxf")) << reader.error();
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    contour = id("C0");
    initial = modelSpace();
  }

  AcDbObjectId id(const std::string& handle) const {
    AcDbObjectId out;
    EXPECT_EQ(db->getAcDbObjectId(out, false, AcDbHandle(std::stoull(handle, nullptr, 16))), Acad::eOk) << handle;
    return out;
  }

  AcDbObjectIdArray modelSpace() const {
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForRead);
    return ms->entityIds();
  }

  // Runs the engine on the listed handles (the selection) and returns the result.
  AcDbObjectIdArray run(const std::vector<std::string>& handles, TrimCopySettings settings = {},
                        const std::wstring& locale = L"en-US") {
    AcDbObjectIdArray work;
    for (const std::string& h : handles) work.append(id(h));
    trimByContour(contour, work, settings, L"*Model_Space", locale);
    return work;
  }

  // Objects of model space now that were neither there before nor named in the
  // result: what a run leaked.
  AcDbObjectIdArray leftovers(const AcDbObjectIdArray& result) const {
    AcDbObjectIdArray out;
    for (const AcDbObjectId& e : modelSpace())
      if (!initial.contains(e) && !result.contains(e)) out.append(e);
    return out;
  }

  std::string dxfName(AcDbObjectId oid) const {
    AcDbObjectPointer<AcDbObject> o(oid, AcDb::kForRead);
    return o ? o->isA()->dxfName() : std::string("?");
  }

  std::vector<std::string> kinds(const AcDbObjectIdArray& ids) const {
    std::vector<std::string> out;
    for (const AcDbObjectId& i : ids) out.push_back(dxfName(i));
    return out;
  }

  // Draw order of model space, by handle value.
  std::vector<uint64_t> drawOrder() const {
    std::vector<uint64_t> order;
    AcDbSortentsTable* table = nullptr;
    {
      AcDbObjectPointer<AcDbEntity> anyEntity(contour, AcDb::kForRead);
      table = sortentsTableOf(anyEntity.object());
    }
    EXPECT_NE(table, nullptr);
    if (table) {
      table->drawOrder(order);
      table->close();
    }
    return order;
  }
};

}  // namespace trimkit
