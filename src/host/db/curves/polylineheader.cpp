/*
 * Takes a POLYLINE entity's own groups from DXF input one at a time and writes them back;
 * finishRead() has to follow the last read(), as the normal is stored uncleaned until then.
 */
#include "host/db/curves/polylineheader.h"

#include "host/db/curves/curveutil.h"

using namespace curvekit;

bool PolylineHeader::read(const AcDbDxfIn& in) {
  if (readCoord(in, 10, point) || readCoord(in, 210, normal)) return true;
  switch (in.code()) {
    case 66: return true;  // "entities follow": always so, written again
    case 70: flags = in.integer(); return true;
    case 39: thickness = in.real(); return true;
    case 40: startWidth = in.real(); return true;
    case 41: endWidth = in.real(); return true;
    // Group 71 fills counts[0] and group 75 counts[4].
    case 71: case 72: case 73: case 74: case 75: counts[in.code() - 71] = in.integer(); return true;
    default: return false;
  }
}

void PolylineHeader::finishRead() { normal = cleanNormal(normal); }

// A value left out here equals the struct's default, so reading the output back restores it.
void PolylineHeader::write(AcDbDxfOut& out, const char* subclass) const {
  out.subclass(subclass);
  out.integer(66, 1);
  out.point(10, point);
  if (thickness != 0.0) out.real(39, thickness);
  out.integer(70, flags);
  if (startWidth != 0.0) out.real(40, startWidth);
  if (endWidth != 0.0) out.real(41, endWidth);
  for (int i = 0; i < 5; ++i)
    if (counts[i] != 0) out.integer(71 + i, counts[i]);
  writeNormal(out, normal);
}
