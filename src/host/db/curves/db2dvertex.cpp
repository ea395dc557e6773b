/*
 * Builds the vertices of 2D polylines and maps their kind to and from bits in mFlags.
 */
#include "host/db/curves/db2dvertex.h"

ACRX_DEFINE_MEMBERS(AcDb2dVertex, AcDbVertex, "VERTEX")

AcDb2dVertex::AcDb2dVertex(const AcGePoint3d& position, double bulge, double startWidth, double endWidth,
                           double tangent, int vertexIdentifier) {
  mPos = position;
  mBulge = bulge;
  mStartWidth = startWidth;
  mEndWidth = endWidth;
  mTangent = tangent;
  mId = vertexIdentifier;
}

AcDb::Vertex2dType AcDb2dVertex::vertexType() const {
  // The frame bit is tested first, so flags 24 (16 and 8) read as a spline frame vertex.
  if (mFlags & 16) return AcDb::k2dSplineCtlVertex;
  if (mFlags & 8) return AcDb::k2dSplineFitVertex;
  if (mFlags & 1) return AcDb::k2dCurveFitVertex;
  return AcDb::k2dVertex;
}

void AcDb2dVertex::setVertexType(AcDb::Vertex2dType t) {
  // Clearing all three kind bits keeps the kinds exclusive; others, such as 2 for the tangent,
  // survive.
  mFlags &= ~(1 | 8 | 16);
  if (t == AcDb::k2dSplineCtlVertex) mFlags |= 16;
  else if (t == AcDb::k2dSplineFitVertex) mFlags |= 8;
  else if (t == AcDb::k2dCurveFitVertex) mFlags |= 1;
  noteEdit();
}
