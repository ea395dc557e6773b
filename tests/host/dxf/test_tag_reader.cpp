// Tag reader: malformed input, line ends, binary forms, numbers, decoding.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "host/db/dxfio.h"
#include "host/dxf/tag_reader.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Owning copy of a DxfTag. The reader's value is a view that stays valid only until the next call,
// so tests that collect tags must copy the text out.
struct ReadTag {
  int code;
  std::string value;
  // For ASCII input this is the 1-based line of the group code, not of the value. For binary input
  // it is the byte offset of the tag.
  int line;
  bool operator==(const ReadTag&) const = default;
};

// gtest finds this operator by argument lookup and uses it to print tags when a comparison fails.
std::ostream& operator<<(std::ostream& os, const ReadTag& t) {
  return os << "(" << t.code << ", '" << t.value << "', line " << t.line << ")";
}

// Drains the reader until next() returns false. That happens at a normal end and after an error
// alike, so callers check ok() to tell the two apart.
std::vector<ReadTag> readAll(DxfTagReader& r) {
  std::vector<ReadTag> out;
  DxfTag t;
  while (r.next(t)) out.push_back({t.code, std::string(t.value), t.line});
  return out;
}

// The length is passed explicitly because the text ends in a NUL, which the plain C string
// constructor would drop. 18 characters, CR, LF, 0x1A and NUL make 22 bytes, so the first tag of
// each binary fixture starts at offset 22.
const std::string kSentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

// Builders for binary files in the R13+ form (two-byte codes).
std::string code2(int c) {
  // Going through int16_t keeps the two's complement bits of a negative code, so -1 would become
  // FF FF.
  auto u = static_cast<uint16_t>(static_cast<int16_t>(c));
  // Low byte first: 1071 is 0x042F and becomes 2F 04. The braces select the list constructor;
  // parentheses would mean a count and a fill character.
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}
// Copies the object representation, so T must be trivially copyable. The bytes come out in host
// order, which agrees with code2 on a little-endian host.
template <typename T>
std::string bytesOf(T v) {
  std::string s(sizeof v, '\0');
  std::memcpy(s.data(), &v, sizeof v);
  return s;
}
// Adds the terminator as a char. Appending the literal "\0" would add nothing, since it counts as
// an empty C string.
std::string str0(const std::string& s) { return s + '\0'; }

// Gives each test its own scratch directory, so fixed names such as bad.dxf cannot collide between
// tests running in parallel.
class TagReaderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vq_dxf_reader_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& content) {
    std::string p = dir + "/" + name;
    // Binary mode keeps CR, LF and NUL bytes exactly as given. The temporary stream is destroyed
    // at the end of this statement, which flushes and closes the file before its path is handed
    // out.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string dir;
};

// ------------------------------------------------------------------ errors

struct Malformed {
  // Becomes part of the gtest test name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string content;
  std::string where;  // ":<line>" or ":offset <n>"
  std::string message;
  size_t tagsBefore;  // tags delivered before the error
};

// Uses WithParamInterface instead of TestWithParam, because the latter brings its own
// ::testing::Test base and would clash with the one from the fixture.
class TagReaderMalformed : public TagReaderFiles, public ::testing::WithParamInterface<Malformed> {};

// The error may surface in open() or in a later next(), and both are accepted. If open() fails,
// the tag list stays empty, which matches rows with tagsBefore 0.
TEST_P(TagReaderMalformed, ReportsFileLineAndMessage) {
  const Malformed& c = GetParam();
  std::string path = write("bad.dxf", c.content);
  DxfTagReader r;
  bool opened = r.open(path);
  std::vector<ReadTag> tags;
  if (opened) tags = readAll(r);
  EXPECT_FALSE(r.ok());
  // Compares the whole string, so path, position and wording are all part of what callers can rely
  // on.
  EXPECT_EQ(r.error(), path + c.where + ": " + c.message);
  EXPECT_EQ(tags.size(), c.tagsBefore);
  DxfTag t;
  EXPECT_FALSE(r.next(t)) << "reading goes on after an error";
}

INSTANTIATE_TEST_SUITE_P(
    Table, TagReaderMalformed,
    ::testing::Values(
        Malformed{"OddLineCount", "0\nSECTION\n2\n", ":3", "unexpected end of file after group code 2", 1},
        Malformed{"TruncatedInGroupCode", "0\nSECTION\n2", ":3", "unexpected end of file after group code 2", 1},
        Malformed{"TruncatedCrlf", "0\r\nSECTION\r\n  9\r\n", ":3",
                  "unexpected end of file after group code 9", 1},
        Malformed{"BadGroupCode", "0\nSECTION\nxyz\nHEADER\n", ":3", "bad group code 'xyz'", 1},
        Malformed{"GroupCodeWithTrailingText", "0\nSECTION\n2 x\nHEADER\n", ":3", "bad group code '2 x'", 1},
        Malformed{"EmptyGroupCodeLine", "0\nSECTION\n\n2\nHEADER\n", ":3", "bad group code ''", 1},
        Malformed{"BadDouble", "0\nLINE\n10\n1.5\n40\nabc\n", ":6", "bad number 'abc' for group code 40", 2},
        Malformed{"BadInteger", "0\nLINE\n70\n  1x  \n", ":4", "bad number '1x' for group code 70", 1},
        Malformed{"EmptyNumber", "0\nLINE\n62\n\n", ":4", "bad number '' for group code 62", 1},
        Malformed{"NotANumber", "0\nLINE\n20\nnan\n", ":4", "bad number 'nan' for group code 20", 1},
        Malformed{"Infinity", "0\nLINE\n1010\ninf\n", ":4", "bad number 'inf' for group code 1010", 1},
        Malformed{"BadBool", "0\nLINE\n290\ntrue\n", ":4", "bad number 'true' for group code 290", 1},
        Malformed{"LineCountAfterBomAndCrlf", "\xEF\xBB\xBF  0\r\nSECTION\r\n  2\r\nHEADER\r\n 40\r\n1.0.0\r\n",
                  ":6", "bad number '1.0.0' for group code 40", 2},
        Malformed{"BinaryTruncatedDouble", kSentinel + code2(0) + str0("SECTION") + code2(10) + "\x01\x02\x03"s,
                  ":offset 32", "binary file truncated in the value of group code 10", 1},
        Malformed{"BinaryUnterminatedString", kSentinel + code2(0) + "SECT", ":offset 22",
                  "binary file truncated in the value of group code 0", 0},
        Malformed{"BinaryTruncatedChunk",
                  kSentinel + code2(0) + str0("SECTION") + code2(310) + "\x05\xAA\xBB"s, ":offset 32",
                  "binary file truncated in the value of group code 310", 1},
        Malformed{"BinaryNotANumber",
                  kSentinel + code2(0) + str0("SECTION") + code2(40) +
                      bytesOf(std::numeric_limits<double>::quiet_NaN()),
                  ":offset 32", "bad number 'nan' for group code 40", 1},
        Malformed{"BinaryR12TruncatedLongCode", kSentinel + "\0SECTION\0"s + "\xFF\x03"s, ":offset 31",
                  "binary file truncated", 1},
        Malformed{"BinaryTruncatedSentinel", "AutoCAD Binary DXF\r\n", ":offset 0",
                  "binary file truncated in its sentinel", 0}),
    [](const ::testing::TestParamInfo<Malformed>& i) { return std::string(i.param.name); });

// No line has been read when opening fails, so the position is 0. The reason is the system's text
// for a missing file.
TEST_F(TagReaderFiles, MissingFileNamesPathAndReason) {
  DxfTagReader r;
  std::string path = dir + "/missing.dxf";
  EXPECT_FALSE(r.open(path));
  EXPECT_EQ(r.error(), path + ":0: cannot open file: No such file or directory");
  EXPECT_FALSE(DxfTagReader().open(dir));  // a folder is not a drawing
}


// Another program truncating the file while it is read: the reader goes on
// with what it read (a file mapped into memory would end the process with
// SIGBUS at the first page beyond the new end).
TEST_F(TagReaderFiles, FileTruncatedWhileReadKeepsWhatWasRead) {
  std::string content;
  // Builds at least 1 MiB of comment tags, so the file is far larger than a small read buffer
  // could hold.
  for (int i = 0; content.size() < (1u << 20); ++i) content += "999\ncomment line " + std::to_string(i) + "\n";
  content += "0\nEOF\n";
  std::string path = write("shrinks.dxf", content);
  DxfTagReader r;
  ASSERT_TRUE(r.open(path));
  // Shrinks the file after open() but before the first next(). As the last tag must still be EOF,
  // the whole content has to be in the reader's hands by the time open() returns.
  fs::resize_file(path, 0);
  std::vector<ReadTag> tags = readAll(r);
  EXPECT_TRUE(r.ok()) << r.error();
  ASSERT_FALSE(tags.empty());
  EXPECT_EQ(tags.back(), (ReadTag{0, "EOF", static_cast<int>(2 * tags.size() - 1)}));
}
// ------------------------------------------------------------------ ASCII forms

TEST(TagReader, LfCrlfAndBomReadTheSameTags) {
  // Blanks around group codes and numbers, padded structure names, a value with
  // leading blanks that must stay, an empty string value.
  const std::vector<std::string> lines = {"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1",
                                          "AC1015", " 70 ", "     6", "  0", "ENDSEC ", "  0", "SECTION", "  2",
                                          "ENTITIES", "  0", "TEXT", "  1", "  two  words", "  3", "", " 10",
                                          "1.5", " 20", " -2.25e+02 ", "  0", "EOF"};
  // Joins the same lines with a chosen line end, the last line included, so the three inputs
  // differ in nothing but line ends and the byte order mark.
  auto join = [&](const std::string& eol, const std::string& prefix) {
    std::string s = prefix;
    for (const auto& l : lines) s += l + eol;
    return s;
  };
  DxfTagReader lf, crlf, bom;
  ASSERT_TRUE(lf.openBuffer(join("\n", ""), "lf"));
  ASSERT_TRUE(crlf.openBuffer(join("\r\n", ""), "crlf"));
  ASSERT_TRUE(bom.openBuffer(join("\r\n", "\xEF\xBB\xBF"), "bom"));
  auto a = readAll(lf);
  auto b = readAll(crlf);
  auto c = readAll(bom);
  EXPECT_TRUE(lf.ok() && crlf.ok() && bom.ok()) << lf.error() << crlf.error() << bom.error();
  // 28 lines give 14 tags on odd line numbers. Blanks are stripped from codes, numbers and group 0
  // names ("ENDSEC " becomes "ENDSEC"), while the text of group 1 keeps its leading and inner
  // blanks. The byte order mark does not shift the line count.
  const std::vector<ReadTag> expected = {
      {0, "SECTION", 1}, {2, "HEADER", 3},  {9, "$ACADVER", 5},      {1, "AC1015", 7},    {70, "6", 9},
      {0, "ENDSEC", 11}, {0, "SECTION", 13}, {2, "ENTITIES", 15},    {0, "TEXT", 17},     {1, "  two  words", 19},
      {3, "", 21},       {10, "1.5", 23},    {20, "-2.25e+02", 25}, {0, "EOF", 27}};
  EXPECT_EQ(a, expected);
  EXPECT_EQ(b, expected);
  EXPECT_EQ(c, expected);
}

TEST(TagReader, LastLineWithoutLineEndAndTrailingBlankLines) {
  // One reader is opened three times, so each openBuffer() must also clear the end state and
  // position left by the run before.
  DxfTagReader r;
  ASSERT_TRUE(r.openBuffer("  0\nEOF", "a"));
  EXPECT_EQ(readAll(r), (std::vector<ReadTag>{{0, "EOF", 1}}));
  EXPECT_TRUE(r.ok());
  // Blank lines are accepted here because nothing but blanks follows them. An empty line with more
  // tags after it is a bad group code, as EmptyGroupCodeLine in the table above expects.
  ASSERT_TRUE(r.openBuffer("  0\r\nEOF\r\n\r\n  \r\n", "b"));
  EXPECT_EQ(readAll(r), (std::vector<ReadTag>{{0, "EOF", 1}}));
  EXPECT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r.openBuffer("", "empty"));
  // An empty input is a normal end with no tags, not an error.
  EXPECT_TRUE(readAll(r).empty());
  EXPECT_TRUE(r.ok());
}

TEST(TagReader, PushBackReturnsTheSameTagOnce) {
  DxfTagReader r;
  ASSERT_TRUE(r.openBuffer("0\nSECTION\n1\n\\U+0416x\n0\nEOF\n", "p"));
  DxfTag t;
  r.pushBack();  // nothing read yet: no effect
  ASSERT_TRUE(r.next(t));
  EXPECT_EQ(t.value, "SECTION");
  ASSERT_TRUE(r.next(t));
  EXPECT_EQ(t.value, "\xD0\x96x");  // decoded text lives in the reader's buffer
  // Two calls in a row count as one: the reader holds back a single tag, so the next read gives
  // group 1 and the one after it moves on to EOF.
  r.pushBack();
  r.pushBack();
  // A separate object, so the checks below cannot pass on values left over in t.
  DxfTag again;
  ASSERT_TRUE(r.next(again));
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.value, "\xD0\x96x");
  // The repeated tag reports its original line, 3, not the current reading position.
  EXPECT_EQ(again.line, 3);
  ASSERT_TRUE(r.next(t));
  EXPECT_EQ(t.value, "EOF");
  EXPECT_FALSE(r.next(t));
  r.pushBack();  // look-ahead at the end gives the last tag back
  ASSERT_TRUE(r.next(t));
  EXPECT_EQ(t.value, "EOF");
  EXPECT_FALSE(r.next(t));
}

// ------------------------------------------------------------------ numbers

TEST(TagReader, NumericAccessors) {
  DxfTagReader r;
  ASSERT_TRUE(r.openBuffer(
      "40\n  0.1  \n41\n+2.5\n42\n1e-400\n43\n-0.0\n70\n   -3\n71\n1.0\n90\n4294967295\n91\n+7\n"
      "160\n-9007199254740993\n290\n1\n5\n1F\n330\n  abcdef0123  \n105\nXYZ\n",
      "n"));
  // Each value is used before the next call: views are valid only until then.
  DxfTag t;
  // Advances and checks the code, so a skipped or repeated tag shows up at the step where it
  // happens. It uses EXPECT because the failure would end just the lambda, not the test.
  auto next = [&](int code) {
    EXPECT_TRUE(r.next(t)) << r.error();
    EXPECT_EQ(t.code, code);
  };
  next(40);
  EXPECT_EQ(DxfTagReader::asDouble(t), 0.1);
  next(41);
  EXPECT_EQ(DxfTagReader::asDouble(t), 2.5);
  next(42);
  EXPECT_EQ(DxfTagReader::asDouble(t), 0.0);  // underflow reads as zero
  next(43);
  // -0.0 compares equal to 0.0, so the sign bit has to be checked separately.
  EXPECT_TRUE(DxfTagReader::asDouble(t) == 0.0 && std::signbit(DxfTagReader::asDouble(t)));
  next(70);
  EXPECT_EQ(DxfTagReader::asInt(t), -3);
  next(71);
  EXPECT_EQ(DxfTagReader::asInt(t), 1);  // an integer written as a real
  next(90);
  EXPECT_EQ(DxfTagReader::asInt(t), -1);  // unsigned 32-bit keeps its bits
  next(91);
  EXPECT_EQ(DxfTagReader::asInt(t), 7);
  next(160);
  // The magnitude is 2^53 + 1, which a double cannot hold. A conversion by way of double would end
  // in 992 instead of 993.
  EXPECT_EQ(DxfTagReader::asInt64(t), -9007199254740993LL);
  next(290);
  EXPECT_EQ(DxfTagReader::asInt(t), 1);
  next(5);
  EXPECT_EQ(DxfTagReader::asHandle(t), 0x1Fu);
  next(330);
  // Covers surrounding blanks, lower case digits and a handle of 40 bits, which would not fit in
  // 32.
  EXPECT_EQ(DxfTagReader::asHandle(t), 0xabcdef0123u);
  next(105);
  EXPECT_EQ(DxfTagReader::asHandle(t), 0u);  // handles are not checked while reading
  EXPECT_FALSE(r.next(t));
  EXPECT_TRUE(r.ok());
}

// A tag's number, where the reader hands one out, must be what AcDbDxfIn reads
// from the tag's text: objects take the number, other readers the text.
struct Carried {
  bool asNumber;  // the reader handed the number out
  // Both strings hold the real value's bits and the 64-bit integer, so a mismatch in either view
  // of the number is noticed.
  std::string fromNumber, fromText;
};
// Feeds one tag to two AcDbDxfIn objects: one takes the number the reader parsed, the other parses
// the text. With Number::None both go through setTag, so the results agree by construction and
// asNumber is the telling part.
Carried carried(const DxfTag& t) {
  AcDbDxfIn number(nullptr, AcDb::kDHL_1015), text(nullptr, AcDb::kDHL_1015);
  text.setTag(t.code, t.value, t.line);
  switch (t.number) {
    case DxfTag::Number::Real: number.setRealTag(t.code, t.value, t.line, t.real); break;
    case DxfTag::Number::Integer: number.setIntegerTag(t.code, t.value, t.line, t.integer); break;
    case DxfTag::Number::None: number.setTag(t.code, t.value, t.line); break;
  }
  // Bits, so that -0.0 and 0.0 differ.
  auto bits = [](const AcDbDxfIn& in) {
    return std::to_string(std::bit_cast<uint64_t>(in.real())) + " " + std::to_string(in.integer64());
  };
  return {t.number != DxfTag::Number::None, bits(number), bits(text)};
}

// Checks that the reader's number parsing and the text parsing of AcDbDxfIn agree bit for bit,
// first on chosen edge cases, then on generated decimals, then on binary values.
TEST(TagReader, NumbersHandedOutEqualTheirText) {
  struct Case {
    int code;
    std::string text;
    bool asNumber;
  };
  const Case cases[] = {
      {40, "0.0", true}, {40, "-0.0", true}, {40, "0.1", true}, {40, "1234.500000", true}, {40, "  -12.5 ", true},
      {40, ".5", true}, {40, "5.", true}, {40, "+2.25", true}, {40, "0.30000000000000004", true},
      {40, "9007199254740993", true}, {40, "9007199254740992.5", true}, {40, "123456789012345678901", true},
      {40, "0.1000000000000000000000001", true}, {40, "00000000000000000001.5", true},
      {40, "3.14159265358979323846264338", true}, {40, "1e5", true}, {40, "-2.5E-3", true},
      {40, "4.9e-324", true}, {40, "1.7976931348623157e308", true}, {40, "1e-400", false},
      {40, "0." + std::string(70, '0') + "1", true},
      {70, "0", true}, {70, "-3", true}, {70, "+7", true}, {70, "  42 ", true}, {90, "4294967295", true},
      {160, "-9007199254740993", true}, {160, "9223372036854775807", true}, {70, "1.0", false},
      {70, "-2.9", false}, {70, "1e3", false}, {290, "1", true}};
  // The fixed cases and the generated ones go into one list, so both pass through the same checks.
  // In the fixed part, false marks text that the reader leaves unconverted: an underflowing real,
  // and integers written as reals such as "1.0" or "1e3".
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Plain decimals of every length the writers use, where a sloppy conversion
  // is off in the last bit ("0.3" is not 3 * 0.1).
  uint64_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    // A linear congruential step with a fixed start, so each run tests the same 3000 values.
    // Unsigned overflow wraps by definition and is part of the method.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // Zero to 15 digits after the decimal point.
    const int fraction = static_cast<int>((seed >> 20) % 16);
    char buf[48];
    // Padding to fraction + 1 digits leaves at least one digit before the point. With fraction 3
    // and value 7 the buffer holds "0007", which becomes "0.007" below. Values stay under 10^17,
    // so at most 17 digits are written.
    std::snprintf(buf, sizeof buf, "%0*llu", fraction + 1,
                  static_cast<unsigned long long>((seed >> 24) % 100000000000000000ull));
    std::string digits = buf;
    const size_t point = digits.size() - static_cast<size_t>(fraction);
    if (fraction > 0) digits = digits.substr(0, point) + "." + digits.substr(point);
    // Odd rounds get a minus sign, so both signs are covered evenly.
    all.push_back({40, (i % 2 ? "-" : "") + digits, true});
  }
  for (const Case& c : all) {
    DxfTagReader r;
    ASSERT_TRUE(r.openBuffer(std::to_string(c.code) + "\n" + c.text + "\n", "n"));
    DxfTag t;
    ASSERT_TRUE(r.next(t)) << c.text << ": " << r.error();
    Carried v = carried(t);
    EXPECT_EQ(v.asNumber, c.asNumber) << c.code << " '" << c.text << "'";
    EXPECT_EQ(v.fromNumber, v.fromText) << c.code << " '" << c.text << "'";
  }
  // Binary files: the value is stored, its text is made from it.
  std::string data = kSentinel + code2(0) + str0("SECTION");
  // Includes the smallest subnormal double, 4.9e-324, and the smallest normal one,
  // 2.2250738585072014e-308, where a text form with too few digits would not lead back to the same
  // bits.
  for (double d : {0.1, -0.0, 1e300, 4.9e-324, 2.2250738585072014e-308, -123.456})
    data += code2(40) + bytesOf(d);
  data += code2(70) + bytesOf<int16_t>(-2) + code2(90) + bytesOf<int32_t>(-100000) + code2(290) + "\x01"s;
  data += code2(160) + bytesOf<int64_t>(-(1LL << 62));
  DxfTagReader r;
  ASSERT_TRUE(r.openBuffer(data, "bin"));
  DxfTag t;
  // Steps over the SECTION tag, so the loop sees nothing but numeric tags.
  ASSERT_TRUE(r.next(t));
  int numbers = 0;
  while (r.next(t)) {
    Carried v = carried(t);
    EXPECT_EQ(v.fromNumber, v.fromText) << t.code << " '" << t.value << "'";
    numbers += v.asNumber ? 1 : 0;
  }
  EXPECT_TRUE(r.ok()) << r.error();
  // Ten numeric tags were written, six doubles and four integers. At least nine must arrive as
  // numbers, which keeps the comparison above from passing merely because both sides took the text
  // route.
  EXPECT_GE(numbers, 9);
}

TEST(TagReader, ValueTypesFollowTheGroupCodeRanges) {
  using T = DxfValueType;
  const std::pair<int, T> cases[] = {
      {0, T::String},     {5, T::Handle},    {9, T::String},    {10, T::Double},   {39, T::Double},
      {59, T::Double},    {60, T::Int16},    {79, T::Int16},    {90, T::Int32},    {99, T::Int32},
      {100, T::String},   {102, T::String},  {105, T::Handle},  {110, T::Double},  {149, T::Double},
      {160, T::Int64},    {169, T::Int64},   {170, T::Int16},   {210, T::Double},  {239, T::Double},
      {270, T::Int16},    {289, T::Int16},   {290, T::Bool},    {299, T::Bool},    {300, T::String},
      {310, T::Binary},   {319, T::Binary},  {320, T::Handle},  {369, T::Handle},  {370, T::Int16},
      {389, T::Int16},    {390, T::Handle},  {399, T::Handle},  {400, T::Int16},   {410, T::String},
      {420, T::Int32},    {430, T::String},  {440, T::Int32},   {459, T::Int32},   {460, T::Double},
      {470, T::String},   {480, T::Handle},  {481, T::Handle},  {999, T::String},  {1000, T::String},
      {1003, T::String},  {1004, T::Binary}, {1005, T::Handle}, {1010, T::Double}, {1059, T::Double},
      {1060, T::Int16},   {1070, T::Int16},  {1071, T::Int32},  {-1, T::String},   {150, T::String},
      {1072, T::String}};
  // The table mostly probes the first and last codes of ranges, where an off-by-one would show.
  // Codes outside the typed ranges, such as -1, 150 and 1072, must fall back to String.
  for (auto [code, type] : cases) EXPECT_EQ(dxfValueType(code), type) << "group code " << code;
}

// ------------------------------------------------------------------ binary

TEST(TagReader, BinaryR2000EveryValueType) {
  std::string data = kSentinel;
  data += code2(0) + str0("SECTION");
  data += code2(5) + str0("1A");
  data += code2(10) + bytesOf(0.1);
  data += code2(62) + bytesOf<int16_t>(-2);
  data += code2(90) + bytesOf<int32_t>(-100000);
  // 2^40 is 1099511627776, too large for 32 bits, so a value cut to its low half would read as 0.
  data += code2(160) + bytesOf<int64_t>(1LL << 40);
  // A bool takes one byte here, not two. Reading two would shift all the tags after it.
  data += code2(290) + "\x01"s;
  // A chunk is a length byte, here 3, followed by that many raw bytes. The s suffix is needed
  // because the data holds a NUL, which would otherwise end the literal early.
  data += code2(310) + "\x03\x00\xAB\xFF"s;
  data += code2(1071) + bytesOf<int32_t>(7);
  // No code page is set in this test, and byte C4 must still be decoded to U+00C4, which is C3 84
  // in UTF-8.
  data += code2(1) + str0("\xC4zrich");  // code page text
  data += code2(0) + str0("EOF");
  DxfTagReader r;
  ASSERT_TRUE(r.openBuffer(data, "bin"));
  EXPECT_TRUE(r.isBinary());
  auto tags = readAll(r);
  ASSERT_TRUE(r.ok()) << r.error();
  // Each offset is the one before plus the size of that tag: 22 + 2 + 8 = 32 for the handle, then
  // 32 + 2 + 3 = 37 for the double. Chunks come out as upper case hex without their length byte.
  const std::vector<ReadTag> expected = {
      {0, "SECTION", 22},  {5, "1A", 32},     {10, "0.1", 37},         {62, "-2", 47},
      {90, "-100000", 51}, {160, "1099511627776", 57}, {290, "1", 67}, {310, "00ABFF", 70},
      {1071, "7", 76},     {1, "\xC3\x84zrich", 82}, {0, "EOF", 91}};
  EXPECT_EQ(tags, expected);
}

TEST(TagReader, BinaryR12OneByteCodesAndEscapedLongCodes) {
  std::string data = kSentinel;
  data += "\x00"s + str0("SECTION");
  // The code and the name are separate literals because a hex escape takes in all the hex digits
  // that follow: "\x02ENTITIES" would start with \x02E.
  data += "\x02"s + str0("ENTITIES");
  data += "\x0A"s + bytesOf(-0.0);
  data += "\x46"s + bytesOf<int16_t>(64);
  // Codes that do not fit in one byte are written as FF followed by two bytes, low byte first:
  // 1000 is 0x03E8, so FF E8 03.
  data += "\xFF"s + "\xE8\x03"s + str0("ACAD");  // 1000
  data += "\xFF"s + "\xEC\x03"s + "\x02\x12\x34"s;  // 1004 chunk
  data += "\xFF"s + "\x2F\x04"s + bytesOf<int32_t>(123456);  // 1071
  data += "\x00"s + str0("EOF");
  DxfTagReader r;
  ASSERT_TRUE(r.openBuffer(data, "r12"));
  DxfTag t;
  // Collects the tags by hand instead of calling readAll, because asDouble() needs the live tag
  // before the next call invalidates its value.
  std::vector<ReadTag> tags;
  while (r.next(t)) {
    tags.push_back({t.code, std::string(t.value), t.line});
    if (t.code == 10) {
      double d = DxfTagReader::asDouble(t);
      EXPECT_TRUE(d == 0.0 && std::signbit(d));
    }
  }
  ASSERT_TRUE(r.ok()) << r.error();
  // Offsets reflect the mixed code sizes: the integer at 50 takes 1 + 2 bytes, so group 1000
  // starts at 53, and its 3 code bytes plus 5 for "ACAD" lead to 61. The text "-0" keeps the sign
  // of the negative zero.
  const std::vector<ReadTag> expected = {{0, "SECTION", 22}, {2, "ENTITIES", 31}, {10, "-0", 41},
                                         {70, "64", 50},     {1000, "ACAD", 53},  {1004, "1234", 61},
                                         {1071, "123456", 67}, {0, "EOF", 74}};
  EXPECT_EQ(tags, expected);
}

struct CorpusFile {
  const char* path;
  const char* secondValue;  // value of the (2, name) tag after (0, SECTION)
  const char* acadver;      // "" when the file has no header
};

class TagReaderCorpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(TagReaderCorpus, BinaryFileReadsToEof) {
  std::string path = std::string(VQ_CORPUS_DIR) + "/" + GetParam().path;
  // Skips when the corpus folder is absent as a whole. If the folder exists but this file does
  // not, open() below fails the test.
  if (!fs::exists(VQ_CORPUS_DIR)) GTEST_SKIP() << "no corpus at " << VQ_CORPUS_DIR;
  DxfTagReader r;
  ASSERT_TRUE(r.open(path)) << r.error();
  EXPECT_TRUE(r.isBinary());
  auto tags = readAll(r);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_GE(tags.size(), 4u);
  EXPECT_EQ(tags[0], (ReadTag{0, "SECTION", 22}));
  EXPECT_EQ(tags[1].code, 2);
  EXPECT_EQ(tags[1].value, GetParam().secondValue);
  EXPECT_EQ(tags.back().code, 0);
  EXPECT_EQ(tags.back().value, "EOF");
  // A file with an empty acadver has no header, so its third and fourth tags are left unchecked.
  if (*GetParam().acadver) {
    // The line is taken from the tag itself, so this compares code and value while leaving the
    // offset open.
    EXPECT_EQ(tags[2], (ReadTag{9, "$ACADVER", tags[2].line}));
    EXPECT_EQ(tags[3].code, 1);
    EXPECT_EQ(tags[3].value, GetParam().acadver);
  }
  // Offsets grow strictly: every tag was consumed whole.
  for (size_t i = 1; i < tags.size(); ++i) ASSERT_GT(tags[i].line, tags[i - 1].line) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, TagReaderCorpus,
    ::testing::Values(CorpusFile{"ezdxf/integration_tests/data/bin_dxf_r12.dxf", "HEADER", "AC1009"},
                      CorpusFile{"ezdxf/integration_tests/data/bin_dxf_r2000.dxf", "HEADER", "AC1015"},
                      CorpusFile{"ixmilia-dxf/src/IxMilia.Dxf.Test/diamond-bin.dxf", "ENTITIES", ""}),
    [](const ::testing::TestParamInfo<CorpusFile>& info) {
      // gtest names allow just letters, digits and underscores, so the file name loses its
      // extension and the rest is replaced: "diamond-bin.dxf" becomes "diamond_bin".
      std::string name = fs::path(info.param.path).stem().string();
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(TagReaderCorpusValues, DiamondLineCoordinates) {
  std::string path = std::string(VQ_CORPUS_DIR) + "/ixmilia-dxf/src/IxMilia.Dxf.Test/diamond-bin.dxf";
  if (!fs::exists(path)) GTEST_SKIP() << "no corpus file " << path;
  DxfTagReader r;
  ASSERT_TRUE(r.open(path)) << r.error();
  DxfTag t;
  std::vector<std::pair<int, double>> firstLine;
  bool inLine = false;
  while (r.next(t)) {
    // Group 0 opens the next entity, so the first one after a LINE marks that line as complete and
    // ends the search. Other entities before it are passed over.
    if (t.code == 0) {
      if (inLine) break;
      inLine = t.value == "LINE";
    } else if (inLine && t.code >= 10 && t.code <= 31) {
      // The range 10 to 31 takes in the start point (10, 20, 30) and the end point (11, 21, 31),
      // which is why six entries are required below.
      firstLine.emplace_back(t.code, DxfTagReader::asDouble(t));
    }
  }
  // The first LINE of the diamond runs from (45, 45) to its next corner.
  ASSERT_GE(firstLine.size(), 6u);
  // Entries are compared in file order and exactly, as 45.0 is held in binary without rounding.
  EXPECT_EQ(firstLine[0], std::make_pair(10, 45.0));
  EXPECT_EQ(firstLine[1], std::make_pair(20, 45.0));
  EXPECT_EQ(firstLine[2], std::make_pair(30, 0.0));
}

TEST(TagReaderCorpusValues, BinaryR12HeaderCodepage) {
  std::string path = std::string(VQ_CORPUS_DIR) + "/ezdxf/integration_tests/data/bin_dxf_r12.dxf";
  if (!fs::exists(path)) GTEST_SKIP() << "no corpus file " << path;
  DxfTagReader r;
  ASSERT_TRUE(r.open(path)) << r.error();
  auto tags = readAll(r);
  ASSERT_GE(tags.size(), 6u);
  // Tags 0 to 3 are the section start, its name, and $ACADVER with its value, so the second header
  // variable starts at index 4.
  EXPECT_EQ(tags[4].value, "$DWGCODEPAGE");
  EXPECT_EQ(tags[5].code, 3);
  EXPECT_EQ(tags[5].value, "ansi_1252");
}

// ------------------------------------------------------------------ text

TEST(TagReader, DecodesStringsByCodepageAndEscapes) {
  // "Привет" in cp1251, then an escape, then a number that must not be touched.
  const std::string file = "  1\n\xCF\xF0\xE8\xE2\xE5\xF2\n  1\nA\\U+0416B\n 40\n2.5\n  1\n\xCF\xF0\n";
  DxfTagReader r;
  ASSERT_TRUE(r.openBuffer(file, "cp"));
  // Set after openBuffer() and before the first next(), so it already applies to the first string.
  ASSERT_TRUE(r.setCodepage("ANSI_1251"));
  auto tags = readAll(r);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_EQ(tags[0].value, "Привет");
  EXPECT_EQ(tags[1].value, "AЖB");
  EXPECT_EQ(tags[2].value, "2.5");
  // The code page still applies after an escaped string and a number have been read in between.
  EXPECT_EQ(tags[3].value, "Пр");

  // The same bytes in an R2007+ file are invalid UTF-8: replaced, never passed on.
  ASSERT_TRUE(r.openBuffer(file, "utf8"));
  // Reopening and switching to UTF-8 must override the code page chosen for the run before.
  r.setUtf8(true);
  tags = readAll(r);
  ASSERT_EQ(tags.size(), 4u);
  // Each of the six invalid bytes yields its own U+FFFD, EF BF BD in UTF-8, instead of the run
  // collapsing into a single one.
  EXPECT_EQ(tags[0].value, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // \U+ escapes are decoded in UTF-8 mode as well, not just with a code page.
  EXPECT_EQ(tags[1].value, "AЖB");
}

}  // namespace
