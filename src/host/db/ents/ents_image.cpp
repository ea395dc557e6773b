/*
 * Places raster images and wipeouts in the drawing and reads and writes them with their image
 * definitions. An image is an origin plus two vectors that each span one pixel; multiplied by the
 * size in pixels they give the full edges. The clip boundary stays in pixel coordinates and
 * reaches the world through getPixelToModelTransform. getVertices builds the closed outline that
 * extents, stretch points and drawing share. Image tags are queued by dxfInField and decoded in
 * dxfInEnd, while the definition reads its fields directly.
 */
#include "host/db/ents/ents_image.h"

#include <algorithm>
#include <cmath>

#include "host/db/database.h"

ACRX_DEFINE_ABSTRACT(AcDbImage, AcDbEntity)
ACRX_DEFINE_MEMBERS(AcDbRasterImage, AcDbImage, "IMAGE")
ACRX_DEFINE_MEMBERS(AcDbWipeout, AcDbRasterImage, "WIPEOUT")
ACRX_DEFINE_MEMBERS(AcDbRasterImageDef, AcDbObject, "IMAGEDEF")

// ---- raster image ------------------------------------------------------------

AcDbObjectId AcDbRasterImage::imageDefId() const {
  // The definition is kept as a handle and resolved on each call, so an image outside a database
  // gives a null id.
  AcDbDatabase* db = database();
  return db && mImageDef ? db->idFromHandle(mImageDef) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbRasterImage::setImageDefId(const AcDbObjectId& id) {
  mImageDef = id.isNull() ? 0 : id.handle().value();
  return Acad::eOk;
}

void AcDbRasterImage::getOrientation(AcGePoint3d& origin, AcGeVector3d& u, AcGeVector3d& v) const {
  origin = mOrigin;
  // With 0.01 units per pixel and 640 pixels, the edge handed out is 6.4 units long.
  u = mU * mSize.x;
  v = mV * mSize.y;
}

bool AcDbRasterImage::setOrientation(const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v) {
  // Zero or parallel edges span no plane and are refused before anything changes.
  if (u.isZeroLength() || v.isZeroLength() || u.isParallelTo(v)) return false;
  // The size must be set before the orientation, since the edges are divided by it. The negated
  // comparison also refuses NaN.
  if (!(mSize.x > 0.0) || !(mSize.y > 0.0)) return false;
  mOrigin = origin;
  mU = u / mSize.x;
  mV = v / mSize.y;
  return true;
}

Acad::ErrorStatus AcDbRasterImage::setClipBoundary(ClipBoundaryType type, const AcGePoint2dArray& pts) {
  if (type == kRect) {
    // A rectangle is stored as two opposite corners; clipPolygon expands it to four.
    if (pts.length() != 2) return Acad::eInvalidInput;
  } else if (type == kPoly) {
    if (pts.length() < 3) return Acad::eInvalidInput;
  } else {
    return Acad::eInvalidInput;
  }
  mClipType = type;
  mClip = pts;
  // A new boundary is shown at once, as the host does.
  mClipping = true;
  // The clipping flag and the kClip display bit are separate fields in the file (280 and 70), so
  // both are set together here and in setClipped.
  mDisplay |= kClip;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRasterImage::setClipped(bool on) {
  mClipping = on;
  mDisplay = on ? (mDisplay | kClip) : (mDisplay & ~kClip);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRasterImage::setDisplayOpt(ImageDisplayOpt o, bool on) {
  mDisplay = on ? (mDisplay | o) : (mDisplay & ~o);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRasterImage::getPixelToModelTransform(AcGeMatrix3d& m) const {
  AcGeVector3d n = mU.crossProduct(mV);
  if (n.isZeroLength()) return Acad::eDegenerateGeometry;
  // The normal gets the length of a pixel's u vector, so depth scales like the pixel width.
  n = n.normal() * mU.length();
  // Pixel (x, y) lies at origin + u (x + 0.5) + v (height - 0.5 - y).
  AcGePoint3d o = mOrigin + mU * 0.5 + mV * (mSize.y - 0.5);
  // Pixel y runs down while v runs up, hence -mV. For origin 0, unit vectors and height 10, pixel
  // (0, 0) maps to (0.5, 9.5), the centre of the top left pixel, and (-0.5, -0.5) to the corner
  // (0, 10).
  m.setCoordSystem(o, mU, -mV, n);
  return Acad::eOk;
}

AcGePoint2dArray AcDbRasterImage::clipPolygon() const {
  AcGePoint2dArray poly;
  if (mClipType == kRect && mClip.length() >= 2) {
    // Corners (0, 0) and (4, 3) become (0, 0), (4, 0), (4, 3), (0, 3).
    const AcGePoint2d& a = mClip[0];
    const AcGePoint2d& b = mClip[1];
    poly.append(AcGePoint2d(a.x, a.y));
    poly.append(AcGePoint2d(b.x, a.y));
    poly.append(AcGePoint2d(b.x, b.y));
    poly.append(AcGePoint2d(a.x, b.y));
  } else {
    poly = mClip;
    // A polygon may be stored with its first point repeated at the end; the repeat is dropped so
    // that both kinds come back open.
    if (poly.length() > 1 && poly.first().isEqualTo(poly.last())) poly.removeLast();
  }
  return poly;
}

Acad::ErrorStatus AcDbRasterImage::getVertices(AcGePoint3dArray& verts) const {
  verts.removeAll();
  AcGeMatrix3d p2m;
  // With clipping off or no usable boundary, the outline is the full image rectangle.
  if (mClipping && mClip.length() >= 2) {
    Acad::ErrorStatus es = getPixelToModelTransform(p2m);
    if (es != Acad::eOk) return es;
    for (const AcGePoint2d& p : clipPolygon()) verts.append(AcGePoint3d(p.x, p.y, 0.0).transformBy(p2m));
  } else {
    AcGeVector3d u = mU * mSize.x, v = mV * mSize.y;
    verts.append(mOrigin);
    verts.append(mOrigin + u);
    verts.append(mOrigin + u + v);
    verts.append(mOrigin + v);
  }
  // The outline is closed by repeating its first point; callers that need each corner once remove
  // the last point again.
  if (!verts.isEmpty()) verts.append(verts.first());
  return Acad::eOk;
}

std::string AcDbRasterImage::imageFilePath() const {
  AcDbDatabase* db = database();
  if (!db || !mImageDef) return {};
  AcDbObjectId id = db->idFromHandle(mImageDef);
  // The definition is looked up by slot without being opened. A missing object or one of another
  // class gives an empty path.
  auto* def = AcDbRasterImageDef::cast(id.isNull() ? nullptr : db->objectAt(id.slot()));
  return def ? def->sourceFileNameUtf8() : std::string();
}

Acad::ErrorStatus AcDbRasterImage::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  AcGePoint3dArray v;
  Acad::ErrorStatus es = getVertices(v);
  if (es != Acad::eOk) return es;
  // The extents follow the clipped outline when clipping is on, not the whole image.
  for (const AcGePoint3d& p : v) ext.addPoint(p);
  return ext.isValid() ? Acad::eOk : Acad::eInvalidExtents;
}

Acad::ErrorStatus AcDbRasterImage::getStretchPoints(AcGePoint3dArray& points) const {
  Acad::ErrorStatus es = getVertices(points);
  if (es == Acad::eOk && points.length() > 1) points.removeLast();
  return es;
}

Acad::ErrorStatus AcDbRasterImage::transformBy(const AcGeMatrix3d& m) {
  AcGeMatrix3d lin = m;
  // The pixel vectors are directions and must not be moved by the translation; the origin below
  // takes the full matrix.
  lin.setTranslation(AcGeVector3d());
  AcGeVector3d u = mU.transformedBy(lin), v = mV.transformedBy(lin);
  // A matrix that flattens the image is refused while the members are still untouched. The clip
  // boundary needs no change, being in pixels.
  if (u.crossProduct(v).isZeroLength()) return Acad::eInvalidInput;
  mOrigin.transformBy(m);
  mU = u;
  mV = v;
  return Acad::eOk;
}

void AcDbRasterImage::worldDraw(AcGiWorldDraw* wd) const {
  if (!wd) return;
  AcGePoint3dArray clip;
  if (mClipping && mClip.length() >= 2) {
    getVertices(clip);
    clip.removeLast();
  }
  // The image gets its full edges and, when clipping is off, an empty clip loop.
  wd->image(imageFilePath(), mOrigin, mU * mSize.x, mV * mSize.y, clip);
}

bool AcDbRasterImage::dxfInField(AcDbDxfIn& in) {
  // dxfOutFields writes the same subclassName(), so the tags it puts out are recognised when they
  // are read back.
  if (in.subclass() != subclassName()) return AcDbImage::dxfInField(in);
  mBuf.push_back({in.code(), in.string(), in.line()});
  return true;
}

Acad::ErrorStatus AcDbRasterImage::dxfInEnd(AcDbDxfIn& in) {
  std::vector<EntsTag> buf;
  buf.swap(mBuf);
  // Old vertices are dropped first, because group 91 appends to the list.
  mClip.removeAll();
  EntsTagCursor c(in, buf);
  while (!c.atEnd()) {
    AcDbDxfIn& t = c.next();
    switch (t.code()) {
      case 90: mClassVersion = t.integer(); break;
      case 10: mOrigin.x = t.real(); break;
      case 20: mOrigin.y = t.real(); break;
      case 30: mOrigin.z = t.real(); break;
      case 11: mU.x = t.real(); break;
      case 21: mU.y = t.real(); break;
      case 31: mU.z = t.real(); break;
      case 12: mV.x = t.real(); break;
      case 22: mV.y = t.real(); break;
      case 32: mV.z = t.real(); break;
      case 13: mSize.x = t.real(); break;
      case 23: mSize.y = t.real(); break;
      case 340: mImageDef = t.handle(); break;
      case 70: mDisplay = t.integer(); break;
      case 280: mClipping = t.integer() != 0; break;
      case 281: mBrightness = t.integer(); break;
      case 282: mContrast = t.integer(); break;
      case 283: mFade = t.integer(); break;
      case 360: mReactor = t.handle(); break;
      // A value other than 2 is read as a rectangle.
      case 71: mClipType = t.integer() == 2 ? kPoly : kRect; break;
      // The presence of group 290 is remembered so that an image read without it is written
      // without it.
      case 290: mHasClipMode = true; mClipMode = t.integer(); break;
      case 91: {
        int n = 0;
        // The vertices are taken straight after their count; a rejected count fails the whole
        // read.
        if (!c.checkedCount("image clip boundary vertex (91)", 2, n)) return Acad::eInvalidDxfFile;
        for (int k = 0; k < n; ++k) {
          AcGePoint2d p;
          p.x = c.takeReal(14, 0.0);
          p.y = c.takeReal(24, 0.0);
          mClip.append(p);
        }
        break;
      }
      // Unknown groups are kept under the subclass name instead of being lost.
      default: keepTag(subclassName(), t.code(), t.str()); break;
    }
  }
  return Acad::eOk;
}

void AcDbRasterImage::dxfOutFields(AcDbDxfOut& out) const {
  AcDbImage::dxfOutFields(out);
  out.subclass(subclassName());
  out.integer(90, mClassVersion);
  out.point(10, mOrigin);
  out.vector(11, mU);
  out.vector(12, mV);
  out.point2d(13, mSize.x, mSize.y);
  out.handle(340, mImageDef);
  out.integer(70, mDisplay);
  out.integer(280, mClipping ? 1 : 0);
  out.integer(281, mBrightness);
  out.integer(282, mContrast);
  out.integer(283, mFade);
  if (mHasClipMode && out.version() >= AcDb::kDHL_1024) out.integer(290, mClipMode);
  out.handle(360, mReactor);
  out.integer(71, mClipType);
  // The count must come directly before the vertices, as dxfInEnd collects the pairs when it meets
  // group 91.
  out.integer(91, mClip.length());
  for (const AcGePoint2d& p : mClip) out.point2d(14, p.x, p.y);
}

// ---- wipeout -------------------------------------------------------------------

void AcDbWipeout::worldDraw(AcGiWorldDraw* wd) const {
  if (!wd) return;
  AcGePoint3dArray v;
  // The outline repeats its first point, so four entries are a triangle, the smallest shape with
  // an area to fill.
  if (getVertices(v) != Acad::eOk || v.length() < 4) return;
  v.removeLast();
  AcCmColor white;
  white.setRGB(255, 255, 255);
  // The colour is set before the fill, so the area is painted white whatever colour the entity
  // has.
  wd->setColor(white);
  AcArray<AcGePoint3dArray> loops;
  loops.append(v);
  wd->fill(loops);
}

// ---- image definition -------------------------------------------------------------

const ACHAR* AcDbRasterImageDef::sourceFileName() const {
  // The returned pointer belongs to mPathW, which each call rewrites; copy the text if it must
  // outlive the next call.
  mPathW = fromUtf8(mPath);
  return mPathW.c_str();
}

Acad::ErrorStatus AcDbRasterImageDef::setSourceFileName(const ACHAR* path) {
  // A null path is refused and the old one stays.
  if (!path) return Acad::eInvalidInput;
  mPath = toUtf8(path);
  return Acad::eOk;
}

bool AcDbRasterImageDef::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbRasterImageDef")) return AcDbObject::dxfInField(in);
  // Each group code has one meaning here, so the values can be stored as they arrive, without a
  // queue.
  switch (in.code()) {
    case 90: mClassVersion = in.integer(); return true;
    case 1: mPath = in.string(); return true;
    case 10: mSize.x = in.real(); return true;
    case 20: mSize.y = in.real(); return true;
    case 11: mPixel.x = in.real(); return true;
    case 21: mPixel.y = in.real(); return true;
    case 280: mLoaded = in.integer() != 0; return true;
    case 281: mUnits = in.integer(); return true;
    default: return AcDbObject::dxfInField(in);
  }
}

void AcDbRasterImageDef::dxfOutFields(AcDbDxfOut& out) const {
  AcDbObject::dxfOutFields(out);
  out.subclass("AcDbRasterImageDef");
  out.integer(90, mClassVersion);
  out.text(1, mPath);
  out.point2d(10, mSize.x, mSize.y);
  out.point2d(11, mPixel.x, mPixel.y);
  // A non-zero load flag read from a file goes back as 1.
  out.integer(280, mLoaded ? 1 : 0);
  out.integer(281, mUnits);
}
