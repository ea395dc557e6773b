/*
 * Runs one trim-and-copy command from the choice of a contour to the placed fragment. askContour
 * yields a curve picked or drawn by the user; vqSniptaCommand flattens it into a temporary
 * polyline, selects what that polygon crosses or encloses, lets trimByContour cut it and hands the
 * pieces with a contour copy to placeFragment. RunCleanup holds flags and ids for the temporary
 * changes, set as they are made, so an early return undoes what was done so far. The selection
 * polygon is in UCS coordinates, which is why the UCS is set from the view first.
 */
#include "command/command_run.h"

#include <cwchar>
#include <memory>

#include "command/message_catalog.h"
#include "command/placement.h"
#include "contour/flatten.h"
#include "contour/linear_jig.h"
#include "contour/polygon_predicates.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/symtab.h"
#include "host/ed/aced.h"
#include "settings/ini_document.h"
#include "settings/options_dialog.h"
#include "settings/trim_copy_settings.h"
#include "trim/builders.h"
#include "trim/trim_engine.h"

namespace {

// What a run changed in the host and must put back on every way out.
class RunCleanup {
 public:
  ~RunCleanup() { finish(); }
  // Can run twice: each flag or id is cleared once its change is undone, so the destructor does
  // not repeat these steps after an explicit call.
  void finish() {
    if (selection) {
      acedSSFree(selectionSet);
      selection = false;
    }
    eraseObject(tempContourId);
    tempContourId.setNull();
    if (contourDrawn) {
      eraseObject(userContourId);
      contourDrawn = false;
    }
    if (ucsChanged) {
      acedRestorePreviousUCS();
      ucsChanged = false;
    }
    if (echoOff) {
      setCmdEcho(true);
      echoOff = false;
    }
    // Last: the temporaries above are erased while their layers are usable.
    layers.restore();
  }

  AcDbObjectId tempContourId;
  AcDbObjectId userContourId;
  bool contourDrawn = false;
  bool echoOff = false;
  bool ucsChanged = false;
  bool selection = false;
  ads_name selectionSet = {0, 0};
  LayerStateKeeper layers;
};

enum class Prompted { kPicked, kEnd };
enum class DrawnContour { kDrawn, kRetry, kEnd };

void showOptionsDialog(TrimCopySettings& settings, const MessageCatalog& catalog, const std::wstring& helpFolder) {
  CTrimNCopyOptions dialog(adsw_acadMainWnd());
  dialog.settings = &settings;
  dialog.catalog = &catalog;
  dialog.helpFolder = helpFolder;
  // The module's own resources are current while its dialog shows; this host
  // finds templates by name, so there is no handle to switch.
  dialog.DoModal();
}

// The Create keyword: a new red polyline in the current space, drawn with the jig.
DrawnContour drawContour(const std::wstring& localeName, AcDbObjectId& contourId) {
  auto* pline = new AcDbPolyline();
  pline->setDatabaseDefaults();
  pline->setColorIndex(1, true);
  pline->setLinetype(L"Continuous", true);
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTableRecord* space = nullptr;
  if (db == nullptr || acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    // Not yet in the database, so the polyline is still owned here; once the append succeeds the
    // database owns it and it must be closed or erased, not deleted.
    delete pline;
    return DrawnContour::kEnd;
  }
  AcDbObjectId id;
  if (space->appendAcDbEntity(id, pline) != Acad::eOk) {
    space->close();
    delete pline;
    return DrawnContour::kEnd;
  }
  pline->draw();
  pline->close();
  space->close();
  AcDbPolyline* drawn = nullptr;
  if (acdbOpenObject(drawn, id, AcDb::kForWrite) != Acad::eOk) {
    // The empty polyline would stay behind: the prompt comes back without it.
    eraseObject(id);
    return DrawnContour::kRetry;
  }
  acadLinearJig jig(drawn, localeName);
  jig.runJig();
  if (jig.cancelled) {
    drawn->erase();
    drawn->close();
    return DrawnContour::kEnd;
  }
  drawn->setClosed(true);
  drawn->close();
  contourId = id;
  return DrawnContour::kDrawn;
}

// Contour prompt: repeated until a contour is chosen or the run ends.
Prompted askContour(const MessageCatalog& catalog, const std::wstring& localeName, TrimCopySettings& settings,
                    RunCleanup& run, ads_name picked) {
  // A missed pick, an unreadable object or unknown text asks again; cancel and error end the run.
  for (;;) {
    std::wstring keywords = catalog.createKeyword + L" " + catalog.optionsKeyword;
    // RSG_OTHER lets free text through as well as the listed keywords, so a fully typed Options
    // arrives too and is told apart by its first letter.
    acedInitGet(RSG_OTHER, keywords.c_str());
    ads_point pt;
    std::wstring prompt = L"\n" + catalog.contourPrompt + L": ";
    int rc = acedEntSel(prompt.c_str(), picked, pt);
    if (rc == RTNORM) {
      if (acdbGetObjectId(run.userContourId, picked) != Acad::eOk) continue;
      return Prompted::kPicked;
    }
    if (rc == RTCAN || rc == RTERROR) return Prompted::kEnd;
    if (rc != RTKWORD) continue;
    ACHAR reply[512] = {0};
    acedGetInput(reply);
    if (reply[0] != 0 && reply[0] == catalog.optionsKeyword[0]) {
      showOptionsDialog(settings, catalog, helpFolderPath(localeName));
      continue;
    }
    if (reply[0] != 0 && reply[0] == catalog.createKeyword[0]) {
      switch (drawContour(localeName, run.userContourId)) {
        case DrawnContour::kDrawn:
          run.contourDrawn = true;
          // The polyline just drawn is the newest entity, so picked names the contour here as it
          // does after a pick; the copy made later starts from picked.
          acdbEntLast(picked);
          return Prompted::kPicked;
        case DrawnContour::kRetry:
          continue;
        case DrawnContour::kEnd:
          return Prompted::kEnd;
      }
    }
  }
}

}  // namespace

std::wstring productLocaleName() {
  std::wstring name = acrxProductLocale();
  return name.empty() ? std::wstring(L"en-US") : name;
}

int setCmdEcho(bool on) {
  resbuf rb;
  rb.rbnext = nullptr;
  rb.restype = RTSHORT;
  rb.resval.rint = on ? 1 : 0;
  return acedSetVar(L"cmdecho", &rb);
}

bool isTileModeOn() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  return db != nullptr && db->tilemode() == 1;
}

// Builds the list in point order by keeping a tail pointer. The caller owns the result and frees
// it with acutRelRb; no points gives null, and so does a failed allocation, after the part already
// built is released.
resbuf* toPointResbufList(AcGePoint3dArray points) {
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  for (const AcGePoint3d& p : points) {
    resbuf* rb = acutNewRb(RT3DPOINT);
    if (rb == nullptr) {
      acutRelRb(head);
      return nullptr;
    }
    rb->resval.rpoint[0] = p.x;
    rb->resval.rpoint[1] = p.y;
    rb->resval.rpoint[2] = p.z;
    if (tail) tail->rbnext = rb;
    else head = rb;
    tail = rb;
  }
  return head;
}

int zoomToWindow(const AcGePoint3d& a, const AcGePoint3d& b) {
  double wa[3], wb[3];
  // False converts a point, origin included; true would convert a direction.
  acdbUcs2Wcs(&a.x, wa, false);
  acdbUcs2Wcs(&b.x, wb, false);
  AcadApplication* app = acedGetAcadApplication();
  if (app == nullptr) return RTFAIL;
  app->ZoomWindow(wa, wb);
  return RTNORM;
}

int zoomPrevious() { return acedCommandS(RTSTR, L"_ZOOM", RTSTR, L"_P", RTNONE); }

void vqSniptaCommand() {
  // A. Preparation.
  const std::wstring localeName = productLocaleName();
  const std::wstring helpFile = helpFolderPath(localeName) + L"/vq_sniptaHelp.htm";
  acedSetFunHelp(L"vq_snipta", helpFile.c_str(), L"", 0);
  const MessageCatalog catalog(localeName);
  TrimCopySettings settings;
  IniDocument settingsDocument;
  loadSettings(settings, settingsDocument, settingsFilePath());
  const std::wstring spaceName = isTileModeOn() ? L"*Model_Space" : L"*Paper_Space";

  // B. Contour prompt.
  RunCleanup run;
  ads_name picked = {0, 0};
  if (askContour(catalog, localeName, settings, run, picked) != Prompted::kPicked) return;

  // C. Contour preparation.
  acutPrintf(L"\n%s ...", catalog.waitMessage.c_str());
  std::wstring layer, linetype;
  uint16_t colorIndex = 256;
  {
    // The inner scope closes the contour before flattenCurve is given its id.
    AcDbObjectPointer<AcDbCurve> contour(run.userContourId, AcDb::kForRead);
    if (!contour) {
      acutPrintf(L"%s\n", catalog.errorMessage.c_str());
      return;
    }
    ACHAR* text = contour->layer();
    layer = text;
    acutDelBuffer(text);
    text = contour->linetype();
    linetype = text;
    acutDelBuffer(text);
    colorIndex = contour->colorIndex();
  }
  ContourPolygon flattened;
  bool hasNonZeroZ = false;
  // Fewer than three vertices enclose no area, so two points count as a failed approximation.
  if (flattenCurve(run.userContourId, flattened, hasNonZeroZ, kContourAngleStep) != kFlattenOk ||
      flattened.length() < 3) {
    acutPrintf(L"\n%s", catalog.approximationFailedMessage.c_str());
    return;
  }
  run.tempContourId = buildPolyline2d(flattened, colorIndex, layer.c_str(), linetype.c_str(), spaceName.c_str());
  // Memory peaks while cutting: the lists of a contour of thousands of
  // vertices are let go as soon as they have served.
  flattened = ContourPolygon();
  AcGePoint3dArray polygon;
  {
    AcDbObjectPointer<AcDbCurve> temp(run.tempContourId, AcDb::kForRead);
    if (!temp) {
      acutPrintf(L"\n%s", catalog.approximationFailedMessage.c_str());
      return;
    }
    if (!temp->isClosed() || hasSelfIntersections(temp.object())) {
      acutPrintf(L"\n%s", catalog.badContourMessage.c_str());
      return;
    }
    acutPrintf(L"\u041E\u041A");  // "ОК", Cyrillic in both languages

    // D. View and selection.
    setCmdEcho(false);
    // Set right after the change, so that each return from here on turns the echo back on.
    run.echoOff = true;
    setUcsFromView();
    run.ucsChanged = true;
    AcGePoint3dArray stretch;
    temp->getStretchPoints(stretch);
    // The selection takes its polygon in the current UCS, so the world points are converted after
    // setUcsFromView has changed it; converting earlier would use the old axes.
    for (const AcGePoint3d& p : stretch) {
      AcGePoint3d q;
      acdbWcs2Ucs(&p.x, &q.x, false);
      polygon.append(q);
    }
  }
  AcGePoint3d minCorner, maxCorner;
  if (getUcsExtents(run.tempContourId, minCorner, maxCorner, true) != Acad::eOk) return;
  // Selecting by polygon sees only what is on screen, so the view is zoomed to the contour first
  // and put back after the selection, whether it succeeded or not.
  zoomToWindow(minCorner, maxCorner);

  std::unique_ptr<resbuf, decltype(&acutRelRb)> points(toPointResbufList(polygon), &acutRelRb);
  polygon = AcGePoint3dArray();
  resbuf filter;
  filter.rbnext = nullptr;
  // DXF group 67 tells the spaces apart: 0 for model space, 1 for paper space. With tile mode on,
  // the filter value is 0.
  filter.restype = 67;
  filter.resval.rint = isTileModeOn() ? 0 : 1;
  int rc = acedSSGet(L"_cp", points.get(), nullptr, &filter, run.selectionSet);
  if (rc != RTNORM) {
    acutPrintf(L"\nError: %d", rc);
    zoomPrevious();
    return;
  }
  run.selection = true;
  zoomPrevious();
  points.reset();

  AcDbObjectIdArray work;
  int32_t length = 0;
  if (acedSSLength(run.selectionSet, &length) != RTNORM || length == 0) return;
  for (int32_t i = 0; i < length; ++i) {
    ads_name ent;
    AcDbObjectId id;
    // The user's own contour is left out, so that it is not cut as part of the drawing.
    if (acedSSName(run.selectionSet, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk &&
        id != run.userContourId)
      work.append(id);
  }
  // Released as soon as the ids are copied; clearing the flag keeps finish() from freeing the set
  // again.
  acedSSFree(run.selectionSet);
  run.selection = false;

  // E. Trimming.
  trimByContour(run.tempContourId, work, settings, spaceName, localeName);
  if (work.isEmpty()) return;
  eraseObject(run.tempContourId);
  run.tempContourId.setNull();

  // F. Fragment: the engine's result and a copy of the contour that frames it.
  AcDbObjectId contourCopy;
  if (acdbGetObjectId(contourCopy, picked) != Acad::eOk || cloneInPlace(contourCopy) != Acad::eOk) {
    acutPrintf(L"\nINFO: %s", catalog.copyContourFailedMessage.c_str());
    eraseObjects(work);
    return;
  }
  work.append(contourCopy);
  // A cancelled placement may have moved the pieces already; the whole list, the contour copy
  // included, is erased.
  if (placeFragment(work, minCorner, maxCorner, settings, catalog) != PlacementResult::kCompleted) {
    eraseObjects(work);
    return;
  }

  // G. Completion.
  if (!saveSettings(settings, settingsDocument))
    acutPrintf(L"\n*** %s ***", catalog.saveFailedMessage.c_str());
  // Both changes are undone here and their flags cleared, so finish() below skips them and handles
  // only the rest.
  if (run.ucsChanged) {
    acedRestorePreviousUCS();
    run.ucsChanged = false;
  }
  if (run.contourDrawn) {
    eraseObject(run.userContourId);
    run.contourDrawn = false;
  }
  run.finish();
}
