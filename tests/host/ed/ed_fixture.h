// A fresh drawing, a fresh editor, scripted input and a captured transcript.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/db/curves/dbline.h"
#include "host/db/symtab.h"
#include "host/ed/editor.h"
#include "host/ed/transcript.h"

class EdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vqed::resetEditor();
    db = std::make_unique<AcDbDatabase>(true);
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    vqed::setTranscriptSink([this](std::string_view s) { out += s; });
    input("");
  }
  void TearDown() override {
    EXPECT_TRUE(acdbOpenObjectsReport().empty());
    vqed::setTranscriptSink(nullptr);
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    vqed::resetEditor();
  }
  void input(std::string s) { vqed::setLineSource(vqed::stringLineSource(std::move(s))); }

  AcDbObjectId addLine(AcGePoint3d a, AcGePoint3d b, const char* layer = nullptr, bool paper = false) {
    AcDbObjectPointer<AcDbBlockTableRecord> space(paper ? db->paperSpaceId() : db->modelSpaceId(),
                                                  AcDb::kForWrite);
    auto* line = new AcDbLine(a, b);
    if (layer) line->setLayerName(layer);
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, line), Acad::eOk);
    line->close();
    return id;
  }

  void addLayer(const wchar_t* name, bool frozen, bool off) {
    AcDbObjectPointer<AcDbLayerTable> table(db->layerTableId(), AcDb::kForWrite);
    auto* rec = new AcDbLayerTableRecord();
    rec->setName(name);
    rec->setIsFrozen(frozen);
    rec->setIsOff(off);
    AcDbObjectId id;
    ASSERT_EQ(table->add(id, rec), Acad::eOk);
    rec->close();
  }

  std::string out;
  std::unique_ptr<AcDbDatabase> db;
};
