// vq_snipta on block references, images and multilines inside drafthost: the whole
// transcript, the clips and multilines of the written drawing checked value by
// value, the sources and block definitions left as they were, and the written
// drawing opened by ezdxf, which must read back the same clip boundaries and
// multiline vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_kit.h"

using namespace e2ekit;

namespace {

std::string fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9f", v);
  std::string s = buf;
  return s == "-0.000000000" ? "0.000000000" : s;
}

// The contour C0 is the square (0,0)-(10,10). Block B holds a line from its
// origin to (5,5), a nested reference of block N and an attribute definition;
// *T1 is the block of table A6.
const std::string kBlocks =
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n8\n0\n2\nN\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nN\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n0\nENDBLK\n8\n0\n"
    "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nB\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n5.0\n21\n5.0\n31\n0.0\n"
    "0\nINSERT\n8\n0\n2\nN\n10\n1.0\n20\n2.0\n30\n0.0\n0\nENDBLK\n8\n0\n"
    "0\nBLOCK\n8\n0\n2\n*T1\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n3\n*T1\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n6.0\n21\n0.0\n31\n0.0\n0\nENDBLK\n8\n0\n"
    "0\nENDSEC\n";

std::string insert(const std::string& handle, double x, double y, const std::string& extra = "") {
  return "0\nINSERT\n5\n" + handle + "\n8\n0\n2\nB\n10\n" + fmt(x) + "\n20\n" + fmt(y) + "\n30\n0.0\n" + extra;
}

// A multiline of style Standard through the points, on layer WALLS, colour 3,
// linetype DASHED. Its vertex data are what the host computes; they matter
// little here, since the pieces are built anew.
std::string mline(const std::string& handle, int justification, double scale,
                  const std::vector<std::pair<double, double>>& pts) {
  std::string s = "0\nMLINE\n5\n" + handle + "\n8\nWALLS\n62\n3\n6\nDASHED\n100\nAcDbMline\n2\nStandard\n340\n5A\n40\n" +
                  fmt(scale) + "\n70\n" + std::to_string(justification) + "\n71\n1\n72\n" +
                  std::to_string(pts.size()) + "\n73\n2\n10\n" + fmt(pts[0].first) + "\n20\n" + fmt(pts[0].second) +
                  "\n30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n";
  for (size_t i = 0; i < pts.size(); ++i) {
    s += "11\n" + fmt(pts[i].first) + "\n21\n" + fmt(pts[i].second) + "\n31\n0.0\n";
    s += "12\n1.0\n22\n0.0\n32\n0.0\n13\n0.0\n23\n1.0\n33\n0.0\n";
    s += "74\n2\n41\n0.0\n41\n0.0\n75\n0\n74\n2\n41\n0.0\n41\n0.0\n75\n0\n";
  }
  return s;
}

const std::string kTables =
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nDASHED\n70\n0\n3\nDashed\n72\n65\n73\n2\n40\n0.75\n"
    "49\n0.5\n49\n-0.25\n0\nENDTAB\n"
    "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nWALLS\n70\n0\n62\n5\n6\nCONTINUOUS\n0\nENDTAB\n"
    "0\nENDSEC\n";

// A1 crosses the right edge, A2 lies inside, A3 is turned 30 degrees and
// scaled 2 x 0.5, A4 was clipped already (a triangle), A5 is a 2 x 2 multiple
// insert, A6 a table. Multiline B1 runs straight across the left edge, B2
// bends in and out through the top edge, B3 goes out and comes back in
// through the right edge, B4 lies inside.
const std::string kPlan =
    kTables + kBlocks + "0\nSECTION\n2\nENTITIES\n" +
    "0\nLWPOLYLINE\n5\nC0\n8\n0\n90\n4\n70\n1\n"
    "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n" +
    insert("A1", 8, 2) + insert("A2", 2, 2) + insert("A3", 3, 4, "41\n2.0\n42\n0.5\n50\n30.0\n") +
    "0\nINSERT\n5\nA4\n102\n{ACAD_XDICTIONARY\n360\nD1\n102\n}\n8\n0\n2\nB\n10\n1.0\n20\n1.0\n30\n0.0\n" +
    "0\nINSERT\n5\nA5\n8\n0\n100\nAcDbEntity\n100\nAcDbMInsertBlock\n2\nB\n10\n6.0\n20\n6.0\n30\n0.0\n"
    "70\n2\n71\n2\n44\n3.0\n45\n3.0\n" +
    "0\nACAD_TABLE\n5\nA6\n8\n0\n100\nAcDbEntity\n100\nAcDbBlockReference\n2\n*T1\n10\n7.0\n20\n1.0\n30\n0.0\n"
    "100\nAcDbTable\n90\n22\n91\n1\n92\n1\n93\n0\n" +
    mline("B1", 0, 2.0, {{-5, 5}, {5, 5}}) + mline("B2", 2, 0.5, {{2, 8}, {4, 12}, {8, 6}}) +
    mline("B3", 1, 1.0, {{2, 3}, {15, 3}, {15, 7}, {2, 7}}) + mline("B4", 0, 1.0, {{2, 1}, {4, 1}}) +
    "0\nENDSEC\n"
    "0\nSECTION\n2\nOBJECTS\n"
    "0\nDICTIONARY\n5\nD0\n330\n0\n100\nAcDbDictionary\n3\nACAD_MLINESTYLE\n350\nD5\n"
    "0\nDICTIONARY\n5\nD5\n330\nD0\n100\nAcDbDictionary\n3\nStandard\n350\n5A\n"
    "0\nMLINESTYLE\n5\n5A\n330\nD5\n100\nAcDbMlineStyle\n2\nStandard\n70\n0\n3\n\n62\n256\n51\n90.0\n52\n90.0\n"
    "71\n2\n49\n0.5\n62\n256\n6\nBYLAYER\n49\n-0.5\n62\n256\n6\nBYLAYER\n"
    "0\nDICTIONARY\n5\nD1\n330\nA4\n100\nAcDbDictionary\n280\n1\n3\nACAD_FILTER\n360\nD2\n"
    "0\nDICTIONARY\n5\nD2\n330\nD1\n100\nAcDbDictionary\n280\n1\n3\nSPATIAL\n360\nD3\n"
    "0\nSPATIAL_FILTER\n5\nD3\n330\nD2\n100\nAcDbFilter\n100\nAcDbSpatialFilter\n70\n3\n"
    "10\n0.0\n20\n0.0\n10\n4.0\n20\n0.0\n10\n0.0\n20\n4.0\n210\n0.0\n220\n0.0\n230\n1.0\n11\n0.0\n21\n0.0\n31\n0.0\n"
    "71\n1\n72\n0\n73\n0\n"
    "40\n1.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n1.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n1.0\n40\n0.0\n"
    "40\n1.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n1.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n1.0\n40\n0.0\n"
    "0\nENDSEC\n0\nEOF\n";

const std::string kSettings =
    "[TKZ_COPY]\nblockInclude=1\nblockTrim=1\nmlineInclude=1\nmlineTrim=1\nlinesegInclude=1\nlinesegTrim=1\n"
    "rotate=0\nscale=0\ntobuffer=0\n";

// Everything of the ENTITIES and OBJECTS sections, object by object, "TYPE
// HANDLE" first, and the handle of the object that owns it.
struct Obj {
  std::string type, handle, owner;
  std::vector<std::pair<std::string, std::string>> tags;
};

std::vector<Obj> objectsOf(const std::string& dxf) {
  std::vector<Obj> out;
  bool on = false;
  for (const auto& [code, value] : dxfTags(dxf)) {
    if (code == "2" && (value == "ENTITIES" || value == "OBJECTS")) {
      on = true;
      continue;
    }
    if (!on) continue;
    if (code == "0") {
      if (value == "ENDSEC") {
        on = false;
        continue;
      }
      out.push_back({value, "", "", {}});
      continue;
    }
    if (out.empty()) continue;
    Obj& o = out.back();
    if (code == "5" && o.handle.empty()) o.handle = value;
    else if (code == "330" && o.owner.empty()) o.owner = value;
    o.tags.emplace_back(code, value);
  }
  return out;
}

// The entity types of a block definition, in order.
std::vector<std::string> blockContents(const std::string& dxf, const std::string& name) {
  std::vector<std::string> out;
  std::vector<std::pair<std::string, std::string>> tags = dxfTags(dxf);
  bool inBlocks = false, inBlock = false, named = false;
  std::string type;
  for (size_t i = 0; i < tags.size(); ++i) {
    const auto& [code, v] = tags[i];
    if (code == "2" && v == "BLOCKS") inBlocks = true;
    if (!inBlocks) continue;
    if (code == "0") {
      if (v == "ENDSEC") break;
      if (v == "BLOCK") {
        inBlock = true;
        named = false;
      } else if (v == "ENDBLK") {
        if (named) return out;
        inBlock = false;
      } else if (named) {
        out.push_back(v);
      } else {
        inBlock = false;
      }
      continue;
    }
    if (inBlock && !named && code == "2" && v == name) named = true;
  }
  return out;
}

const Obj* byHandle(const std::vector<Obj>& objs, const std::string& h) {
  for (const Obj& o : objs)
    if (o.handle == h) return &o;
  return nullptr;
}

// The entry of a dictionary by its key (group 3 followed by 350 or 360).
std::string entryOf(const Obj& dict, const std::string& key) {
  for (size_t i = 0; i + 1 < dict.tags.size(); ++i)
    if (dict.tags[i].first == "3" && dict.tags[i].second == key) return dict.tags[i + 1].second;
  return "";
}

std::string xdictOf(const Obj& e) {
  for (size_t i = 0; i + 1 < e.tags.size(); ++i)
    if (e.tags[i].second == "{ACAD_XDICTIONARY") return e.tags[i + 1].second;
  return "";
}

std::vector<double> values(const Obj& o, const std::string& code) {
  std::vector<double> v;
  for (const auto& [c, s] : o.tags)
    if (c == code) v.push_back(std::stod(s));
  return v;
}

std::string value(const Obj& o, const std::string& code) {
  for (const auto& [c, s] : o.tags)
    if (c == code) return s;
  return "";
}

class SniptaClip : public SniptaE2E {
 protected:
  HostRun r;
  std::vector<Obj> objs;
  std::vector<std::string> fresh;  // entities the run added, "TYPE HANDLE"
  std::vector<std::string> readBack;  // what ezdxf reads of the written drawing

  void runPlan(const std::string& plan = kPlan, const std::string& settings = kSettings) {
    write("module/copyProps.ini", settings);
    r = run(plan, "vq_snipta\n#C0\n5,5\n", kEn);
    objs = objectsOf(r.drawing);
    const std::vector<std::string> before = entitiesOf(plan);
    for (const std::string& e : entitiesOf(r.drawing))
      if (std::find(before.begin(), before.end(), e) == before.end()) fresh.push_back(e);
    readBack = ezdxfLines("ezdxf_clips.py", dir / "out.dxf");
  }

  // The new entities of a type, in file order.
  std::vector<const Obj*> added(const std::string& type) {
    std::vector<const Obj*> out;
    for (const std::string& e : fresh)
      if (e.rfind(type + " ", 0) == 0) out.push_back(byHandle(objs, e.substr(type.size() + 1)));
    return out;
  }

  // The spatial filter object of an entity, through its extension dictionary.
  const Obj* filterOf(const Obj& e) {
    const Obj* xd = byHandle(objs, xdictOf(e));
    if (!xd) return nullptr;
    const Obj* filters = byHandle(objs, entryOf(*xd, "ACAD_FILTER"));
    if (!filters) return nullptr;
    return byHandle(objs, entryOf(*filters, "SPATIAL"));
  }

  // The pieces of the multilines: their vertices, where ezdxf reads them too,
  // and everything they take from their sources.
  void expectMultilinePieces();

  std::string readBackOf(const std::string& handle) {
    for (const std::string& l : readBack) {
      std::istringstream in(l);
      std::string type, h;
      in >> type >> h;
      if (h == handle) return l;
    }
    return "";
  }
};

TEST_F(SniptaClip, BlocksAreClippedAndMultilinesCutWhereTheyLay) {
  runPlan();
  EXPECT_EQ(r.out, kStart + kPromptEn + "#C0\n" + kWaitEn + "ОК" + "\nInsert point: 5,5\n" + kEnd);
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
  ASSERT_EQ(r.exitCode, 0);

  // Six clipped references, the pieces of B1, B2 (two), B3 (two) and B4 whole,
  // and the contour's copy.
  std::vector<std::string> types;
  for (const std::string& e : fresh) types.push_back(e.substr(0, e.find(' ')));
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"ACAD_TABLE", "INSERT", "INSERT", "INSERT", "INSERT", "INSERT",
                                             "LWPOLYLINE", "MLINE", "MLINE", "MLINE", "MLINE", "MLINE", "MLINE"}));

  // Every reference's boundary is the contour in its block's coordinates, as
  // the run's contour polygon holds it (closed by its first point again): for
  // the plain ones the contour less the insertion point; for A3 the inverse
  // of turning 30 degrees about (3,4) after scaling 2 x 0.5.
  const double cs = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
  auto a3 = [&](double x, double y) {
    const double dx = x - 3, dy = y - 4;
    return std::pair<double, double>((dx * cs + dy * sn) / 2.0, (-dx * sn + dy * cs) / 0.5);
  };
  const std::vector<std::pair<double, double>> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  std::map<std::string, std::vector<std::pair<double, double>>> wantBoundary;
  auto shifted = [&](double x0, double y0) {
    std::vector<std::pair<double, double>> v;
    for (auto [x, y] : square) v.emplace_back(x - x0, y - y0);
    return v;
  };
  std::vector<std::pair<double, double>> turned;
  for (auto [x, y] : square) turned.push_back(a3(x, y));
  // Insertion points of the copies tell which source they came from.
  std::map<std::string, std::vector<std::pair<double, double>>> byPlace = {
      {"8,2", shifted(8, 2)}, {"2,2", shifted(2, 2)}, {"3,4", turned}, {"1,1", shifted(1, 1)},
      {"6,6", shifted(6, 6)}, {"7,1", shifted(7, 1)}};
  std::vector<const Obj*> refs = added("INSERT");
  for (const Obj* t : added("ACAD_TABLE")) refs.push_back(t);
  ASSERT_EQ(refs.size(), 6u);
  std::set<std::string> places;
  for (const Obj* ref : refs) {
    ASSERT_NE(ref, nullptr);
    const std::string place = fmt(values(*ref, "10")[0]).substr(0, 1) + "," + fmt(values(*ref, "20")[0]).substr(0, 1);
    SCOPED_TRACE(ref->type + " " + ref->handle + " at " + place);
    ASSERT_TRUE(byPlace.count(place));
    places.insert(place);
    const Obj* f = filterOf(*ref);
    ASSERT_NE(f, nullptr);
    const auto& want = byPlace[place];
    std::vector<double> xs = values(*f, "10"), ys = values(*f, "20");
    ASSERT_EQ(xs.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(xs[i], want[i].first, 1e-9) << i;
      EXPECT_NEAR(ys[i], want[i].second, 1e-9) << i;
    }
    // The clip plane, no depth clipping, enabled, both matrices the identity.
    std::vector<std::pair<std::string, double>> rest;
    bool after = false;
    for (const auto& t : f->tags) {
      if (t.first == "210") after = true;
      if (after) rest.emplace_back(t.first, std::stod(t.second));
    }
    std::vector<std::pair<std::string, double>> wantRest = {{"210", 0}, {"220", 0}, {"230", 1}, {"11", 0},
                                                            {"21", 0},  {"31", 0},  {"71", 1},  {"72", 0},
                                                            {"73", 0}};
    for (int m = 0; m < 2; ++m)
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) wantRest.emplace_back("40", row == col ? 1.0 : 0.0);
    EXPECT_EQ(rest, wantRest);
    // ezdxf reads the same boundary.
    std::string line = ref->type + " " + ref->handle + " clip";
    for (size_t i = 0; i < 5; ++i) line += " " + fmt(xs[i]) + "," + fmt(ys[i]);
    EXPECT_EQ(readBackOf(ref->handle), line);
  }
  EXPECT_EQ(places.size(), 6u) << "one copy of each reference";
  // The already clipped source keeps its triangle; no other source got a clip.
  EXPECT_EQ(readBackOf("A4"), "INSERT A4 clip 0.000000000,0.000000000 4.000000000,0.000000000 0.000000000,4.000000000");
  for (const char* h : {"A1", "A2", "A3", "A5", "A6"}) EXPECT_EQ(readBackOf(h), "") << h;
  // The block definitions are as they were.
  EXPECT_EQ(blockContents(r.drawing, "B"), (std::vector<std::string>{"LINE", "INSERT"}));
  EXPECT_EQ(blockContents(r.drawing, "*T1"), (std::vector<std::string>{"LINE"}));
  EXPECT_EQ(ezdxfVerdict(dir / "out.dxf"), "ok");

  expectMultilinePieces();
}

void SniptaClip::expectMultilinePieces() {
  struct Want {
    std::string justification, scale;
    std::vector<std::pair<double, double>> vertices;
  };
  // In file order: pieces are added source by source, each source's pieces in
  // the order of its guide (which runs from the last vertex to the first).
  const std::vector<Want> want = {
      {"0", "2.0", {{0, 5}, {5, 5}}},
      {"2", "0.5", {{16.0 / 3.0, 10}, {8, 6}}},
      {"2", "0.5", {{2, 8}, {3, 10}}},
      {"1", "1.0", {{10, 7}, {2, 7}}},
      {"1", "1.0", {{2, 3}, {10, 3}}},
      {"0", "1.0", {{2, 1}, {4, 1}}},
  };
  std::vector<const Obj*> ml = added("MLINE");
  ASSERT_EQ(ml.size(), want.size()) << ::testing::PrintToString(readBack);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const Obj& m = *ml[i];
    EXPECT_EQ(value(m, "8"), "WALLS");
    EXPECT_EQ(value(m, "62"), "3");
    EXPECT_EQ(value(m, "6"), "DASHED");
    EXPECT_EQ(value(m, "2"), "Standard");
    EXPECT_EQ(value(m, "340"), "5A");
    EXPECT_EQ(value(m, "70"), want[i].justification);
    EXPECT_EQ(fmt(std::stod(value(m, "40"))), fmt(std::stod(want[i].scale)));
    std::vector<double> xs = values(m, "11"), ys = values(m, "21");
    ASSERT_EQ(xs.size(), want[i].vertices.size());
    std::string line = "MLINE " + m.handle + " vertices";
    for (size_t k = 0; k < xs.size(); ++k) {
      EXPECT_NEAR(xs[k], want[i].vertices[k].first, 1e-9);
      EXPECT_NEAR(ys[k], want[i].vertices[k].second, 1e-9);
      line += " " + fmt(xs[k]) + "," + fmt(ys[k]);
    }
    EXPECT_EQ(readBackOf(m.handle), line) << "ezdxf reads the same vertices";
  }
}

// Images: I1 (5,2)-(15,8) half inside, I2 the same place clipped to its lower
// left triangle already, W1 a wipeout (-4,3)-(2,6) across the left edge, I3
// wholly inside. 100 x 60 pixels of 0.1 units (the wipeout 0.06).
std::string imageEntity(const std::string& type, const std::string& handle, double x, double y, double pixel,
                        const std::string& clip) {
  const bool wipeout = type == "WIPEOUT";
  return "0\n" + type + "\n5\n" + handle + "\n8\n0\n100\nAcDbEntity\n100\n" +
         (wipeout ? "AcDbWipeout" : "AcDbRasterImage") + "\n90\n0\n10\n" + fmt(x) + "\n20\n" + fmt(y) +
         "\n30\n0.0\n11\n" + fmt(pixel) + "\n21\n0.0\n31\n0.0\n12\n0.0\n22\n" + fmt(pixel) +
         "\n32\n0.0\n13\n100.0\n23\n60.0\n340\n" + (wipeout ? "0" : "E1") + "\n70\n7\n280\n" +
         (clip.empty() ? "0" : "1") + "\n281\n50\n282\n50\n283\n0\n360\n0\n71\n" +
         (clip.empty() ? "1\n91\n2\n14\n-0.5\n24\n-0.5\n14\n99.5\n24\n59.5\n" : "2\n" + clip);
}

const std::string kImagePlan =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n5\nC0\n8\n0\n90\n4\n70\n1\n"
    "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n" +
    imageEntity("IMAGE", "E2", 5, 2, 0.1, "") +
    imageEntity("IMAGE", "E3", 5, 2, 0.1,
                "91\n4\n14\n-0.5\n24\n-0.5\n14\n99.5\n24\n59.5\n14\n-0.5\n24\n59.5\n14\n-0.5\n24\n-0.5\n") +
    imageEntity("WIPEOUT", "E4", -4, 3, 0.06, "") + imageEntity("IMAGE", "E5", 1, 1, 0.05, "") +
    "0\nENDSEC\n"
    "0\nSECTION\n2\nOBJECTS\n"
    "0\nDICTIONARY\n5\nD0\n330\n0\n100\nAcDbDictionary\n3\nACAD_IMAGE_DICT\n350\nD6\n"
    "0\nDICTIONARY\n5\nD6\n330\nD0\n100\nAcDbDictionary\n3\nPIC\n350\nE1\n"
    "0\nIMAGEDEF\n5\nE1\n330\nD6\n100\nAcDbRasterImageDef\n90\n0\n1\npic.png\n10\n100.0\n20\n60.0\n11\n1.0\n21\n1.0\n"
    "280\n1\n281\n0\n"
    "0\nENDSEC\n0\nEOF\n";

const std::string kImageSettings = "[TKZ_COPY]\nimageInclude=1\nimageTrim=1\nrotate=0\nscale=0\ntobuffer=0\n";

// The clip of an image or wipeout as written: its corners without the
// closing repeat, which must be there.
std::vector<std::pair<double, double>> ringOf(const Obj& img) {
  std::vector<double> xs = values(img, "14"), ys = values(img, "24");
  std::vector<std::pair<double, double>> ring;
  EXPECT_GE(xs.size(), 4u);
  if (xs.size() < 4) return ring;
  EXPECT_EQ(xs.front(), xs.back());
  EXPECT_EQ(ys.front(), ys.back());
  for (size_t i = 0; i + 1 < xs.size(); ++i) ring.emplace_back(xs[i], ys[i]);
  return ring;
}

// Rings equal up to where they start and which way they turn.
bool sameRing(std::vector<std::pair<double, double>> a, std::vector<std::pair<double, double>> b) {
  if (a.size() != b.size()) return false;
  auto near = [](std::pair<double, double> p, std::pair<double, double> q) {
    return std::fabs(p.first - q.first) < 1e-9 && std::fabs(p.second - q.second) < 1e-9;
  };
  for (int turn = 0; turn < 2; ++turn) {
    for (size_t s = 0; s < a.size(); ++s) {
      bool all = true;
      for (size_t i = 0; i < a.size() && all; ++i) all = near(a[(s + i) % a.size()], b[i]);
      if (all) return true;
    }
    std::reverse(a.begin(), a.end());
  }
  return false;
}

TEST_F(SniptaClip, ImagesAndWipeoutsAreClippedToTheirInsidePart) {
  for (bool trim : {true, false}) {
    SCOPED_TRACE(trim ? "imageTrim on" : "imageTrim off");
    std::string settings = kImageSettings;
    if (!trim) settings.replace(settings.find("imageTrim=1"), 11, "imageTrim=0");
    runPlan(kImagePlan, settings);
    EXPECT_EQ(r.out, kStart + kPromptEn + "#C0\n" + kWaitEn + "ОК" + "\nInsert point: 5,5\n" + kEnd);
    EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
    std::vector<const Obj*> images = added("IMAGE");
    std::vector<const Obj*> wipeouts = added("WIPEOUT");
    ASSERT_EQ(images.size(), 3u);
    ASSERT_EQ(wipeouts.size(), 1u);
    const std::vector<std::vector<std::pair<double, double>>> want =
        trim ? std::vector<std::vector<std::pair<double, double>>>{
                   {{-0.5, -0.5}, {49.5, -0.5}, {49.5, 59.5}, {-0.5, 59.5}},
                   {{-0.5, -0.5}, {49.5, 29.5}, {49.5, 59.5}, {-0.5, 59.5}},
                   {{-0.5, -0.5}, {99.5, -0.5}, {99.5, 59.5}, {-0.5, 59.5}},
               }
             : std::vector<std::vector<std::pair<double, double>>>{
                   {}, {{-0.5, -0.5}, {99.5, 59.5}, {-0.5, 59.5}}, {}};
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const Obj& img = *images[i];
      EXPECT_EQ(value(img, "340"), "E1") << "the copy names the same picture";
      if (want[i].empty()) {
        EXPECT_EQ(value(img, "280"), "0") << "not clipped";
        EXPECT_EQ(readBackOf(img.handle), "");
        continue;
      }
      EXPECT_EQ(value(img, "280"), "1");
      EXPECT_EQ(value(img, "71"), "2");
      const auto ring = ringOf(img);
      EXPECT_TRUE(sameRing(ring, want[i])) << ::testing::PrintToString(ring);
      std::string line = "IMAGE " + img.handle + " clip 2";
      const std::vector<double> xs = values(img, "14"), ys = values(img, "24");
      for (size_t k = 0; k < xs.size(); ++k) line += " " + fmt(xs[k]) + "," + fmt(ys[k]);
      EXPECT_EQ(readBackOf(img.handle), line) << "ezdxf reads the same clip";
    }
    // The wipeout's right part, x 0 .. 2 of -4 .. 2: pixels 66.17 .. 99.5.
    const Obj& w = *wipeouts[0];
    if (trim) {
      EXPECT_TRUE(sameRing(ringOf(w), {{-0.5 + 4 / 0.06, -0.5}, {99.5, -0.5}, {99.5, 59.5}, {-0.5 + 4 / 0.06, 59.5}}))
          << ::testing::PrintToString(ringOf(w));
    } else {
      EXPECT_EQ(value(w, "280"), "0");
    }
    EXPECT_EQ(ezdxfVerdict(dir / "out.dxf"), "ok");
    fresh.clear();
    readBack.clear();
  }
}

}  // namespace
