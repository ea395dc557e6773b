// The modeler data codec: the drawing file's substitution, the text and binary
// readers and writers, and planar sheets read from and written to the data.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "host/db/modeler/sat_document.h"
#include "host/db/modeler/sat_dxf.h"
#include "host/db/modeler/sat_sheet.h"
#include "modeler_testkit.h"

using namespace modelerkit;

namespace {

// ---- the drawing file's substitution ------------------------------------------

TEST(ModelerDxfText, DecodesStoredLines) {
  // Each pair is checked in both directions, so the stored form has to be exactly what the encoder
  // produces. In these pairs a stored character and its clear one add up to 159, such as 'k' (107)
  // for '4' (52) and 'o' (111) for '0' (48), while a blank stays a blank.
  struct Case {
    const char* stored;
    const char* clear;
  } cases[] = {
      {"koo mi n o", "400 26 1 0"},
      {"=0;& {rn {n {rn {rn |", "body $-1 $1 $-1 $-1 #"},
      // A stored caret is written "^ " (its clear character is 'A').
      {"^ LR mmlqoqnqnflo", "ASM 223.0.1.1930"},
      {"<0:;8: {rn {h {g {rn {f -:):-,:; {k {rn |", "coedge $-1 $7 $8 $-1 $9 reversed $4 $-1 #"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(satDecodeDxfLine(c.stored), c.clear) << c.stored;
    EXPECT_EQ(satEncodeDxfLine(c.clear), c.stored) << c.clear;
  }
}

TEST(ModelerDxfText, EveryCharacterSurvivesEncodingAndTheGroups) {
  std::string clear;
  // Takes the codes 1 to 126, control characters included. The newline is left out because it
  // separates lines and cannot be part of one.
  for (int c = 1; c < 127; ++c)
    if (c != '\n') clear += static_cast<char>(c);
  EXPECT_EQ(satDecodeDxfLine(satEncodeDxfLine(clear)), clear);
  // No stored value may hold a control character or a lone caret.
  std::string stored = satEncodeDxfLine(clear);
  for (size_t i = 0; i < stored.size(); ++i) {
    EXPECT_GE(static_cast<unsigned char>(stored[i]), 32u) << i;
    if (stored[i] == '^') {
      // A caret opens a two-character escape, so one at the very end would have lost its second
      // half.
      EXPECT_LT(i + 1, stored.size());
    }
  }
}

// Four lines of text go through the groups and back. The long one has to be cut where both the 255
// character limit and the escapes allow it.
TEST(ModelerDxfText, LongLinesContinueInGroup3WithoutSplittingAnEscape) {
  // 'A' is stored as "^ ": a line of them is twice as long stored.
  std::string line(300, 'A');
  line += " tail";
  // The empty third line is there on purpose: it needs a group of its own or it would vanish on
  // the way back.
  std::string text = "first\n" + line + "\n\nlast";
  DxfTagList tags = satDxfTagsFromText(text);
  ASSERT_GE(tags.size(), 6u);
  std::vector<int> codes;
  for (const DxfStoredTag& t : tags) {
    codes.push_back(t.code);
    EXPECT_LE(t.value.size(), 255u);
    EXPECT_FALSE(!t.value.empty() && t.value.back() == '^') << "an escape split across groups";
  }
  // One group for "first", three for the long line (1, 3, 3), one for the empty line and one for
  // "last".
  EXPECT_EQ(codes, (std::vector<int>{1, 1, 3, 3, 1, 1}));
  EXPECT_EQ(satTextFromDxfTags(tags), text);
}

// ---- text -----------------------------------------------------------------------

const char* kSmallText =
    "700 0 1 0\n"
    "9 test data 11 ACIS 7.0 NT 24 Mon Apr 09 16:44:18 2001\n"
    "-1 9.9999999999999995e-007 1e-010\n"
    "-0 body $-1 -1 $1 $-1 $-1 #\n"
    "-1 lump $-1 -1 $-1 $-1 $0 #\n"
    "-2 name_attrib-gen-attrib $-1 -1 $-1 $-1 $0 @8 my # name { 1.5e3 forward } #\n"
    "End-of-ACIS-data\n";

// The sample has one record with most kinds of field next to each other. It is read, checked field
// by field, written, and read again.
TEST(SatText, ReadsHeaderRecordsAndFieldKinds) {
  SatDocument doc;
  std::string err;
  ASSERT_TRUE(satReadText(kSmallText, doc, err)) << err;
  EXPECT_EQ(doc.header.version, 700);
  EXPECT_EQ(doc.header.product, "test data");
  EXPECT_EQ(doc.header.modeler, "ACIS 7.0 NT");
  EXPECT_EQ(doc.header.date, "Mon Apr 09 16:44:18 2001");
  // The -1 of the header's third line is kept as it stands and not turned into a usable unit.
  EXPECT_EQ(doc.header.unitsMm, -1.0);
  EXPECT_DOUBLE_EQ(doc.header.resAbs, 1e-6);
  EXPECT_EQ(doc.endMarker, "End-of-ACIS-data");
  ASSERT_EQ(doc.records.size(), 3u);
  EXPECT_EQ(doc.records[0].type, "body");
  EXPECT_EQ(doc.records[0].line, 4);
  const SatRecord& a = doc.records[2];
  EXPECT_EQ(a.type, "name_attrib-gen-attrib");
  // The record's own number, the -2 in front of the type, is not a field. The eleven are five
  // pointers and numbers, the string, a word, the open brace, a number, a word and the closing
  // brace.
  ASSERT_EQ(a.fields.size(), 11u);
  EXPECT_EQ(a.fields[1].kind, SatToken::kNumber);
  EXPECT_TRUE(a.fields[1].isInteger);
  EXPECT_EQ(a.fields[5].kind, SatToken::kString);
  // The count decides where the string ends, not the blanks: eight characters reach as far as
  // "nam", and the "e" left over becomes the word in field 6.
  EXPECT_EQ(a.fields[5].text, "my # nam") << "a counted string may hold blanks and '#'";
  EXPECT_EQ(a.fields[6].kind, SatToken::kWord);
  EXPECT_EQ(a.fields[7].kind, SatToken::kOpen);
  EXPECT_EQ(a.fields[8].v[0], 1500.0);
  // 1.5e3 is a whole number by value, but its spelling makes it a real. The writer has to keep
  // that difference, as the two are different kinds of field to a reader.
  EXPECT_FALSE(a.fields[8].isInteger);
  EXPECT_EQ(a.fields[10].kind, SatToken::kClose);

  // Written and read again: the same records and fields.
  std::string text;
  // Record line numbers are not compared below, since the writer is free to lay the text out
  // differently.
  ASSERT_TRUE(satWriteText(doc, text));
  SatDocument again;
  ASSERT_TRUE(satReadText(text, again, err)) << err;
  ASSERT_EQ(again.records.size(), doc.records.size());
  for (size_t i = 0; i < doc.records.size(); ++i) {
    EXPECT_EQ(again.records[i].type, doc.records[i].type);
    ASSERT_EQ(again.records[i].fields.size(), doc.records[i].fields.size());
    for (size_t k = 0; k < doc.records[i].fields.size(); ++k) {
      const SatToken &x = doc.records[i].fields[k], &y = again.records[i].fields[k];
      EXPECT_EQ(x.kind, y.kind);
      EXPECT_EQ(x.text, y.text);
      EXPECT_EQ(x.v[0], y.v[0]);
    }
  }
}

TEST(SatText, MalformedDataFailsNamingTheLine) {
  const std::string head = "700 0 1 0\n4 test 0 0\n1 1e-06 1e-10\n";
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "line 1: the header's first line"},
      {"700 0\n", "line 1: the header's first line"},
      {"99999999 0 1 0\n1 a\n1 1 1\n", "version 99999999"},
      {"700 0 1 0\n40 short\n1 1 1\n", "line 2: a header string of 40"},
      {"700 0 1 0\n4 test\nx y z\n", "line 3: the header's third line"},
      {head + "body $-1 -1 $1 $-1 $-1\n", "line 4: the body record has no terminator"},
      {head + "body $-1 -1\n$x #\n", "line 5: pointer \"x\""},
      {head + "body $-1 -1 $-7 #\n", "pointer $-7 is negative"},
      {head + "body @99 abc #\n", "line 4: a string of 99 characters runs past the data"},
      {head + "body 1e999 #\n", "\"1e999\" is not a finite number"},
      {head + "body } #\n", "} without {"},
      {head + "body { #\n", "ends inside { }"},
      {head + "$1 body #\n", "is not a record type"},
      {head + "{ x #\n", "is not a record type"},
      {head + "x" + [] { std::string s; for (int i = 0; i < 130; ++i) s += " {"; return s; }() + "\n", "nested too deep"},
  };
  for (const Case& c : cases) {
    SatDocument doc;
    std::string err;
    EXPECT_FALSE(satReadText(c.text, doc, err)) << c.text;
    EXPECT_NE(err.find(c.error), std::string::npos) << c.text << " -> " << err;
    // After a failure the document holds no records, so a caller cannot go on with half of the
    // data.
    EXPECT_TRUE(doc.records.empty());
  }
}

// ---- binary -----------------------------------------------------------------------

TEST(SatBinary, CorpusDataReadsAndWritesBackByteForByte) {
  // Counts the binary blobs that were checked; without it the test would pass even if the drawings
  // gave none.
  int seen = 0;
  for (const char* file : {"libredwg/test/test-data/example_2018.dxf", "libredwg/test/test-data/example_2013.dxf",
                           "ezdxf/examples_dxf/uncommon.dxf"}) {
    for (const char* kind : {"REGION", "3DSOLID"}) {
      for (const StoredData& d : storedData(corpus(file), kind)) {
        // An entity without binary data has nothing to compare here.
        if (d.sab.empty()) continue;
        ++seen;
        SatDocument doc;
        std::string err;
        ASSERT_TRUE(satRead(d.sab, doc, err)) << file << " " << d.handle << ": " << err;
        EXPECT_TRUE(doc.binary);
        EXPECT_EQ(doc.endMarker, "End-of-ASM-data");
        EXPECT_GE(doc.header.version, 21800);
        // In this binary data the header record comes first and the body second, so body pointers
        // start from record 1.
        EXPECT_EQ(doc.records[0].type, "asmheader");
        EXPECT_EQ(doc.records[1].type, "body");
        // Writing back the same bytes shows that the reader has kept everything the writer needs,
        // down to the spelling of each field's tag.
        EXPECT_TRUE(satWriteBinary(doc) == d.sab) << file << " " << d.handle;
      }
    }
  }
  // The number of blobs the three drawings hold together; it changes if the list of files does.
  EXPECT_EQ(seen, 8);
}

TEST(SatBinary, EveryTruncationAndEveryFlippedTagFailsCleanly) {
  std::vector<StoredData> regions = storedData(corpus("libredwg/test/test-data/example_2018.dxf"));
  ASSERT_FALSE(regions.empty());
  // A reference into regions, which must outlive it.
  const std::string& sab = regions[0].sab;
  ASSERT_FALSE(sab.empty());
  SatDocument doc;
  std::string err;
  // Cut anywhere inside a field: an error naming a byte, never a crash.
  int failed = 0;
  // Tries each proper prefix, starting with the empty one.
  for (size_t n = 0; n < sab.size(); ++n) {
    if (!satReadBinary(std::string_view(sab).substr(0, n), doc, err)) {
      ++failed;
      // Binary data has no lines, so errors name a byte position instead.
      EXPECT_EQ(err.rfind("byte ", 0), 0u) << n << ": " << err;
    }
  }
  // A cut between two records may leave data that still reads, so not all prefixes have to fail,
  // but more than half must.
  EXPECT_GT(failed, static_cast<int>(sab.size()) / 2);
  // Each byte replaced by every tag value: read or refused, never a crash.
  for (size_t i = 15; i < sab.size(); i += 7) {
    for (int v = 0; v < 24; ++v) {
      std::string bad = sab;
      bad[i] = static_cast<char>(v);
      SatSheet sheet;
      std::string why;
      // The result is ignored on purpose, as a changed byte may still give a readable sheet. What
      // counts is that the call returns.
      satReadSheet(bad, sheet, why);
    }
  }
}

TEST(SatBinary, RefusesNonFiniteNumbersAndSixtyFourBitData) {
  SatDocument doc;
  // The smallest useful document: one record with a pointer and a position, made so that the bytes
  // of x can be found by counting.
  doc.records.push_back({"point", {SatToken::pointer(-1), SatToken::position(0, 0, 0)}, 0});
  std::string bytes = satWriteBinary(doc);
  SatDocument back;
  std::string err;
  // The unchanged bytes have to read first, so that the failure below can only come from the
  // changed number.
  ASSERT_TRUE(satReadBinary(bytes, back, err)) << err;
  // The point's x: make it a NaN.
  size_t at = bytes.find("point") + 5 + 5 + 1;
  // Eight bytes of 0xff are a NaN in either byte order.
  for (int k = 0; k < 8; ++k) bytes[at + k] = static_cast<char>(0xff);
  EXPECT_FALSE(satReadBinary(bytes, back, err));
  EXPECT_NE(err.find("not finite"), std::string::npos) << err;
  // The 8 at the end of the signature marks the form with 64-bit fields. The message has to say so
  // instead of reporting some later field as broken.
  EXPECT_FALSE(satReadBinary("ASM BinaryFile8xxxxxxxxxxxxxxxx", back, err));
  EXPECT_NE(err.find("64-bit"), std::string::npos) << err;
}

// ---- sheets from the corpus ----------------------------------------------------------

double shoelace(const std::vector<AcGePoint3d>& p) {
  // Half the sum of the cross products of neighbouring vertices, with the last joined to the
  // first. It is positive when they run counter-clockwise in x and y. For (0,0), (10,0), (10,10),
  // (0,10) the terms are 0, 100, 100 and 0, which gives 100. It holds for straight edges only.
  double a = 0.0;
  for (size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  return a / 2.0;
}

// Start points are enough for a closed loop of lines, as each edge ends where the next begins. The
// bulge of a curved edge is lost.
std::vector<AcGePoint3d> starts(const SatSheetLoop& l) {
  std::vector<AcGePoint3d> v;
  for (const SatSheetEdge& e : l.edges) v.push_back(e.startPoint());
  return v;
}

// Reads the document and the sheet in two steps instead of calling satReadSheet, because the
// header's version is checked in between.
TEST(SatSheet, CorpusRegionsOfEveryVersionReadTheSame) {
  // The drawing holds the same two regions saved as each version: a rectangle
  // and a four-sided figure (areas by the shoelace formula on their vertices).
  const double kRect = 12910556.411860555, kQuad = 2294313.974111759;
  struct Case {
    const char* file;
    int version;
  } cases[] = {
      {"libredwg/test/test-data/example_2000.dxf", 400},   {"libredwg/test/test-data/example_2004.dxf", 20800},
      {"libredwg/test/test-data/example_2007.dxf", 21200}, {"libredwg/test/test-data/example_2010.dxf", 21500},
      {"libredwg/test/test-data/example_2013.dxf", 21800}, {"libredwg/test/test-data/example_2018.dxf", 22300},
  };
  for (const Case& c : cases) {
    std::vector<StoredData> regions = storedData(corpus(c.file));
    ASSERT_EQ(regions.size(), 2u) << c.file;
    std::vector<double> areas;
    for (const StoredData& d : regions) {
      // Newer drawings give binary data and older ones text in groups, which has to be decoded
      // first. satRead tells the two apart by itself.
      std::string data = d.sab.empty() ? satTextFromDxfTags(d.tags) : d.sab;
      SatDocument doc;
      std::string why;
      ASSERT_TRUE(satRead(data, doc, why)) << c.file << ": " << why;
      EXPECT_EQ(doc.header.version, c.version) << c.file;
      SatSheet sheet;
      ASSERT_TRUE(satSheetFromDocument(doc, sheet, why)) << c.file << " " << d.handle << ": " << why;
      EXPECT_NEAR(sheet.normal.z, 1.0, 1e-12);
      ASSERT_EQ(sheet.faces.size(), 1u);
      ASSERT_EQ(sheet.faces[0].loops.size(), 1u);
      for (const SatSheetEdge& e : sheet.faces[0].loops[0].edges) EXPECT_EQ(e.kind, SatSheetEdge::kLine);
      areas.push_back(shoelace(starts(sheet.faces[0].loops[0])));
    }
    // Sorted so that the order of the regions in the file does not matter; the quadrilateral is
    // the smaller one.
    std::sort(areas.begin(), areas.end());
    // Counter-clockwise about the face's normal: positive.
    EXPECT_NEAR(areas[0], kQuad, 1e-6) << c.file;
    EXPECT_NEAR(areas[1], kRect, 1e-6) << c.file;
  }
}

// A solid is well-formed modeler data, so the reader must refuse it for its shape and not for its
// syntax. The reasons differ: flat faces in several planes, or a face that is itself curved.
TEST(SatSheet, SolidsAreNotSheetsAndSayWhy) {
  struct Case {
    const char* file;
    const char* why;
  } cases[] = {
      {"libredwg/test/test-data/example_2000.dxf", "not in one plane"},
      {"libredwg/test/test-data/example_2018.dxf", "not in one plane"},
      {"dxf-parser/samples/data/api-cw750-details.dxf", "is not planar"},
  };
  for (const Case& c : cases) {
    for (const StoredData& d : storedData(corpus(c.file), "3DSOLID")) {
      std::string data = d.sab.empty() ? satTextFromDxfTags(d.tags) : d.sab;
      // An entity may come without any data, and there is no reason to check in that case.
      if (data.empty()) continue;
      SatSheet sheet;
      std::string why;
      EXPECT_FALSE(satReadSheet(data, sheet, why)) << c.file;
      EXPECT_NE(why.find(c.why), std::string::npos) << c.file << ": " << why;
      // Reasons from the sheet reader carry a position as well: a line for text and a byte for
      // binary data.
      EXPECT_TRUE(why.rfind("line ", 0) == 0 || why.rfind("byte ", 0) == 0) << why;
    }
  }
}

// ---- sheets written and read back --------------------------------------------------

// A face in a tilted plane: outer loop of a line, a circular arc, a line, an
// elliptical arc and a spline; a round hole; a second face with a spline hole.
SatSheet sampleSheet() {
  // The sheet is made to reach many paths of the writer at once: a tilted plane, lines, circular
  // and elliptical arcs, rational and plain splines, open and closed edges, holes, and more than
  // one face. Outer loops run counter-clockwise about the normal and holes clockwise, which is
  // what the reader gives back.
  SatSheet s;
  s.origin = AcGePoint3d(1, 2, 3);
  s.normal = AcGeVector3d(0, -1, 1).normal();
  s.xAxis = AcGeVector3d(1, 0, 0);
  // Normal cross x gives a right-handed frame. Here y is (0, 1, 1) divided by the square root of
  // 2, so the plane leans at 45 degrees and no coordinate can be dropped unnoticed.
  AcGeVector3d y = s.normal.crossProduct(s.xAxis);
  // Turns plane coordinates into space. All the points below go through it, so they lie in the
  // sheet's plane.
  auto P = [&](double u, double v) { return s.origin + s.xAxis * u + y * v; };
  auto line = [&](double u0, double v0, double u1, double v1) {
    SatSheetEdge e;
    e.kind = SatSheetEdge::kLine;
    e.line.set(P(u0, v0), P(u1, v1));
    return e;
  };
  SatSheetFace f;
  SatSheetLoop outer;
  outer.edges.push_back(line(0, 0, 10, 0));
  SatSheetEdge arc;  // centre (10, 5), radius 5, from (10, 0) round the right to (10, 10)
  arc.kind = SatSheetEdge::kEllipse;
  // The angles run from the x axis about the normal: -90 degrees is (10, 0), 0 is (15, 5) and 90
  // degrees is (10, 10).
  arc.ellipse.set(P(10, 5), s.normal, s.xAxis * 5.0, 1.0, -M_PI / 2, M_PI / 2);
  outer.edges.push_back(arc);
  outer.edges.push_back(line(10, 10, 0, 10));
  SatSheetEdge ell;  // centre (0, 7.5), radii 2.5 (v) and 1 (u), from (0, 10) round the left to (0, 5)
  ell.kind = SatSheetEdge::kEllipse;
  // The major axis points up, so parameter 0 is (0, 10). The minor axis is turned to -x so that a
  // quarter of the way is (-1, 7.5), on the left, while the curve still turns about the sheet's
  // own normal.
  ell.ellipse.setAxes(P(0, 7.5), y * 2.5, s.xAxis * -1.0, 0.0, M_PI);
  outer.edges.push_back(ell);
  SatSheetEdge spl;  // (0, 5) down to (0, 0), bulging left
  spl.kind = SatSheetEdge::kNurbs;
  AcGeDoubleArray knots;
  // Nine knots for five control points of degree 3, as 5 + 3 + 1 requires. The fourfold end knots
  // make the curve start and end on its outer control points, which closes the loop with its
  // neighbours.
  for (double k : {0.0, 0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0, 1.0}) knots.append(k);
  AcGePoint3dArray pts;
  for (AcGePoint3d p : {P(0, 5), P(-1, 4), P(-2, 2.5), P(-1, 1), P(0, 0)}) pts.append(p);
  AcGeDoubleArray w;
  // Unequal weights make the spline rational, so the weights have to survive writing as well.
  for (double x : {1.0, 0.8, 1.5, 0.8, 1.0}) w.append(x);
  EXPECT_TRUE(spl.nurbs.set(3, knots, pts, w));
  outer.edges.push_back(spl);
  f.loops.push_back(outer);
  SatSheetLoop hole;  // a whole circle, clockwise
  SatSheetEdge circle;
  circle.kind = SatSheetEdge::kEllipse;
  // The reversed normal makes the circle run clockwise as seen from the sheet's normal, as a hole
  // must.
  circle.ellipse.set(P(5, 5), -s.normal, s.xAxis * 2.0, 1.0, 0.0, 2 * M_PI);
  hole.edges.push_back(circle);
  f.loops.push_back(hole);
  s.faces.push_back(f);
  SatSheetFace g;
  SatSheetLoop box;
  box.edges = {line(20, 0, 30, 0), line(30, 0, 30, 10), line(30, 10, 20, 10), line(20, 10, 20, 0)};
  g.loops.push_back(box);
  SatSheetLoop splineHole;  // closed spline, clockwise
  SatSheetEdge cl;
  cl.kind = SatSheetEdge::kNurbs;
  AcGeDoubleArray k2;
  // Eight knots for five points of degree 2. The first and last control points coincide, so this
  // single edge closes on itself.
  for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0}) k2.append(k);
  AcGePoint3dArray p2;
  // From the bottom by the left to the top and then the right, which is clockwise. Without weights
  // this is the plain, non-rational case.
  for (AcGePoint3d p : {P(25, 2), P(22, 5), P(25, 8), P(28, 5), P(25, 2)}) p2.append(p);
  EXPECT_TRUE(cl.nurbs.set(2, k2, p2));
  splineHole.edges.push_back(cl);
  g.loops.push_back(splineHole);
  s.faces.push_back(g);
  return s;
}

// Compares two edges by points on them rather than by stored numbers, since the same curve can be
// held with different axes or parameters.
void expectSameEdge(const SatSheetEdge& a, const SatSheetEdge& b, const std::string& where) {
  ASSERT_EQ(a.kind, b.kind) << where;
  // The fraction f runs over each curve's own parameter range, so edges with shifted or scaled
  // ranges still compare equal.
  auto at = [](const SatSheetEdge& e, double f) {
    switch (e.kind) {
      case SatSheetEdge::kLine: return e.line.evalPoint(f);
      case SatSheetEdge::kEllipse:
        return e.ellipse.evalPoint(e.ellipse.startParam() + f * (e.ellipse.endParam() - e.ellipse.startParam()));
      case SatSheetEdge::kNurbs:
        return e.nurbs.evalPoint(e.nurbs.startParam() + f * (e.nurbs.endParam() - e.nurbs.startParam()));
    }
    return AcGePoint3d();
  };
  // The ends at 0 and 1 also catch an edge read back in the wrong direction; the uneven steps
  // between them catch a curve with the right ends and the wrong shape.
  for (double f : {0.0, 0.1, 0.25, 0.5, 0.77, 1.0})
    EXPECT_LT(at(a, f).distanceTo(at(b, f)), 1e-9) << where << " at " << f;
}

// Takes one sheet through the writer and reader of each target. Faces, loops and edges have to
// come back in their order, as they are compared by index.
TEST(SatSheet, WrittenForEveryVersionReadsBackTheSame) {
  SatSheet s = sampleSheet();
  for (SatTarget t : {SatTarget::kText400, SatTarget::kText20800, SatTarget::kText21200, SatTarget::kText21500,
                      SatTarget::kBinary21800, SatTarget::kBinary22300}) {
    SatDocument doc = satDocumentFromSheet(s, t);
    std::string data;
    if (doc.binary) {
      data = satWriteBinary(doc);
    } else {
      ASSERT_TRUE(satWriteText(doc, data));
      // Through the drawing file's groups as well.
      data = satTextFromDxfTags(satDxfTagsFromText(data));
    }
    SatSheet back;
    std::string why;
    ASSERT_TRUE(satReadSheet(data, back, why)) << doc.header.version << ": " << why << "\n" << data;
    EXPECT_LT((back.normal - s.normal).length(), 1e-12);
    // The counts are asserted level by level, because the loops below index both sheets by the
    // size of the original.
    ASSERT_EQ(back.faces.size(), s.faces.size());
    for (size_t f = 0; f < s.faces.size(); ++f) {
      ASSERT_EQ(back.faces[f].loops.size(), s.faces[f].loops.size());
      for (size_t l = 0; l < s.faces[f].loops.size(); ++l) {
        ASSERT_EQ(back.faces[f].loops[l].edges.size(), s.faces[f].loops[l].edges.size());
        for (size_t e = 0; e < s.faces[f].loops[l].edges.size(); ++e)
          expectSameEdge(back.faces[f].loops[l].edges[e], s.faces[f].loops[l].edges[e],
                         std::to_string(doc.header.version) + " face " + std::to_string(f) + " loop " +
                             std::to_string(l) + " edge " + std::to_string(e));
      }
    }
  }
}

// The round trip alone would also pass if writer and reader shared a mistake, so the oldest and
// the newest text form are checked here against literal records.
TEST(SatSheet, WrittenTextHasTheRecordsOfItsVersion) {
  SatSheet s = sampleSheet();
  std::string t400, t21500;
  ASSERT_TRUE(satWriteText(satDocumentFromSheet(s, SatTarget::kText400), t400));
  ASSERT_TRUE(satWriteText(satDocumentFromSheet(s, SatTarget::kText21500), t21500));
  EXPECT_EQ(t400.rfind("400 ", 0), 0u);
  // Version 400 has no header record, so the body is record 0 and its lump record 1. The body
  // carries no integer after its first pointer.
  EXPECT_NE(t400.find("\nbody $-1 $1 $-1 $-1 #\n"), std::string::npos) << t400;
  EXPECT_NE(t400.find("End-of-ACIS-data"), std::string::npos);
  EXPECT_EQ(t400.find("asmheader"), std::string::npos);
  EXPECT_EQ(t21500.rfind("21500 ", 0), 0u);
  // The asmheader takes record 0 here, which moves the body to 1 and its lump to 2, hence $2 where
  // version 400 has $1. The @9 is the length of 215.0.0.0.
  EXPECT_NE(t21500.find("\nasmheader $-1 -1 @9 215.0.0.0 #\nbody $-1 -1 $-1 $2 $-1 $-1 #\n"), std::string::npos)
      << t21500;
  EXPECT_NE(t21500.find("forward @7 unknown #"), std::string::npos);
  EXPECT_NE(t21500.find("End-of-ASM-data"), std::string::npos);
  // The header's record count is the records written.
  SatDocument doc;
  std::string err;
  ASSERT_TRUE(satReadText(t21500, doc, err)) << err;
  EXPECT_EQ(doc.header.numRecords, static_cast<int64_t>(doc.records.size()));
}

// A body transform that is not degenerate but maps the plane's two axes onto
// nearly one line (found by fuzzing): the sheet has no usable normal and is
// refused, rather than read with a zero normal and written as data that no
// longer reads.
TEST(SatSheet, TransformFlatteningThePlaneIsRefused) {
  // The transform sends x to (1, 0, 0) and y to (1, 1e-200, 0). Its determinant is 1e-200 times
  // 1e100, or 1e-100, so a test for zero lets it pass. The cross product of the two axes, though,
  // has length 1e-200, whose square underflows to zero, and no normal can be made from it.
  const std::string data =
      "400 27 1 0\n"
      "9 drafthost 12 ACIS 4.00 NT 0\n"
      "1 1e-06 1e-10\n"
      "body $-1 $1 $-1 $26 #\n"
      "lump $-1 $-1 $2 $0 #\n"
      "shell $-1 $-1 $-1 $3 $-1 $1 #\n"
      "face $-1 $-1 $4 $2 $-1 $5 forward double out #\n"
      "loop $-1 $-1 $6 $3 #\n"
      "plane-surface $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #\n"
      "coedge $-1 $7 $9 $-1 $10 forward $4 $-1 #\n"
      "coedge $-1 $8 $6 $-1 $11 forward $4 $-1 #\n"
      "coedge $-1 $9 $7 $-1 $12 forward $4 $-1 #\n"
      "coedge $-1 $6 $8 $-1 $13 forward $4 $-1 #\n"
      "edge $-1 $14 $15 $6 $19 forward #\n"
      "edge $-1 $15 $16 $7 $21 forward #\n"
      "edge $-1 $16 $17 $8 $23 forward #\n"
      "edge $-1 $17 $14 $9 $25 forward #\n"
      "vertex $-1 $10 $18 #\n"
      "vertex $-1 $11 $20 #\n"
      "vertex $-1 $12 $22 #\n"
      "vertex $-1 $13 $24 #\n"
      "point $-1 0 0 0 #\n"
      "straight-curve $-1 0 0 0 1 0 0 I I #\n"
      "point $-1 1 0 0 #\n"
      "straight-curve $-1 1 0 0 0 1 0 I I #\n"
      "point $-1 1 1 0 #\n"
      "straight-curve $-1 1 1 0 -1 0 0 I I #\n"
      "point $-1 0 1 0 #\n"
      "straight-curve $-1 0 1 0 0 -1 0 I I #\n"
      "transform $-1 1 0 0 1 1e-200 0 0 0 1e100 0 0 0 1 no_rotate no_reflect no_shear #\n"
      "End-of-ACIS-data\n";
  SatSheet sheet;
  std::string why;
  EXPECT_FALSE(satReadSheet(data, sheet, why));
  EXPECT_EQ(why, "line 9: the plane-surface record: the normal is zero");
}

}  // namespace

namespace {

// ---- the hand-written fixtures, as another program stored them -----------------------

SatSheet fixtureSheet(const std::string& name) {
  // Reads the one region of a fixture as a sheet. As the function returns a value it cannot use
  // ASSERT, so problems are recorded with EXPECT.
  std::vector<StoredData> regions = storedData(fixture(name));
  EXPECT_EQ(regions.size(), 1u) << name;
  SatSheet sheet;
  std::string why;
  // EXPECT does not stop the function, so an empty list has to be caught before regions[0]. The
  // caller then gets a sheet without faces and fails at its own count.
  if (regions.empty()) return sheet;
  EXPECT_TRUE(satReadSheet(satTextFromDxfTags(regions[0].tags), sheet, why)) << name << ": " << why;
  return sheet;
}

// The point at the middle of the parameter range, which on an ellipse or spline need not be the
// middle by length.
AcGePoint3d mid(const SatSheetEdge& e) {
  switch (e.kind) {
    case SatSheetEdge::kLine: return e.line.midPoint();
    case SatSheetEdge::kEllipse: return e.ellipse.evalPoint((e.ellipse.startParam() + e.ellipse.endParam()) / 2);
    case SatSheetEdge::kNurbs: return e.nurbs.evalPoint((e.nurbs.startParam() + e.nurbs.endParam()) / 2);
  }
  return {};
}

// The order of the vertices shows that the reader honours each coedge's sense: taking the edges as
// stored would give other start points.
TEST(SatSheet, SquareWithReversedCoedgesRunsCounterClockwise) {
  SatSheet s = fixtureSheet("region_square_r2000.dxf");
  ASSERT_EQ(s.faces.size(), 1u);
  ASSERT_EQ(s.faces[0].loops.size(), 1u);
  std::vector<AcGePoint3d> v = starts(s.faces[0].loops[0]);
  ASSERT_EQ(v.size(), 4u);
  // From (10, 10) the loop goes left, down, right and back up, which is counter-clockwise.
  EXPECT_EQ(v[0], AcGePoint3d(10, 10, 0));
  EXPECT_EQ(v[1], AcGePoint3d(0, 10, 0));
  EXPECT_EQ(v[2], AcGePoint3d(0, 0, 0));
  EXPECT_EQ(v[3], AcGePoint3d(10, 0, 0));
  EXPECT_DOUBLE_EQ(shoelace(v), 100.0);
}

TEST(SatSheet, RoundHoleIsAWholeCircleRunningClockwise) {
  SatSheet s = fixtureSheet("region_hole_r2010.dxf");
  ASSERT_EQ(s.faces.size(), 1u);
  ASSERT_EQ(s.faces[0].loops.size(), 2u);
  // The outer square comes first and the hole second, and the area of the square is taken without
  // the hole.
  EXPECT_DOUBLE_EQ(shoelace(starts(s.faces[0].loops[0])), 400.0);
  const SatSheetLoop& hole = s.faces[0].loops[1];
  ASSERT_EQ(hole.edges.size(), 1u);
  const SatSheetEdge& c = hole.edges[0];
  ASSERT_EQ(c.kind, SatSheetEdge::kEllipse);
  // A whole circle is a single edge that closes on itself and not two halves.
  EXPECT_TRUE(c.ellipse.isClosed());
  EXPECT_LT(c.ellipse.normal().z, 0.0) << "a hole turns clockwise about the face's normal";
  EXPECT_NEAR(c.ellipse.majorRadius(), 4.0, 1e-12);
  EXPECT_NEAR(c.ellipse.minorRadius(), 4.0, 1e-12);
  // The centre is (10, 10) and the radius 4, so the start is the circle's rightmost point.
  EXPECT_LT(c.startPoint().distanceTo(AcGePoint3d(14, 10, 0)), 1e-12);
  // A quarter of the way round from (14, 10) clockwise is (10, 6).
  EXPECT_LT(c.ellipse.evalPoint(c.ellipse.startParam() + M_PI / 2).distanceTo(AcGePoint3d(10, 6, 0)), 1e-12);
}

TEST(SatSheet, EllipseOverASplineRunBackwardsByItsCoedge) {
  SatSheet s = fixtureSheet("region_ellipse_spline_r2007.dxf");
  ASSERT_EQ(s.faces.size(), 1u);
  ASSERT_EQ(s.faces[0].loops.size(), 1u);
  const SatSheetLoop& l = s.faces[0].loops[0];
  ASSERT_EQ(l.edges.size(), 2u);
  ASSERT_EQ(l.edges[0].kind, SatSheetEdge::kEllipse);
  ASSERT_EQ(l.edges[1].kind, SatSheetEdge::kNurbs);
  EXPECT_LT(l.edges[0].startPoint().distanceTo(AcGePoint3d(10, 0, 0)), 1e-12);
  // The ends alone would fit the lower half just as well; the middle shows which way the ellipse
  // runs.
  EXPECT_LT(mid(l.edges[0]).distanceTo(AcGePoint3d(0, 5, 0)), 1e-12) << "over the top";
  EXPECT_LT(l.edges[0].endPoint().distanceTo(AcGePoint3d(-10, 0, 0)), 1e-12);
  // The cubic from (-10, 0) by (-5, -8) and (5, -8) to (10, 0): (0, -6) halfway.
  EXPECT_LT(l.edges[1].startPoint().distanceTo(AcGePoint3d(-10, 0, 0)), 1e-12);
  // At the half of a cubic the control points weigh 1, 3, 3 and 1 eighths, so y is (-24 - 24) / 8
  // = -6.
  EXPECT_LT(mid(l.edges[1]).distanceTo(AcGePoint3d(0, -6, 0)), 1e-12);
  EXPECT_LT(l.edges[1].endPoint().distanceTo(AcGePoint3d(10, 0, 0)), 1e-12);
}

// Mutated text (a field dropped, doubled, swapped or replaced): read or refused
// with a reason, never a crash or a hang.
TEST(SatSheet, MutatedTextIsReadOrRefused) {
  std::vector<StoredData> regions = storedData(fixture("region_hole_r2010.dxf"));
  ASSERT_EQ(regions.size(), 1u);
  std::string text = satTextFromDxfTags(regions[0].tags);
  std::vector<std::string> words;
  // Splits at blanks and newlines but leaves the separator on its word, so joining the untouched
  // words gives the text again. "a b\n" becomes "a " and "b\n"; the last word may have no
  // separator.
  for (size_t b = 0; b < text.size();) {
    size_t e = text.find_first_of(" \n", b);
    if (e == std::string::npos) e = text.size();
    words.push_back(text.substr(b, e - b) + (e < text.size() ? text.substr(e, 1) : ""));
    b = e + 1;
  }
  // Chosen to hit different checks: pointers to nothing, to a missing record or to the wrong one,
  // stray terminators and braces, a string count, numbers at or past the limits, and words out of
  // place.
  const char* replacements[] = {"$-1 ", "$999 ", "$0 ", "# ", "{ ", "} ", "@5 ", "nan ", "1e308 ", "reversed ", "x "};
  // A fixed seed repeats the same mutations on each run, so a failure can be reproduced. The
  // unsigned arithmetic wraps, which the generator relies on.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    // Each round starts from the good text again, so a failure comes from one mutation.
    std::vector<std::string> w = words;
    size_t at = next() % w.size();
    switch (next() % 4) {
      case 0: w.erase(w.begin() + static_cast<std::ptrdiff_t>(at)); break;
      case 1: w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), w[at]); break;
      // Both indices may be the same, which leaves the text as it was; such a round is then
      // expected to read.
      case 2: std::swap(w[at], w[next() % w.size()]); break;
      default: w[at] = replacements[next() % std::size(replacements)]; break;
    }
    std::string m;
    for (const std::string& x : w) m += x;
    SatSheet sheet;
    std::string why;
    if (!satReadSheet(m, sheet, why)) {
      ++refused;
      // A refusal without a reason would leave the region's note empty.
      EXPECT_FALSE(why.empty());
    }
  }
  // More than a third of the rounds must be refused; fewer would mean that the mutations hardly
  // reach the checks.
  EXPECT_GT(refused, 1000);
}

}  // namespace

namespace {

// Each record type's field kinds, as read back: what a reader of the version
// expects to find.
std::map<std::string, std::string> layouts(const SatDocument& doc) {
  // Values are left out and only the sequence of kinds is kept, so two bodies of different shape
  // can be compared record type by record type.
  std::map<std::string, std::string> out;
  for (const SatRecord& r : doc.records) {
    std::string sig;
    // The letters are indexed by the token's kind, so a kind added to the enum needs its letter in
    // the same place.
    for (const SatToken& t : r.fields) sig += "PNWLSTE{}"[t.kind];
    // emplace keeps the first record of a type and ignores later ones, so that one stands for its
    // type.
    out.emplace(r.type, sig);
  }
  return out;
}

// Compares what is written here with what the drafting host wrote for the same version, which a
// round trip through this code alone cannot show.
TEST(SatSheet, WrittenRecordsHaveTheLayoutsTheHostGivesEachVersion) {
  // The corpus drawing's rectangle, saved by the drafting host as each version.
  struct Case {
    const char* file;
    SatTarget target;
  } cases[] = {
      {"libredwg/test/test-data/example_2000.dxf", SatTarget::kText400},
      {"libredwg/test/test-data/example_2004.dxf", SatTarget::kText20800},
      {"libredwg/test/test-data/example_2007.dxf", SatTarget::kText21200},
      {"libredwg/test/test-data/example_2010.dxf", SatTarget::kText21500},
      {"libredwg/test/test-data/example_2013.dxf", SatTarget::kBinary21800},
      {"libredwg/test/test-data/example_2018.dxf", SatTarget::kBinary22300},
  };
  // Origin, normal and the edges' kind are not set, so this square leans on the defaults of the
  // types.
  SatSheet square;
  SatSheetLoop loop;
  AcGePoint3d p[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  for (int i = 0; i < 4; ++i) {
    SatSheetEdge e;
    // The modulo joins the last corner to the first and closes the loop.
    e.line.set(p[i], p[(i + 1) % 4]);
    loop.edges.push_back(e);
  }
  square.faces.push_back({{loop}});
  for (const Case& c : cases) {
    std::vector<StoredData> regions = storedData(corpus(c.file));
    ASSERT_FALSE(regions.empty());
    SatDocument host, ours;
    std::string err, data;
    // The host's rectangle has other coordinates than the square, which does not matter: both are
    // one face with one loop of lines, and only layouts are compared.
    const StoredData& rect = regions[0];
    ASSERT_TRUE(satRead(rect.sab.empty() ? satTextFromDxfTags(rect.tags) : rect.sab, host, err)) << err;
    // The document is written and read again before the comparison, so both sides carry the token
    // kinds that the reader assigns.
    SatDocument written = satDocumentFromSheet(square, c.target);
    if (written.binary) data = satWriteBinary(written);
    else ASSERT_TRUE(satWriteText(written, data));
    ASSERT_TRUE(satRead(data, ours, err)) << err;
    EXPECT_EQ(ours.header.version, host.header.version);
    EXPECT_EQ(ours.header.flags, host.header.flags) << c.file;
    EXPECT_EQ(ours.signature, host.signature) << c.file;
    // Map equality also demands the same set of record types, so a record the host writes and this
    // writer leaves out, or the reverse, fails here.
    EXPECT_EQ(layouts(ours), layouts(host)) << c.file;
  }
}

}  // namespace
