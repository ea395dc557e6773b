// Placement of the copied fragment: drag to a point, rotate, scale, clipboard.
#pragma once
#include "command/message_catalog.h"
#include "host/db/database.h"
#include "host/ed/adscodes.h"
#include "settings/trim_copy_settings.h"

enum class PlacementResult { kCompleted, kCancelled };

// Makes the current UCS parallel to the view (the host keeps the previous one).
void setUcsFromView();

PlacementResult placeFragment(const AcDbObjectIdArray& fragment, const AcGePoint3d& minCorner,
                              const AcGePoint3d& maxCorner, const TrimCopySettings& settings,
                              const MessageCatalog& catalog);

int dragFragment(const ads_name fragmentSet, AcGePoint3d& basePoint);
int dragCallback(ads_point cursor, ads_matrix out);
int rotateFragment(const ads_name fragmentSet, const AcGePoint3d& basePoint);
enum class ScaleResult { kScaled, kUnchanged, kCancelled };
ScaleResult scaleFragment(const AcDbObjectIdArray& fragment, const AcGePoint3d& basePoint,
                          const MessageCatalog& catalog);
void copyToClipboard(const ads_name fragmentSet, const AcGePoint3d& basePoint, const AcDbObjectIdArray& fragment,
                     const MessageCatalog& catalog);
