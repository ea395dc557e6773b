#include "host/ed/prompts.h"

#include <cmath>
#include <cwchar>

#include "host/ed/adsnames.h"
#include "host/ed/editor.h"
#include "host/ed/pick.h"

namespace vqed {
namespace {

void showPrompt(const ACHAR* prompt) {
  if (prompt) promptWrite(std::wstring_view(prompt));
}

void complain(const char* message) { promptWrite(std::string_view(message)); }

// The next reply that answers a prompt: cursor moves are not answers here.
Reply answer(bool splitAtBlank = true) {
  Reply r = readReply(splitAtBlank);
  while (r.kind == Reply::kCursor) r = readReply(splitAtBlank);
  echoReply(r);
  return r;
}

// A keyword of the pending list, or any text under RSG_OTHER.
bool takeKeyword(const InitGet& ig, const std::string& text) {
  std::wstring w = fromUtf8(text);
  int k = ig.keywords.match(w);
  if (k >= 0) {
    setLastInput(!w.empty() && w[0] == L'_' ? ig.keywords.global(k) : ig.keywords.local(k));
    return true;
  }
  if (ig.flags & RSG_OTHER) {
    setLastInput(w);
    return true;
  }
  return false;
}

void store(const AcGePoint3d& p, ads_point out) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

bool copyOut(const std::wstring& s, ACHAR* out, size_t size) {
  if (!out || size == 0) return false;
  size_t n = std::min(s.size(), size - 1);
  std::wmemcpy(out, s.c_str(), n);
  out[n] = L'\0';
  return n == s.size();
}
}  // namespace

bool parseUserPoint(std::string_view text, const AcGePoint3d* base, AcGePoint3d& out) {
  bool relative = !text.empty() && text[0] == '@';
  if (relative) text.remove_prefix(1);
  AcGePoint3d origin = relative ? (base ? *base : lastPoint()) : AcGePoint3d::kOrigin;
  if (relative && text.empty()) {
    out = origin;
    return true;
  }
  size_t lt = text.find('<');
  if (lt != std::string_view::npos) {
    double dist = 0, ang = 0;
    if (!parseReal(text.substr(0, lt), dist) || !parseReal(text.substr(lt + 1), ang)) return false;
    double a = ang * M_PI / 180.0;
    out = AcGePoint3d(origin.x + dist * std::cos(a), origin.y + dist * std::sin(a), origin.z);
    return true;
  }
  AcGePoint3d p;
  if (!parsePointText(text, p)) return false;
  out = relative ? origin + p.asVector() : p;
  return true;
}
}  // namespace vqed

using namespace vqed;

int acedInitGet(int flags, const ACHAR* keywordList) {
  setInitGet(flags, keywordList ? std::wstring_view(keywordList) : std::wstring_view());
  return RTNORM;
}

int acedGetInput(ACHAR* buffer) {
  if (!buffer) return RTERROR;
  copyOut(lastInput(), buffer, 133);
  return RTNORM;
}

int acedGetPoint(const ads_point base, const ACHAR* prompt, ads_point result) {
  InitGet ig = takeInitGet();
  AcGePoint3d basePoint;
  if (base) basePoint = AcGePoint3d(base[0], base[1], base[2]);
  for (;;) {
    showPrompt(prompt);
    Reply r = answer();
    AcGePoint3d p;
    switch (r.kind) {
      case Reply::kCancel: return RTCAN;
      case Reply::kEnter:
        if (ig.flags & RSG_NONULL) continue;
        return RTNONE;
      case Reply::kPoint: p = r.point; break;
      case Reply::kText:
        if (parseUserPoint(r.text, base ? &basePoint : nullptr, p)) break;
        if (takeKeyword(ig, r.text)) return RTKWORD;
        complain(ig.keywords.empty() ? "Invalid point.\n" : "Point or option keyword required.\n");
        continue;
      default: complain("Invalid point.\n"); continue;
    }
    if (ig.flags & RSG_2D) p.z = 0.0;
    setLastPoint(p);
    store(p, result);
    return RTNORM;
  }
}

// Shared by the number prompts: the value of a reply, or a verdict.
static int numberReply(const ACHAR* prompt, InitGet& ig, bool integer, double& value) {
  for (;;) {
    showPrompt(prompt);
    Reply r = answer();
    double v = 0;
    switch (r.kind) {
      case Reply::kCancel: return RTCAN;
      case Reply::kEnter:
        if (ig.flags & RSG_NONULL) continue;
        return RTNONE;
      case Reply::kReal: v = r.real; break;
      case Reply::kText:
        if (parseReal(r.text, v)) break;
        if (takeKeyword(ig, r.text)) return RTKWORD;
        complain(!ig.keywords.empty() ? "Invalid option keyword.\n"
                 : integer            ? "Requires an integer value.\n"
                                      : "Requires numeric value.\n");
        continue;
      default:
        complain(integer ? "Requires an integer value.\n" : "Requires numeric value.\n");
        continue;
    }
    if (integer && (v != std::floor(v) || v < -32768 || v > 32767)) {
      complain("Requires an integer value.\n");
      continue;
    }
    if ((ig.flags & RSG_NOZERO) && v == 0.0) {
      complain("Value must be nonzero.\n");
      continue;
    }
    if ((ig.flags & RSG_NONEG) && v < 0.0) {
      complain("Value must be positive.\n");
      continue;
    }
    value = v;
    return RTNORM;
  }
}

int acedGetReal(const ACHAR* prompt, double* result) {
  InitGet ig = takeInitGet();
  double v = 0;
  int rc = numberReply(prompt, ig, false, v);
  if (rc == RTNORM && result) *result = v;
  return rc;
}

int acedGetInt(const ACHAR* prompt, int* result) {
  InitGet ig = takeInitGet();
  double v = 0;
  int rc = numberReply(prompt, ig, true, v);
  if (rc == RTNORM && result) *result = static_cast<int>(v);
  return rc;
}

int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t size) {
  takeInitGet();
  showPrompt(prompt);
  Reply r = answer(cronly == 0);
  switch (r.kind) {
    case Reply::kCancel: return RTCAN;
    case Reply::kEnter: copyOut(L"", result, size); return RTNORM;
    case Reply::kText: return copyOut(fromUtf8(r.text), result, size) ? RTNORM : RTINPUTTRUNCATED;
    case Reply::kReal: return copyOut(fromUtf8(formatReal(r.real)), result, size) ? RTNORM : RTINPUTTRUNCATED;
    default: return RTERROR;
  }
}

int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t size) {
  InitGet ig = takeInitGet();
  for (;;) {
    showPrompt(prompt);
    Reply r = answer();
    switch (r.kind) {
      case Reply::kCancel: return RTCAN;
      case Reply::kEnter:
        if (ig.flags & RSG_NONULL) continue;
        copyOut(L"", result, size);
        return RTNONE;
      case Reply::kText:
        if (takeKeyword(ig, r.text)) {
          copyOut(lastInput(), result, size);
          return RTNORM;
        }
        [[fallthrough]];
      default: complain("Invalid option keyword.\n"); continue;
    }
  }
}

int acedEntSel(const ACHAR* prompt, ads_name entity, ads_point point) {
  InitGet ig = takeInitGet();
  if (!prompt) prompt = L"\nSelect object: ";
  ads_name_clear(entity);
  for (;;) {
    showPrompt(prompt);
    Reply r = answer();
    AcDbObjectId id;
    AcGePoint3d at;
    switch (r.kind) {
      case Reply::kCancel: return RTCAN;
      case Reply::kEnter:
        if (ig.flags & RSG_NONULL) continue;
        return RTERROR;
      case Reply::kEname:
        if (acdbGetObjectId(id, r.name) != Acad::eOk) id = AcDbObjectId();
        break;
      case Reply::kPoint:
        at = r.point;
        id = pickEntity(at);
        break;
      case Reply::kText:
        if (isHandleText(r.text)) {
          id = entityFromHandleText(r.text);
          break;
        }
        if (parseUserPoint(r.text, nullptr, at)) {
          id = pickEntity(at);
          break;
        }
        if (takeKeyword(ig, r.text)) return RTKWORD;
        complain(ig.keywords.empty() ? "*Invalid selection*\n" : "Point or option keyword required.\n");
        continue;
      default: complain("*Invalid selection*\n"); continue;
    }
    if (id.isNull()) {
      complain("Nothing selected.\n");
      continue;
    }
    acdbGetAdsName(*reinterpret_cast<ads_name*>(entity), id);
    store(at, point);
    return RTNORM;
  }
}
