// What an entity draws: the host's drawing primitives, in world coordinates.
// Pictures (PNG/SVG) and picking are built on this one seam.
#pragma once
#include <string>

#include "host/db/color.h"
#include "host/db/objectid.h"
#include "host/ge/matrix3d.h"

class AcDbEntity;

struct AcGiTextStyle {
  std::string font;       // font file of the text style ("txt", "arial.ttf")
  double height = 1.0;    // cap height in drawing units
  double widthFactor = 1.0;
  double oblique = 0.0;   // radians
};

class AcGiWorldDraw {
 public:
  virtual ~AcGiWorldDraw() = default;
  // An open or closed chain of straight segments. Curves are tessellated by the
  // entity at chord deviation deviation() (drawing units).
  virtual void polyline(const AcGePoint3dArray& points, bool closed = false) = 0;
  // Filled area: every loop is closed; the even-odd rule decides holes.
  virtual void fill(const AcArray<AcGePoint3dArray>& loops) = 0;
  // One line of text: baseline start, direction of writing (unit), up (unit).
  virtual void text(const AcGePoint3d& position, const AcGeVector3d& direction, const AcGeVector3d& up,
                    const std::string& utf8, const AcGiTextStyle& style) = 0;
  // A raster image spanning a parallelogram; clip in world coordinates (may be empty).
  virtual void image(const std::string& path, const AcGePoint3d& origin, const AcGeVector3d& u,
                     const AcGeVector3d& v, const AcGePoint3dArray& clip) = 0;
  // Entities of a block, drawn under a transformation (inserts, dimensions).
  virtual void block(AcDbObjectId blockId, const AcGeMatrix3d& xform) = 0;
  // Largest distance between a curve and its chords.
  virtual double deviation() const = 0;
  // Linetype pattern and colour are applied by the drawer from the entity's
  // properties; sub-parts of one entity may override the colour.
  virtual void setColor(const AcCmColor& c) = 0;
  // Sub-parts of one entity may also draw in another linetype (a multiline's
  // elements); "BYLAYER" and "BYBLOCK" resolve as for an entity.
  virtual void setLinetype(const std::string& name) { (void)name; }
};
