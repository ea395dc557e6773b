// AcDbLayout: a model or paper layout, tied to its block record. The plot
// settings part is kept as read (the host does not plot).
#pragma once
#include "host/db/dictionary.h"

class AcDbPlotSettings : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbPlotSettings)
 public:
  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;
  // Plot settings of a new layout: what the host writes for an unplotted sheet.
  void setDefaultPlotSettings(bool modelType);
  std::string pageSetupName;
  DxfTagList plotTags;  // everything of the AcDbPlotSettings subclass after group 1
};

class AcDbLayout : public AcDbPlotSettings {
  ACRX_DECLARE_MEMBERS(AcDbLayout)
 public:
  const std::string& layoutName() const { return mName; }
  void setLayoutName(std::string n) { mName = std::move(n); }
  int tabOrder() const { return mTabOrder; }
  void setTabOrder(int t) { mTabOrder = t; }
  uint64_t blockTableRecordHandle() const { return mBlock; }
  void setBlockTableRecordHandle(uint64_t h) { mBlock = h; }
  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  std::string mName;
  int mFlags = 1;
  int mTabOrder = 0;
  AcGePoint3d mLimMin{0, 0, 0}, mLimMax{420, 297, 0};
  AcGePoint3d mInsBase, mExtMin{1e20, 1e20, 1e20}, mExtMax{-1e20, -1e20, -1e20};
  double mElevation = 0.0;
  AcGePoint3d mUcsOrg;
  AcGeVector3d mUcsX{1, 0, 0}, mUcsY{0, 1, 0};
  int mUcsType = 1;
  uint64_t mBlock = 0;
  uint64_t mLastViewport = 0;
  DxfTagList mTail;  // 345/346 and other groups after the UCS type
};

// Builds what a drawing needs and lacks: the nine tables, their standard
// records, model and paper space with their layouts, and the named-object
// dictionary with ACAD_GROUP, ACAD_LAYOUT, ACAD_MLINESTYLE and plot styles.
// Used for new drawings and to complete drawings read from older files.
void ensureDrawingStructure(AcDbDatabase* db);
