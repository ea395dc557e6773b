// Regions read from and written to drawings of every version: their model
// from the modeler data, the data written back byte for byte while nothing
// changes and made anew from the model when it does, in the form each version
// holds; what cannot be read is kept as read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbline.h"
#include "host/db/database.h"
#include "host/db/ents/ents_region.h"
#include "host/db/modeler/sat_document.h"
#include "host/db/modeler/sat_dxf.h"
#include "host/db/symtab.h"
#include "modeler_testkit.h"

using namespace modelerkit;
namespace fs = std::filesystem;

namespace {

// Ids come in slot order. WrittenDrawings::add pairs the regions of a drawing with those of its
// reread copy by position, so it depends on both databases listing them in the same order.
std::vector<AcDbObjectId> regionsOf(AcDbDatabase& db) {
  std::vector<AcDbObjectId> out;
  for (uint32_t s = 0; s < db.slotCount(); ++s) {
    AcDbObject* o = db.objectAt(s);
    if (o && !o->isErased() && AcDbRegion::cast(o)) out.push_back(o->objectId());
  }
  return out;
}

double areaOf(AcDbObjectId id) {
  // The region is opened here, so it must not be open for write at the call.
  AcDbObjectPointer<AcDbRegion> r(id, AcDb::kForRead);
  // No region has a negative area, so a getArea that fails without setting its result also misses
  // the caller's expected value.
  double a = -1.0;
  EXPECT_EQ(r->getArea(a), Acad::eOk) << r->modelerNote();
  return a;
}

// Areas by the shoelace formula on the corpus regions' vertices.
const double kRect = 12910556.411860555, kQuad = 2294313.974111759;
// The fixtures: a 10 x 10 square; 20 x 20 less a circle of radius 4; half an
// ellipse of radii 10 and 5 over a cubic whose area to the axis is 84.
const double kSquare = 100.0, kHole = 400.0 - 16.0 * M_PI, kEllipseSpline = 25.0 * M_PI + 84.0;

// The expected areas stand in slot order, which for the shared corpus drawing is the rectangle and
// then the quadrilateral.
TEST(ModelerRegions, RegionsOfEveryVersionReadAsTheirShapes) {
  struct Case {
    std::string path;
    std::vector<double> areas;
  } cases[] = {
      {corpus("libredwg/test/test-data/example_2000.dxf"), {kRect, kQuad}},
      {corpus("libredwg/test/test-data/example_2004.dxf"), {kRect, kQuad}},
      {corpus("libredwg/test/test-data/example_2007.dxf"), {kRect, kQuad}},
      {corpus("libredwg/test/test-data/example_2010.dxf"), {kRect, kQuad}},
      {corpus("libredwg/test/test-data/example_2013.dxf"), {kRect, kQuad}},
      {corpus("libredwg/test/test-data/example_2018.dxf"), {kRect, kQuad}},
      {corpus("libredwg/test/test-data/example_2018.dxfb"), {kRect}},
      {fixture("region_square_r2000.dxf"), {kSquare}},
      {fixture("region_hole_r2010.dxf"), {kHole}},
      {fixture("region_ellipse_spline_r2007.dxf"), {kEllipseSpline}},
  };
  for (const Case& c : cases) {
    auto db = readDrawing(c.path);
    std::vector<AcDbObjectId> ids = regionsOf(*db);
    ASSERT_EQ(ids.size(), c.areas.size()) << c.path;
    for (size_t i = 0; i < ids.size(); ++i) {
      AcDbObjectPointer<AcDbRegion> r(ids[i], AcDb::kForRead);
      EXPECT_TRUE(r->hasModel()) << c.path << ": " << r->modelerNote();
      // Building the model while reading must not mark the data as out of date; otherwise an
      // untouched region would be made anew on writing instead of going back byte for byte.
      EXPECT_TRUE(r->isModelerDataCurrent()) << c.path;
      r.close();
      // The tolerance is relative: about 0.013 for the rectangle of 12.9 million, 1e-7 for the
      // square of 100.
      EXPECT_NEAR(areaOf(ids[i]), c.areas[i], 1e-9 * c.areas[i]) << c.path;
    }
  }
}

TEST(ModelerRegions, FixtureEdgesKeepTheirKinds) {
  auto db = readDrawing(fixture("region_ellipse_spline_r2007.dxf"));
  // at(0) throws when the drawing has no region, which fails the test instead of reading past the
  // end.
  AcDbObjectPointer<AcDbRegion> r(regionsOf(*db).at(0), AcDb::kForRead);
  ASSERT_EQ(r->model().faces.size(), 1u);
  const AcGeRegionLoop& outer = r->model().faces[0].outer;
  ASSERT_EQ(outer.edges.size(), 2u);
  // A true ellipse keeps its own kind, while the circle in the hole drawing below has to come out
  // as an arc.
  EXPECT_EQ(outer.edges[0].kind, AcGeRegionEdge::kEllipse);
  EXPECT_EQ(outer.edges[1].kind, AcGeRegionEdge::kNurbs);
  r.close();
  auto hole = readDrawing(fixture("region_hole_r2010.dxf"));
  AcDbObjectPointer<AcDbRegion> h(regionsOf(*hole).at(0), AcDb::kForRead);
  ASSERT_EQ(h->model().faces.size(), 1u);
  ASSERT_EQ(h->model().faces[0].holes.size(), 1u);
  ASSERT_EQ(h->model().faces[0].holes[0].edges.size(), 1u);
  EXPECT_EQ(h->model().faces[0].holes[0].edges[0].kind, AcGeRegionEdge::kArc) << "a circle stays a circle";
}

// The kinds of a region's edges face by face, loop by loop ("L L L L|A").
std::string kinds(const AcDbRegion& r) {
  // A slash opens each face and a bar each loop, followed by one letter per edge. The ellipse and
  // spline fixture, with one face and one loop of two edges, gives "/|EN".
  std::string out;
  auto loop = [&](const AcGeRegionLoop& l) {
    out += '|';
    // The letters are indexed by the edge's kind, so their order has to follow the enum: line,
    // arc, ellipse, NURBS.
    for (const AcGeRegionEdge& e : l.edges) out += "LAEN"[e.kind];
  };
  for (const AcGeRegionFace& f : r.model().faces) {
    out += '/';
    loop(f.outer);
    for (const AcGeRegionLoop& h : f.holes) loop(h);
  }
  return out;
}

// Regions written as a version read back as the same shapes; ezdxf then opens
// each drawing and finds data of the version's form ("sat VERSION" or "sab
// SIGNATURE"), all drawings in one run.
class WrittenDrawings {
 public:
  // Writes db as version v, reads the file back and compares shape, place and area with the
  // regions still in memory. The file then stays on disk for the destructor's ezdxf run. The
  // caller must have closed its regions, since they are opened for read here.
  void add(AcDbDatabase& db, AcDb::AcDbDwgVersion v, const std::vector<double>& areas, const std::string& form,
           const std::string& what) {
    db.setOriginalFileVersion(v);
    // The name is the number of drawings queued so far, so the queued files of one object do not
    // overwrite each other.
    std::string out = tempPath(std::to_string(mPaths.size()) + ".dxf");
    writeDrawing(db, out);
    std::vector<AcDbObjectId> written = regionsOf(db);
    auto back = readDrawing(out);
    std::vector<AcDbObjectId> ids = regionsOf(*back);
    // Both counts are checked before the loop indexes ids, written and areas together. A failed
    // ASSERT returns from this method alone, and the drawing is then not queued.
    ASSERT_EQ(ids.size(), areas.size()) << what;
    ASSERT_EQ(written.size(), areas.size()) << what;
    for (size_t i = 0; i < ids.size(); ++i) {
      AcDbObjectPointer<AcDbRegion> r(ids[i], AcDb::kForRead), w(written[i], AcDb::kForRead);
      ASSERT_TRUE(r->hasModel()) << what << ": " << r->modelerNote();
      // Equal areas could hide a curve replaced by a close approximation; equal kinds rule that
      // out.
      EXPECT_EQ(kinds(*r.object()), kinds(*w.object())) << what;
      // Area and kinds do not change when a region moves, so the plane's origin is compared on its
      // own.
      EXPECT_LT((r->planeToWorld().translation() - w->planeToWorld().translation()).length(), 1e-9) << what;
      r.close();
      w.close();
      EXPECT_NEAR(areaOf(ids[i]), areas[i], 1e-9 * areas[i]) << what;
    }
    // The four lists are filled together and after the last ASSERT, which keeps entry k of each on
    // the same drawing.
    mPaths.push_back(out);
    mForms.push_back(form);
    mWhat.push_back(what);
    mCounts.push_back(areas.size());
  }

  // The ezdxf checks run when the object leaves the test's body, so their failures still count for
  // that test. Fatal assertions cannot be used in a destructor, so these are all EXPECTs. Reports
  // are matched to drawings by position.
  ~WrittenDrawings() {
    std::vector<std::string> reports = ezdxfModelerReports(mPaths);
    for (size_t k = 0; k < mPaths.size(); ++k) {
      const std::string& report = reports[k];
      EXPECT_EQ(report.rfind("ok\n", 0), 0u) << mWhat[k] << "\n" << report;
      // Every region line: "REGION sat LINES VERSION ..." or "REGION sab BYTES SIGNATURE".
      std::istringstream lines(report);
      std::string line;
      size_t seen = 0;
      while (std::getline(lines, line)) {
        // Drawings from the corpus hold solids as well, and their lines do not count here.
        if (line.rfind("REGION ", 0) != 0) continue;
        ++seen;
        std::istringstream w(line);
        std::string kind, enc, count, rest;
        w >> kind >> enc >> count;
        std::getline(w, rest);
        // The count is dropped because it varies with the drawing, and the rest is cut to the
        // length of the form. For "REGION sat 57 400 ..." and the form "sat 400 ", rest begins "
        // 400 " and 8 - 3 = 5 characters of it are kept, giving "sat 400 ". The blank at the end
        // of a form stops 400 from matching 4000. The bare form "sab" keeps nothing of rest and
        // checks the encoding alone.
        EXPECT_EQ(enc + rest.substr(0, mForms[k].size() - enc.size()), mForms[k]) << mWhat[k] << ": " << line;
      }
      // Catches a region that ezdxf passed over without an error.
      EXPECT_EQ(seen, mCounts[k]) << mWhat[k] << "\n" << report;
      fs::remove(mPaths[k]);
    }
  }

 private:
  // Parallel lists with one entry for each drawing that passed add().
  std::vector<std::string> mPaths, mForms, mWhat;
  std::vector<size_t> mCounts;
};

// Moving a region makes its held data out of date, which forces the writer to build new data from
// the model in the form of the target version.
TEST(ModelerRegions, ChangedRegionsAreWrittenAnewInEachVersionsForm) {
  struct Version {
    AcDb::AcDbDwgVersion v;
    const char* form;  // what ezdxf finds: the text's version, or the binary signature
  } versions[] = {
      {AcDb::kDHL_1015, "sat 400 "},        {AcDb::kDHL_1018, "sat 20800 "},
      {AcDb::kDHL_1021, "sat 21200 "},      {AcDb::kDHL_1024, "sat 21500 "},
      {AcDb::kDHL_1027, "sab ACIS BinaryFile"}, {AcDb::kDHL_1032, "sab ASM BinaryFile4"},
  };
  // Declared outside both loops, so that the two fixtures in six versions make twelve drawings for
  // a single ezdxf run.
  WrittenDrawings written;
  for (const char* name : {"region_hole_r2010.dxf", "region_ellipse_spline_r2007.dxf"}) {
    for (const Version& ver : versions) {
      // Read afresh for each version, so that moves do not add up and each pass starts from the
      // data as stored.
      auto db = readDrawing(fixture(name));
      AcDbObjectId id = regionsOf(*db).at(0);
      // A rotation and a shift keep the area, so the value before the move is also the one
      // expected after it.
      double before = areaOf(id);
      {
        AcDbObjectPointer<AcDbRegion> r(id, AcDb::kForWrite);
        ASSERT_EQ(r->transformBy(AcGeMatrix3d::translation({5, -3, 0}) * AcGeMatrix3d::rotation(0.3, {0, 0, 1})),
                  Acad::eOk);
        // This flag is the point of the setup: were the data still current, the writer could put
        // the old bytes back and no new data would be tested.
        EXPECT_FALSE(r->isModelerDataCurrent());
      }
      written.add(*db, ver.v, {before}, ver.form, std::string(name) + " as " + dwgVersionName(ver.v));
    }
  }
}

// Here no modeler data was ever read, so whatever is written has to come from the model alone.
TEST(ModelerRegions, ARegionMadeFromCurvesIsWrittenForEveryVersion) {
  WrittenDrawings written;
  for (AcDb::AcDbDwgVersion v : {AcDb::kDHL_1015, AcDb::kDHL_1018, AcDb::kDHL_1021, AcDb::kDHL_1024,
                                 AcDb::kDHL_1027, AcDb::kDHL_1032}) {
    AcDbDatabase db;
    AcDbCircle circle(AcGePoint3d(3, 4, 0), AcGeVector3d::kZAxis, 2.5);
    AcDbVoidPtrArray curves, regions;
    curves.append(&circle);
    ASSERT_EQ(AcDbRegion::createFromCurves(curves, regions), Acad::eOk);
    ASSERT_EQ(regions.length(), 1);
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
    // createFromCurves hands back a raw pointer that belongs to the caller until the append gives
    // the region to the database.
    auto* r = static_cast<AcDbRegion*>(regions[0]);
    ASSERT_EQ(ms->appendAcDbEntity(r), Acad::eOk);
    // The region and the block table record are closed before add(), which writes the drawing and
    // opens the regions itself.
    r->close();
    ms.close();
    // The area is pi times 6.25, about 19.63. From kDHL_1027 on the data is binary; the comparison
    // relies on the version enum rising with the versions. The short forms check the encoding and
    // not the version number.
    written.add(db, v, {M_PI * 2.5 * 2.5}, v >= AcDb::kDHL_1027 ? "sab" : "sat ", dwgVersionName(v));
  }
}

TEST(ModelerRegions, DataReadInOneFormIsWrittenInTheOtherWhenTheVersionNeedsIt) {
  // Text data going into an R2018 drawing, binary data into an R2010 one.
  WrittenDrawings written;
  auto text = readDrawing(fixture("region_hole_r2010.dxf"));
  // The regions here are not changed; the target version alone makes the data as held unusable, so
  // it has to be converted.
  written.add(*text, AcDb::kDHL_1032, {kHole}, "sab ASM BinaryFile4", "R2010 data as R2018");
  auto binary = readDrawing(corpus("libredwg/test/test-data/example_2018.dxf"));
  written.add(*binary, AcDb::kDHL_1024, {kRect, kQuad}, "sat 21500 ", "R2018 data as R2010");
}

// One record of a good region is exchanged for one the region reader does not take. The region
// must then lose its model, say why, refuse an area, and still carry its data through a move and a
// write.
TEST(ModelerRegions, DataThatIsNotARegionIsKeptAsReadAndSaysWhy) {
  // A planar face bounded by a helix, and a cylinder face: neither is read.
  struct Case {
    const char* from;
    const char* to;
    const char* why;
  } cases[] = {
      {"straight-curve $-1 -1 $-1 0 20 0 0 -1 0 I I #", "helix-curve $-1 -1 $-1 0 20 0 0 -1 0 I I #",
       "curves of this kind are not read"},
      {"plane-surface $-1 -1 $-1 10 10 0 0 0 1 1 0 0 forward_v I I I I #",
       "cone-surface $-1 -1 $-1 10 10 0 0 0 1 10 0 0 1 I I 0 1 10 forward I I I I #", "is not planar"},
  };
  for (const Case& c : cases) {
    auto db = readDrawing(fixture("region_hole_r2010.dxf"));
    AcDbObjectId id = regionsOf(*db).at(0);
    {
      AcDbObjectPointer<AcDbRegion> r(id, AcDb::kForWrite);
      std::string text = satTextFromDxfTags(r->modelerData().tags());
      size_t at = text.find(c.from);
      // Guards the replace below, which would throw if the fixture did not contain the record.
      ASSERT_NE(at, std::string::npos) << c.from;
      // One whole record replaces another, so the record count stays the same and the $ pointers
      // of the other records still name the right ones.
      text.replace(at, std::strlen(c.from), c.to);
      VqModelerData d = r->modelerData();
      d.setText(text);
      // Setting the data reads it again, so hasModel() and the note below speak of the altered
      // text.
      r->setModelerData(d);
      EXPECT_FALSE(r->hasModel());
      EXPECT_NE(r->modelerNote().find(c.why), std::string::npos) << r->modelerNote();
      double a;
      EXPECT_EQ(r->getArea(a), Acad::eNotApplicable);
      // It still follows moves the modeler can hold, exactly.
      ASSERT_EQ(r->transformBy(AcGeMatrix3d::translation({1, 2, 3})), Acad::eOk);
      AcGeMatrix3d stretch;
      // Doubling y alone is no similarity, and the transform record has just one scale, so the
      // move must be refused.
      stretch.entry[1][1] = 2.0;
      EXPECT_EQ(r->transformBy(stretch), Acad::eNotApplicable);
    }
    std::string out = tempPath("opaque.dxf");
    writeDrawing(*db, out);
    AcDbObjectPointer<AcDbRegion> r(id, AcDb::kForRead);
    std::vector<StoredData> written = storedData(out);
    ASSERT_EQ(written.size(), 1u);
    // Compared with the tags held after the move, not with those of the fixture, because the move
    // itself has changed the data.
    EXPECT_EQ(written[0].tags, r->modelerData().tags()) << "written as held";
    std::string text = satTextFromDxfTags(written[0].tags);
    EXPECT_NE(text.find(c.to), std::string::npos);
    // The nine numbers of the identity, the shift 1 2 3 and the scale 1. The accepted move is
    // there in full and the refused stretch has left no trace.
    EXPECT_NE(text.find("\ntransform $-1 -1 1 0 0 0 1 0 0 0 1 1 2 3 1 no_rotate no_reflect no_shear #"),
              std::string::npos)
        << text;
    fs::remove(out);
  }
}

// The bad number is put into a drawing by way of the library itself, and the line named in the
// reader's note is then looked up in that file.
TEST(ModelerRegions, MalformedDataNamesTheFileLine) {
  // The fixture's plane record with a number that is not finite.
  std::vector<StoredData> stored = storedData(fixture("region_square_r2000.dxf"));
  ASSERT_EQ(stored.size(), 1u);
  DxfTagList tags = stored[0].tags;
  bool changed = false;
  for (DxfStoredTag& t : tags) {
    // Values are stored in substituted form, so each has to be decoded before it can be compared
    // with clear text.
    std::string clear = satDecodeDxfLine(t.value);
    // Group 1 starts a line of modeler text, and only there can a record's beginning be matched.
    if (t.code != 1 || clear.rfind("plane-surface $-1 5 5 0", 0) != 0) continue;
    // The prefix "plane-surface $-1 5 5 0" is 23 characters long, so substr(23) is the untouched
    // rest of the record. 1e999 is beyond the range of a double.
    t.value = satEncodeDxfLine("plane-surface $-1 1e999 5 0" + clear.substr(23));
    changed = true;
  }
  ASSERT_TRUE(changed);
  std::string in = tempPath("malformed.dxf");
  {
    auto db = readDrawing(fixture("region_square_r2000.dxf"));
    AcDbObjectPointer<AcDbRegion> r(regionsOf(*db).at(0), AcDb::kForWrite);
    r->setModelerData(tags);
    EXPECT_FALSE(r->hasModel());
    r.close();
    // Data that gave no model is written as held, which is how the bad number gets into the file.
    writeDrawing(*db, in);
  }
  // Read: the region is kept as read, and its note names the file's line.
  auto db = readDrawing(in);
  AcDbObjectPointer<AcDbRegion> r(regionsOf(*db).at(0), AcDb::kForRead);
  EXPECT_FALSE(r->hasModel());
  const std::string& note = r->modelerNote();
  ASSERT_EQ(note.rfind("line ", 0), 0u) << note;
  EXPECT_NE(note.find("\"1e999\" is not a finite number"), std::string::npos) << note;
  // The note starts with "line ", five characters, and atoi stops at the first character after the
  // digits.
  int fileLine = std::atoi(note.c_str() + 5);
  std::ifstream f(in);
  std::string s;
  // The empty body is meant: reading fileLine lines one after another leaves the last of them in
  // s, counting from 1 as the note does.
  for (int i = 0; i < fileLine && std::getline(f, s); ++i) {
  }
  // getline keeps the carriage return of a CRLF file, and it is not part of the stored value.
  if (!s.empty() && s.back() == '\r') s.pop_back();
  EXPECT_EQ(satDecodeDxfLine(s).rfind("plane-surface $-1 1e999", 0), 0u) << note << " -> " << s;
  fs::remove(in);
}

}  // namespace
