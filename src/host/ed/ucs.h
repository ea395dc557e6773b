// The user coordinate system of each space, its history, and conversions
// between world (WCS), user (UCS) and display (DCS) coordinates.
#pragma once
#include "host/db/errorstatus.h"
#include "host/ed/adscodes.h"
#include "host/ge/matrix3d.h"

class AcDbDatabase;

// The current UCS as a UCS -> world matrix.
Acad::ErrorStatus acedGetCurrentUCS(AcGeMatrix3d& m);
// Makes m (orthogonal axes, any origin) the current UCS; the UCS in force
// before goes on the history that acedRestorePreviousUCS pops.
Acad::ErrorStatus acedSetCurrentUCS(const AcGeMatrix3d& m);
Acad::ErrorStatus acedRestorePreviousUCS();
// The UCS of the current space of a drawing (the working one when null).
bool acdbUcsMatrix(AcGeMatrix3d& m, AcDbDatabase* db = nullptr);
// Point (or, with isVector, displacement) conversions; true on success.
bool acdbUcs2Wcs(const double p[3], double q[3], bool isVector);
bool acdbWcs2Ucs(const double p[3], double q[3], bool isVector);
// from / to: RTSHORT 0 world, 1 UCS, 2 display, 3 paper display (as 2);
// RT3DPOINT an extrusion direction (its object coordinate system).
// disp non-zero: pt is a displacement.
int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int disp, ads_point result);

namespace vqed {
AcGeMatrix3d ucsToWorld();
AcGeMatrix3d worldToUcs();
AcGePoint3d ucsToWorld(const AcGePoint3d& p);
AcGePoint3d worldToUcs(const AcGePoint3d& p);
}  // namespace vqed
