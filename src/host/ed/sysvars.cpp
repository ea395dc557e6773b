/*
 * Reads and writes named variables, each name folded to upper case first. acedGetVar tries the
 * session table, then values computed from the editor's state, then the drawing header, and the
 * first that knows the name answers. acedSetVar follows similar steps but refuses the read-only
 * names before it reaches the header, and reports each success to the observer. Session overrides,
 * environment values and the observer share one Session object; an editor reset clears the first
 * two. The typed set helpers fill the result buffer for all sources.
 */
#include "host/ed/sysvars.h"

#include <cstring>
#include <cwchar>
#include <map>

#include "host/db/symtab.h"
#include "host/ed/docstate.h"
#include "host/ed/editor.h"
#include "host/ed/keywords.h"
#include "host/ed/ucs.h"
#include "host/ed/view.h"

namespace vqed {
namespace {

// shorts holds only values that were set; a name missing there reads as its entry in
// sessionDefaults.
struct Session {
  std::map<std::string, int> shorts;
  std::map<std::wstring, std::wstring> env;  // keys folded to upper case
  std::function<void(const std::wstring&, const resbuf&)> observer;
};

// Also serves as the list of session variables: a name found here is handled as a short and never
// reaches the computed values or the header.
const std::map<std::string, int>& sessionDefaults() {
  static const std::map<std::string, int> d = {
      {"CMDECHO", 1}, {"PICKBOX", 3}, {"PLINECONVERTMODE", 0}, {"ATTREQ", 1}, {"OSMODE", 0},
      {"ORTHOMODE", 0}, {"HIGHLIGHT", 1}, {"FILEDIA", 0}, {"CMDDIA", 0}, {"EXPERT", 0}};
  return d;
}

Session& session() {
  static Session s;
  return s;
}

// Clearing shorts brings the defaults back. The observer is kept across a reset.
[[maybe_unused]] const bool gRegistered = (onEditorReset([] {
                                             session().shorts.clear();
                                             session().env.clear();
                                           }),
                                           true);

std::string upperAscii(const ACHAR* name) {
  std::string s;
  for (const ACHAR* p = name; *p; ++p) {
    wchar_t c = foldCase(*p);
    // A name with a non-ASCII character yields an empty string, which the callers refuse just like
    // an empty name.
    if (c > 0x7F) return {};
    s.push_back(static_cast<char>(c));
  }
  return s;
}

std::wstring upperWide(const ACHAR* name) {
  std::wstring s;
  for (const ACHAR* p = name; *p; ++p) s.push_back(foldCase(*p));
  return s;
}

void setPoint(resbuf* rb, const AcGePoint3d& p, int type = RT3DPOINT) {
  rb->restype = static_cast<short>(type);
  rb->resval.rpoint[0] = p.x;
  rb->resval.rpoint[1] = p.y;
  rb->resval.rpoint[2] = p.z;
}
void setReal(resbuf* rb, double v) {
  rb->restype = RTREAL;
  rb->resval.rreal = v;
}
void setShort(resbuf* rb, int v) {
  rb->restype = RTSHORT;
  rb->resval.rint = static_cast<short>(v);
}
// Allocates a new buffer that whoever receives rb must release. A string already in rb is
// overwritten, not freed.
void setString(resbuf* rb, std::string_view utf8) {
  rb->restype = RTSTR;
  rb->resval.rstring = acutNewStringUtf8(utf8);
}

// Value type of a header variable by its first group code.
int headerType(const DxfTagList& tags) {
  if (tags.empty()) return RTNONE;
  int c = tags[0].code;
  if (c >= 1 && c <= 9) return RTSTR;
  // The number of tags tells the dimensions apart: codes 10 and 20 alone make an RTPOINT, while
  // 10, 20 and 30 make an RT3DPOINT.
  if (c >= 10 && c <= 39) return tags.size() >= 3 ? RT3DPOINT : RTPOINT;
  if (c >= 40 && c <= 59) return RTREAL;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 299) || (c >= 280 && c <= 289) ||
      (c >= 370 && c <= 389))
    return RTSHORT;
  if (c >= 90 && c <= 99) return RTLONG;
  if (c >= 340 && c <= 369) return RTSTR;
  return RTSTR;
}

// Leaves rb's value untouched when the header lacks the variable. A numeric tag that does not
// parse reads as 0 instead of failing.
bool getHeader(AcDbDatabase* db, const std::string& name, resbuf* rb) {
  const DxfTagList* tags = db ? db->headerVar("$" + name) : nullptr;
  if (!tags || tags->empty()) return false;
  double v = 0;
  switch (headerType(*tags)) {
    case RTSTR: setString(rb, (*tags)[0].value); return true;
    case RTREAL: setReal(rb, parseReal((*tags)[0].value, v) ? v : 0.0); return true;
    case RTSHORT: setShort(rb, parseReal((*tags)[0].value, v) ? static_cast<int>(v) : 0); return true;
    case RTLONG:
      rb->restype = RTLONG;
      rb->resval.rlong = parseReal((*tags)[0].value, v) ? static_cast<int32_t>(v) : 0;
      return true;
    case RT3DPOINT:
    case RTPOINT: {
      AcGePoint3d p;
      for (const DxfStoredTag& t : *tags) {
        if (!parseReal(t.value, v)) continue;
        // The tens digit gives the axis relative to the first tag. With a first code of 10, code
        // 20 gives 2 - 1 = 1 (y) and code 30 gives 3 - 1 = 2 (z); other offsets are skipped.
        int axis = t.code / 10 - (*tags)[0].code / 10;
        if (axis >= 0 && axis < 3) p[axis] = v;
      }
      setPoint(rb, p, headerType(*tags));
      return true;
    }
    default: return false;
  }
}

// Lets callers accept any numeric type, so a real 3.0 can set an integer variable. On false, v is
// unchanged.
bool numberOf(const resbuf* rb, double& v) {
  switch (rb->restype) {
    case RTSHORT: v = rb->resval.rint; return true;
    case RTLONG: v = rb->resval.rlong; return true;
    case RTREAL:
    case RTANG:
    case RTORINT: v = rb->resval.rreal; return true;
    default: return false;
  }
}

int setHeader(AcDbDatabase* db, const std::string& name, const resbuf* rb) {
  std::string key = "$" + name;
  const DxfTagList* tags = db ? db->headerVar(key) : nullptr;
  // Only a variable the header already has can be set, because its first tag supplies both the
  // group code to write and the type to check against.
  if (!tags || tags->empty()) return RTERROR;
  int code = (*tags)[0].code;
  int type = headerType(*tags);
  double v = 0;
  switch (type) {
    case RTSTR:
      if (rb->restype != RTSTR || !rb->resval.rstring) return RTERROR;
      db->setHeaderString(key, code, toUtf8(rb->resval.rstring));
      return RTNORM;
    case RTREAL:
      if (!numberOf(rb, v)) return RTERROR;
      db->setHeaderReal(key, code, v);
      return RTNORM;
    case RTSHORT:
    case RTLONG:
      // Integer variables take whole numbers only: 2.5 is cut to 2, which differs from 2.5, so it
      // is refused.
      if (!numberOf(rb, v) || v != static_cast<double>(static_cast<int>(v))) return RTERROR;
      db->setHeaderInt(key, code, static_cast<int>(v));
      return RTNORM;
    case RT3DPOINT:
    case RTPOINT:
      if (rb->restype != RT3DPOINT && rb->restype != RTPOINT) return RTERROR;
      // A 2D value given to a 3D variable gets z 0. The last argument follows the stored
      // variable's type, not the type of the value passed in.
      db->setHeaderPoint(key, code,
                         AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1],
                                     rb->restype == RT3DPOINT ? rb->resval.rpoint[2] : 0.0),
                         type == RT3DPOINT);
      return RTNORM;
    default: return RTERROR;
  }
}

// Variables computed from the editor's state.
bool getComputed(const std::string& n, resbuf* rb) {
  // May be null when no drawing is open; the branches that read the drawing then fall back to
  // fixed defaults.
  AcDbDatabase* db = workingDb();
  if (n == "UCSORG" || n == "UCSXDIR" || n == "UCSYDIR") {
    AcGePoint3d o;
    AcGeVector3d x, y, z;
    ucsToWorld().getCoordSystem(o, x, y, z);
    const AcGeVector3d& d = n == "UCSXDIR" ? x : y;
    setPoint(rb, n == "UCSORG" ? o : AcGePoint3d(d.x, d.y, d.z));
    return true;
  }
  if (n == "WORLDUCS") {
    setShort(rb, ucsToWorld().isIdentity() ? 1 : 0);
    return true;
  }
  if (n == "VIEWDIR") {
    EdView v = currentView();
    // A direction is transformed as a vector, so the UCS origin does not shift it, unlike the
    // points below.
    AcGeVector3d d = v.direction.transformedBy(worldToUcs());
    setPoint(rb, AcGePoint3d(d.x, d.y, d.z));
    return true;
  }
  if (n == "VIEWTWIST") {
    setReal(rb, currentView().twist);
    return true;
  }
  if (n == "VIEWSIZE") {
    setReal(rb, currentView().height);
    return true;
  }
  if (n == "VIEWCTR") {
    EdView v = currentView();
    // The view centre is a display coordinate, so it goes to world first and from there to the
    // UCS.
    setPoint(rb, worldToUcs(AcGePoint3d(v.center.x, v.center.y, 0.0).transformedBy(dcsToWorld(v))));
    return true;
  }
  if (n == "TARGET") {
    setPoint(rb, worldToUcs(currentView().target));
    return true;
  }
  if (n == "SCREENSIZE") {
    setPoint(rb, AcGePoint3d(kScreenWidth, kScreenHeight, 0.0), RTPOINT);
    return true;
  }
  if (n == "LASTPOINT") {
    setPoint(rb, lastPoint());
    return true;
  }
  if (n == "TILEMODE") {
    setShort(rb, db ? db->tilemode() : 1);
    return true;
  }
  if (n == "CLAYER") {
    setString(rb, db ? db->clayer() : std::string("0"));
    return true;
  }
  if (n == "SORTENTS") {
    // Kept in the drawing; the host's default when the header lacks it.
    setShort(rb, db ? db->headerInt("$SORTENTS", 127) : 127);
    return true;
  }
  if (n == "DWGNAME") {
    std::string f = db ? db->fileName() : std::string();
    size_t slash = f.find_last_of('/');
    // Keeps the part after the last slash: in "work/plan.dwg" the slash is at index 4, so the text
    // from index 5, "plan.dwg", is returned. A name without a slash is used whole.
    setString(rb, f.empty() ? std::string("Drawing1.dwg") : f.substr(slash == std::string::npos ? 0 : slash + 1));
    return true;
  }
  return false;
}

// Computed names without a setter. Without this list a set would fall through to setHeader and
// could change a header value that acedGetVar never shows, since the computed value is found
// first.
const char* const kReadOnly[] = {"UCSORG", "UCSXDIR", "UCSYDIR", "WORLDUCS", "VIEWDIR", "VIEWTWIST", "VIEWSIZE",
                                 "VIEWCTR", "TARGET",  "SCREENSIZE", "DWGNAME"};
}  // namespace

// Only a short result is returned; an unknown name, a long, a real, a point or a text gives dflt.
int getShortVar(const char* name, int dflt) {
  std::wstring w = fromUtf8(name);
  resbuf rb{};
  if (acedGetVar(w.c_str(), &rb) != RTNORM) return dflt;
  if (rb.restype == RTSTR) {
    // acedGetVar allocated this text, so it must be released even though it is not used.
    acutDelBuffer(rb.resval.rstring);
    return dflt;
  }
  return rb.restype == RTSHORT ? rb.resval.rint : dflt;
}

// The value is narrowed to a short before the call, and a refusal by acedSetVar is not reported.
void setShortVar(const char* name, int value) {
  std::wstring w = fromUtf8(name);
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = static_cast<short>(value);
  acedSetVar(w.c_str(), &rb);
}

// A value set to empty text looks the same as an unset one here; acedGetEnv tells them apart by
// its return code.
std::wstring envValue(const std::wstring& name) {
  auto it = session().env.find(upperWide(name.c_str()));
  return it == session().env.end() ? std::wstring() : it->second;
}

// Replaces the observer set before; an empty function turns the notification off.
void setSysVarObserver(std::function<void(const std::wstring&, const resbuf&)> fn) {
  session().observer = std::move(fn);
}
}  // namespace vqed

using namespace vqed;

int acedGetVar(const ACHAR* name, resbuf* rb) {
  if (!name || !rb) return RTERROR;
  // Makes the result a list of one, so that releasing it with acutRelRb does not follow a stale
  // link.
  rb->rbnext = nullptr;
  std::string n = upperAscii(name);
  if (n.empty()) return RTERROR;
  auto d = sessionDefaults().find(n);
  if (d != sessionDefaults().end()) {
    auto it = session().shorts.find(n);
    setShort(rb, it == session().shorts.end() ? d->second : it->second);
    return RTNORM;
  }
  if (getComputed(n, rb)) return RTNORM;
  return getHeader(workingDb(), n, rb) ? RTNORM : RTERROR;
}

int acedSetVar(const ACHAR* name, const resbuf* rb) {
  if (!name || !rb) return RTERROR;
  std::string n = upperAscii(name);
  if (n.empty()) return RTERROR;
  int rc = RTERROR;
  AcDbDatabase* db = workingDb();
  double v = 0;
  if (sessionDefaults().count(n)) {
    // Must be a whole number: 1.5 is cut to 1, no longer equals the input, and is refused with the
    // stored value unchanged.
    if (!numberOf(rb, v) || v != static_cast<double>(static_cast<short>(v))) return RTERROR;
    if (n == "PICKBOX" && (v < 0 || v > 50)) return RTERROR;
    session().shorts[n] = static_cast<int>(v);
    rc = RTNORM;
  } else if (n == "TILEMODE") {
    if (!db || !numberOf(rb, v) || (v != 0 && v != 1)) return RTERROR;
    db->setTilemode(static_cast<int>(v));
    rc = RTNORM;
  } else if (n == "CLAYER") {
    if (!db || rb->restype != RTSTR || !rb->resval.rstring) return RTERROR;
    std::string layer = toUtf8(rb->resval.rstring);
    AcDbObjectId id = db->recordId(db->layerTableId(), layer);
    // Only an existing layer can become current; an unknown name is refused and not created.
    if (id.isNull()) return RTERROR;
    // Stores the name held by the layer record, not the text the caller passed.
    db->setHeaderString("$CLAYER", 8, static_cast<AcDbSymbolTableRecord*>(db->objectAt(id.slot()))->name());
    rc = RTNORM;
  } else if (n == "SORTENTS") {
    // The range is tested before the cast, so the conversion to int only sees values from 0 to
    // 127; 63.5 is then refused as not whole.
    if (!db || !numberOf(rb, v) || v < 0 || v > 127 || v != static_cast<int>(v)) return RTERROR;
    db->setHeaderInt("$SORTENTS", 280, static_cast<int>(v));
    rc = RTNORM;
  } else if (n == "LASTPOINT") {
    if (rb->restype != RT3DPOINT && rb->restype != RTPOINT) return RTERROR;
    setLastPoint(AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1],
                             rb->restype == RT3DPOINT ? rb->resval.rpoint[2] : 0.0));
    rc = RTNORM;
  } else {
    for (const char* ro : kReadOnly)
      if (n == ro) return RTERROR;
    rc = setHeader(db, n, rb);
  }
  // The early error returns above skip this, so the observer sees accepted values only. It gets
  // the upper-case name and the caller's own buffer, not the value as stored.
  if (rc == RTNORM && session().observer) session().observer(upperWide(name), *rb);
  return rc;
}

int acedSetEnv(const ACHAR* name, const ACHAR* value) {
  if (!name || !*name || !value) return RTERROR;
  // Overwrites an earlier value. Empty text is allowed and still counts as set.
  session().env[upperWide(name)] = value;
  return RTNORM;
}

int acedGetEnv(const ACHAR* name, ACHAR* value, size_t size) {
  if (!name || !value || size == 0) return RTERROR;
  auto it = session().env.find(upperWide(name));
  if (it == session().env.end()) return RTERROR;
  // size counts characters including the terminator: a value of 4 characters needs size 5. A
  // buffer that is too small is left unwritten.
  if (it->second.size() + 1 > size) return RTINPUTTRUNCATED;
  std::wmemcpy(value, it->second.c_str(), it->second.size() + 1);
  return RTNORM;
}
