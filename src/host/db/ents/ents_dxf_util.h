// Small shared pieces of the annotation and block entities (points, texts,
// inserts, dimensions, viewports): drawing-file point groups, plane frames and
// the transformation of a plane's normal.
#pragma once
#include <string>
#include <vector>

#include "host/db/dbentity.h"

namespace vqents {

// Takes group code `base` (x), base+10 (y) or base+20 (z) into p; false for any other code.
bool readPointCode(const AcDbDxfIn& in, int base, AcGePoint3d& p);
bool readVectorCode(const AcDbDxfIn& in, int base, AcGeVector3d& v);
// Writes the normal as group 210 unless it is the world z axis.
void writeNormal(AcDbDxfOut& out, const AcGeVector3d& normal);

// A plane's own (OCS) coordinates to world coordinates and back; exact for the
// world z axis.
AcGePoint3d ocsToWorld(const AcGeVector3d& normal, const AcGePoint3d& p);
AcGePoint3d worldToOcs(const AcGeVector3d& normal, const AcGePoint3d& p);
// World direction of an angle measured in the plane's own coordinates.
AcGeVector3d ocsAngleDirection(const AcGeVector3d& normal, double angle);
// Angle in the plane's own coordinates of a world direction (projected on the plane).
double ocsAngleOf(const AcGeVector3d& normal, const AcGeVector3d& dir);

// The unit normal of a plane after m: the inverse-transpose image of the
// normal, which keeps its side of the plane also under mirrors.
AcGeVector3d transformNormal(const AcGeMatrix3d& m, const AcGeVector3d& normal);
// The linear part of m only (no translation).
AcGeMatrix3d linearPart(const AcGeMatrix3d& m);
double linearDet(const AcGeMatrix3d& m);
// True when m keeps angles (rotation, mirror, uniform scale and translation).
bool isConformal(const AcGeMatrix3d& m);

double degToRad(double d);
double radToDeg(double r);

// Readers that treat "101 Embedded Object" as a subclass marker: the tags
// under it go to `tail` (with the 101 in front once); true when taken.
bool takeEmbeddedObjectTag(const AcDbDxfIn& in, DxfTagList& tail);

// A non-resident copy of an entity for an explode: no extension dictionary of
// the source comes along.
void detachCopy(AcDbEntity* copy);

}  // namespace vqents
