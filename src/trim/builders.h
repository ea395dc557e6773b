// Builders of new objects from computed geometry, and the draw order.
#pragma once
#include <string>
#include <vector>

#include "host/db/database.h"

class AcDbSortentsTable;

// Polylines through world points; null id when nothing was made.
AcDbObjectId buildPolyline2d(AcGePoint3dArray points, uint16_t colorIndex, const ACHAR* layer,
                             const ACHAR* linetype, const ACHAR* spaceName);
// The same with a bulge per vertex (the arc of the segment that starts
// there, counter-clockwise when positive as seen from the current UCS's Z
// axis); missing bulges are 0.
AcDbObjectId buildPolyline2d(AcGePoint3dArray points, const AcGeDoubleArray& bulges, uint16_t colorIndex,
                             const ACHAR* layer, const ACHAR* linetype, const ACHAR* spaceName);
AcDbObjectId buildPolyline3d(AcGePoint3dArray points, uint16_t colorIndex, const ACHAR* layer,
                             const ACHAR* spaceName);
// A multiline through world points; justification 0 top, 1 zero, 2 bottom.
AcDbObjectId buildMline(AcGePoint3dArray points, double scale, int justification, uint16_t colorIndex,
                        const ACHAR* layer, const ACHAR* linetype, const ACHAR* styleName, const ACHAR* spaceName);
// The name under which the drawing's multiline style dictionary keeps the
// style, or "Standard".
void mlineStyleName(AcDbObjectId styleId, std::wstring& name);

// A hatch with the predefined pattern on the boundary objects: one loop per
// object, or one loop of them all. Sets the environment value "MaxHatch" to
// "100000" first, on every call. Null id when no hatch could be computed.
AcDbObjectId buildHatch(AcDbObjectIdArray boundaryIds, const ACHAR* patternName, double patternAngle,
                        double patternScale, uint16_t colorIndex, bool associative, const ACHAR* layer,
                        const ACHAR* spaceName, bool loopPerObject);

// Replaces a 2D polyline in the drawing by a lightweight polyline with its
// properties and vertices; id then names the new polyline.
Acad::ErrorStatus convertToLwPolyline(AcDbObjectId& id, const std::wstring& spaceName);

// Puts entity directly below target in the draw order of its space.
void placeBelow(AcDbObjectId entityId, AcDbObjectId targetId);
AcDbSortentsTable* sortentsTableOf(const AcDbEntity* entity);
void raiseSortentsFlags();
bool prepareLayer(const ACHAR* layer);
// While one lives, the layers prepareLayer changes are remembered as they
// were, and put back by restore() (or at its end): a run leaves the user's
// layers as it found them.
class LayerStateKeeper {
 public:
  LayerStateKeeper();
  ~LayerStateKeeper();
  LayerStateKeeper(const LayerStateKeeper&) = delete;
  LayerStateKeeper& operator=(const LayerStateKeeper&) = delete;
  void remember(const AcDbObject* layer);
  void restore();

 private:
  struct Saved {
    AcDbObjectId id;
    bool frozen, locked, off;
  };
  std::vector<Saved> mSaved;
  LayerStateKeeper* mOuter;
};
bool linetypeExists(const ACHAR* linetype);
AcDbObjectId mlineStyleId(const ACHAR* styleName);
