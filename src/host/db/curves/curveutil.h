// Small shared pieces of the curve entities: drawing-file coordinates, object
// coordinate systems, exact extents of arcs and ellipses, chord counts.
#pragma once
#include "host/db/dbentity.h"
#include "host/db/dxfio.h"
#include "host/ge/circarc3d.h"
#include "host/ge/elliparc3d.h"
#include "host/ge/matrix3d.h"

namespace curvekit {

constexpr double kRadToDeg = 180.0 / M_PI;
constexpr double kDegToRad = M_PI / 180.0;

// Sets one coordinate of p when the tag is base, base + 10 or base + 20 (x, y, z).
bool readCoord(const AcDbDxfIn& in, int base, AcGePoint3d& p);
bool readCoord(const AcDbDxfIn& in, int base, AcGeVector3d& v);
// A stored extrusion direction: unit length, +Z when it was degenerate.
AcGeVector3d cleanNormal(const AcGeVector3d& n);
// Writes 210/220/230 unless the normal is +Z (the file's default).
void writeNormal(AcDbDxfOut& out, const AcGeVector3d& n, int code = 210);
bool isZNormal(const AcGeVector3d& n);

// OCS (x, y, elevation) to world.
AcGeMatrix3d ocsToWorld(const AcGeVector3d& normal, double elevation = 0.0);

// What a transformation does to a planar entity's frame: the new normal (the
// image of the old one, normalised), the scale along it and in the plane, and
// whether orientation in the plane flips (a mirror). Fails (false) for a
// matrix that is not a uniform scale times a rotation or mirror.
struct PlaneXform {
  AcGeVector3d normal;
  double scale = 1.0;
  bool mirrored = false;
};
bool planeXform(const AcGeMatrix3d& m, const AcGeVector3d& normal, PlaneXform& out);
// The linear part of m applied to v.
AcGeVector3d linearPart(const AcGeMatrix3d& m, const AcGeVector3d& v);

// Exact axis-aligned box of a circular or elliptical arc.
void addArcExtents(const AcGeCircArc3d& arc, AcDbExtents& ext);
void addEllipseExtents(const AcGeEllipArc3d& arc, AcDbExtents& ext);

// Number of chords for a sweep of a circle of the given radius so that no chord
// strays further than dev from the arc (at least 1, at most 4096).
int chordCount(double radius, double sweep, double dev);
void drawArc(AcGiWorldDraw* wd, const AcGeCircArc3d& arc, double startAng, double endAng, AcGePoint3dArray& pts);

// Tolerance of point-on-curve questions: the host's equal-point tolerance.
inline double pointTol() { return AcGeContext::gTol.equalPoint(); }
// Slack on parameters given at the ends of a curve's range.
inline double paramSlack(double span) { return 1e-12 * (1.0 + std::fabs(span)); }

}  // namespace curvekit
