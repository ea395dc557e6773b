// What an object sees of a drawing file while it reads or writes its fields.
//
// Reading: the document reader splits the file into objects; for each object it
// gives the object-level groups (handle, owner, 102 groups, extended data) to
// AcDbObject, then every other tag in file order to dxfInField() of the most
// derived class, which hands what it does not know to its base. A tag nobody
// takes is kept with the subclass it stood in and written back there, so
// nothing the host does not model is lost.
//
// Writing: dxfOutFields() of each class writes its subclass marker through
// AcDbDxfOut::subclass(), then its fields; the kept tags of the previous subclass
// are written just before the next marker and at the end. Kept tags of a
// subclass the class does not write go at the end under their own marker.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/errorstatus.h"
#include "host/ge/matrix3d.h"

class AcDbDatabase;
class AcDbObject;

namespace AcDb {
enum AcDbDwgVersion {
  kDHL_1009 = 16,  // R12
  kDHL_1012 = 18,  // R13
  kDHL_1014 = 21,  // R14
  kDHL_1015 = 23,  // R2000
  kDHL_1018 = 25,  // R2004
  kDHL_1021 = 27,  // R2007
  kDHL_1024 = 29,  // R2010
  kDHL_1027 = 31,  // R2013
  kDHL_1032 = 33,  // R2018
  kDHL_CURRENT = kDHL_1032,
};
}
// "AC1015" <-> version; unknown names give kDHL_1015 and false.
bool dwgVersionFromName(std::string_view acadver, AcDb::AcDbDwgVersion& out);
const char* dwgVersionName(AcDb::AcDbDwgVersion v);

// A group's value without the blanks around it (spaces, tabs, a CR left by a
// CRLF file).
std::string_view dxfTrimmed(std::string_view s);

struct DxfStoredTag {
  int16_t code = 0;
  std::string value;  // UTF-8 text as in the file (numbers keep their text)
  bool operator==(const DxfStoredTag&) const = default;
};
using DxfTagList = std::vector<DxfStoredTag>;

// Tags nobody modelled, grouped by the subclass marker they stood under.
struct DxfKeptGroup {
  std::string subclass;
  DxfTagList tags;
  bool operator==(const DxfKeptGroup&) const = default;
};

class AcDbDxfIn {
 public:
  AcDbDxfIn(AcDbDatabase* db, AcDb::AcDbDwgVersion ver) : mDb(db), mVersion(ver) {}
  void setTag(int code, std::string_view value, int line) {
    mCode = code;
    mValue = value;
    mLine = line;
    mParsed = Parsed::None;
  }
  // The same, with the number the tag reader already read from `value`; it
  // must be what real() (integer64()) would read from it.
  void setRealTag(int code, std::string_view value, int line, double v) {
    setTag(code, value, line);
    mParsed = Parsed::Real;
    mReal = v;
  }
  void setIntegerTag(int code, std::string_view value, int line, int64_t v) {
    setTag(code, value, line);
    mParsed = Parsed::Integer;
    mInteger = v;
  }
  void setSubclass(std::string_view s) { mSubclass.assign(s); }

  int code() const { return mCode; }
  std::string_view str() const { return mValue; }
  std::string string() const { return std::string(mValue); }
  double real() const { return mParsed == Parsed::Real ? mReal : parseReal(); }
  // A 32-bit field: values written unsigned (up to 2^32 - 1) keep their bits,
  // values beyond are clamped rather than wrapped into a plausible one.
  int32_t integer() const;
  int64_t integer64() const { return mParsed == Parsed::Integer ? mInteger : parseInteger(); }
  uint64_t handle() const;  // hexadecimal
  bool boolean() const { return integer() != 0; }
  int line() const { return mLine; }
  const std::string& subclass() const { return mSubclass; }
  bool inSubclass(std::string_view s) const { return mSubclass.empty() || mSubclass == s; }
  AcDbDatabase* database() const { return mDb; }
  AcDb::AcDbDwgVersion version() const { return mVersion; }
  // Reports a problem with the current tag; the document reader fails with it.
  void fail(std::string message);
  bool failed() const { return !mError.empty(); }
  const std::string& error() const { return mError; }
  int errorLine() const { return mErrorLine; }

 private:
  double parseReal() const;
  int64_t parseInteger() const;
  enum class Parsed : uint8_t { None, Real, Integer };

  AcDbDatabase* mDb;
  AcDb::AcDbDwgVersion mVersion;
  int mCode = 0;
  std::string_view mValue;
  int mLine = 0;
  Parsed mParsed = Parsed::None;
  double mReal = 0.0;
  int64_t mInteger = 0;
  std::string mSubclass;
  std::string mError;
  int mErrorLine = 0;
};

// Where written tags go: the document writer adapts its tag writer to this.
class DxfTagSink {
 public:
  virtual ~DxfTagSink() = default;
  virtual void text(int code, std::string_view v) = 0;
  virtual void real(int code, double v) = 0;
  virtual void integer(int code, int64_t v) = 0;
  virtual void handle(int code, uint64_t v) = 0;
};

class AcDbDxfOut {
 public:
  AcDbDxfOut(DxfTagSink& sink, AcDbDatabase* db, AcDb::AcDbDwgVersion ver)
      : mSink(sink), mDb(db), mVersion(ver) {}
  // Begins a subclass: writes the kept tags of the subclass before, then "100 name".
  void subclass(const char* name);
  void text(int code, std::string_view v) { mSink.text(code, v); }
  void real(int code, double v) { mSink.real(code, v); }
  void integer(int code, int64_t v) { mSink.integer(code, v); }
  void handle(int code, uint64_t v) { mSink.handle(code, v); }
  void point(int code, const AcGePoint3d& p) {
    real(code, p.x);
    real(code + 10, p.y);
    real(code + 20, p.z);
  }
  void point2d(int code, double x, double y) {
    real(code, x);
    real(code + 10, y);
  }
  void vector(int code, const AcGeVector3d& v) {
    real(code, v.x);
    real(code + 10, v.y);
    real(code + 20, v.z);
  }
  void storedTag(const DxfStoredTag& t);
  void storedTags(const DxfTagList& tags) {
    for (const auto& t : tags) storedTag(t);
  }
  AcDbDatabase* database() const { return mDb; }
  AcDb::AcDbDwgVersion version() const { return mVersion; }
  // Called by the document writer around one object.
  void beginObject(const std::vector<DxfKeptGroup>* kept) {
    mKept = kept;
    mCurrent.clear();
    mFlushed.clear();
  }
  void endObject();

 private:
  void flushKept(const std::string& subclass, bool markerWritten);
  DxfTagSink& mSink;
  AcDbDatabase* mDb;
  AcDb::AcDbDwgVersion mVersion;
  const std::vector<DxfKeptGroup>* mKept = nullptr;
  std::string mCurrent;
  std::vector<std::string> mFlushed;
};

class AcRxClass;
// Where one drawing-file name serves several classes (POLYLINE: 2D, 3D, mesh;
// VERTEX by its polyline; INSERT with rows and columns), a resolver picks the
// class from the object's group 70 (0 when absent) and, for sub-entities, the
// class of the entity they follow.
using DxfClassResolver = AcRxClass* (*)(int group70, const AcRxClass* parentClass);
void registerDxfClassResolver(const char* dxfName, DxfClassResolver resolver);
DxfClassResolver dxfClassResolver(const std::string& dxfName);
