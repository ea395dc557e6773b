// AcDbMline: a multiline, parallel element lines along a chain of vertices,
// offset as its style says (times its scale, relative to its justification).
#pragma once
#include <vector>

#include "host/db/dbentity.h"
#include "host/db/ents/ents_area_tagbuf.h"

namespace Mline {
enum MlineJustification { kTop = 0, kZero = 1, kBottom = 2 };
enum { kOpen = 0, kClosed = 1, kMerged = 2 };
}  // namespace Mline

class AcDbMline : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbMline)
 public:
  // Flags of group 71.
  enum { kHasVertices = 1, kClosedFlag = 2, kSuppressStartCaps = 4, kSuppressEndCaps = 8 };
  struct Vertex {
    AcGePoint3d position;  // world
    AcGeVector3d direction;  // unit, toward the next vertex
    AcGeVector3d miter;  // unit, along which the elements are offset
    // Per element: the element parameters (the first is the distance along the
    // miter from the vertex) and the fill parameters.
    std::vector<AcGeDoubleArray> params;
    std::vector<AcGeDoubleArray> fills;
  };

  AcDbObjectId style() const;
  Acad::ErrorStatus setStyle(const AcDbObjectId& id);
  const std::string& styleName() const { return mStyleName; }
  double scale() const { return mScale; }
  Acad::ErrorStatus setScale(double s);
  Mline::MlineJustification justification() const { return mJust; }
  Acad::ErrorStatus setJustification(Mline::MlineJustification j);
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  bool closedMline() const { return (mFlags & kClosedFlag) != 0; }
  Acad::ErrorStatus setClosedMline(bool closed);
  bool supressStartCaps() const { return (mFlags & kSuppressStartCaps) != 0; }
  bool supressEndCaps() const { return (mFlags & kSuppressEndCaps) != 0; }
  int numVertices() const { return static_cast<int>(mVertices.size()); }
  AcGePoint3d vertexAt(int i) const;
  const Vertex& vertexData(int i) const { return mVertices[static_cast<size_t>(i)]; }
  int numElements() const { return mNumElements; }
  // Adds a vertex at the end and recomputes directions, miters and parameters.
  // A point on the last vertex is refused (eInvalidInput): a segment needs a
  // direction.
  Acad::ErrorStatus appendSeg(const AcGePoint3d& p);
  Acad::ErrorStatus removeLastSeg(AcGePoint3d& lastPt);
  Acad::ErrorStatus moveVertexAt(int i, const AcGePoint3d& p);
  // World points of element k along the vertices.
  AcGePoint3dArray elementPoints(int k) const;
  // Element k's colour and linetype as drawn: by layer or by block in the
  // style means as the multiline itself.
  AcCmColor elementColor(int k) const;
  std::string elementLinetype(int k) const;

  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  // The vertices from the last to the first; a closed multiline starts and
  // ends at its first vertex. A polyline through them runs against the
  // multiline, so that pieces of it turned toward its start run with the
  // multiline again.
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // Fill, element lines (each in its element's colour and linetype), miters
  // and caps as the style says.
  void worldDraw(AcGiWorldDraw* wd) const override;
  // Lines of every element and segment, then the caps' lines and arcs; the
  // fill is not a piece.
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& pieces) const override;
  // Where the pieces of an explode meet the other entity.
  Acad::ErrorStatus intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                  intptr_t thisGsMarker = 0, intptr_t otherGsMarker = 0) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  // What the style says (the host's Standard when the multiline has none).
  struct Look;
  Look look() const;
  // Where the style lives: the multiline's database, or for one not yet in a
  // database the style's.
  AcDbDatabase* homeDatabase() const;
  void recompute();

  std::string mStyleName = "STANDARD";
  uint64_t mStyle = 0;
  double mScale = 1.0;
  Mline::MlineJustification mJust = Mline::kTop;
  int mFlags = kHasVertices;
  int mNumElements = 0;
  AcGePoint3d mStart;
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
  std::vector<Vertex> mVertices;
  AcDbDatabase* mHomeDb = nullptr;
  std::vector<EntsTag> mBuf;
};
