/*
 * Places a block definition in a drawing, once or as a grid of rows and columns, together with its
 * attributes. The block is remembered by name and handle and looked up again whenever it is
 * needed, so each user must cope with a missing record. Position, normal, scale and rotation are
 * composed into one matrix for drawing, extents and exploding, and decompose() splits a matrix
 * back into them for the transforming methods. Attributes wait in mPending, owned by the
 * reference, until it enters a database; from then on they are held as handles, closed by a
 * sequence end. DXF input collects raw fields first and settles them in dxfInEnd.
 */
#include "host/db/ents/ents_block_ref.h"

#include <cmath>

#include "host/db/database.h"
#include "host/db/ents/ents_block_minsert.h"
#include "host/db/ents/ents_block_util.h"
#include "host/db/ents/ents_dxf_util.h"
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_attrib.h"
#include "host/db/symtab.h"

ACRX_DEFINE_MEMBERS(AcDbBlockReference, AcDbEntity, "INSERT")

using namespace vqents;

namespace {
// More cells than this are not exploded or drawn one by one.
constexpr long kMaxCells = 100000;

AcGeMatrix3d scaling(const AcGeVector3d& s) {
  AcGeMatrix3d m;
  m.entry[0][0] = s.x;
  m.entry[1][1] = s.y;
  m.entry[2][2] = s.z;
  return m;
}
}  // namespace

AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
    : mPosition(position) {
  setBlockTableRecord(blockTableRecord);
}

// Pending attributes are cloned because each reference deletes its own. The handles in mAttribs
// and mSeqEnd are copied as they are and still name the source's objects, so code making an
// independent copy has to clear them.
AcDbBlockReference::AcDbBlockReference(const AcDbBlockReference& o)
    : AcDbEntity(o),
      mColumns(o.mColumns),
      mRows(o.mRows),
      mColumnSpacing(o.mColumnSpacing),
      mRowSpacing(o.mRowSpacing),
      mGridMarker(o.mGridMarker),
      mBlockName(o.mBlockName),
      mBlockHandle(o.mBlockHandle),
      mHomeDb(o.database() ? o.database() : o.mHomeDb),
      mPosition(o.mPosition),
      mScale(o.mScale),
      mRotation(o.mRotation),
      mNormal(o.mNormal),
      mAttribsFollow(o.mAttribsFollow),
      mAttribs(o.mAttribs),
      mSeqEnd(o.mSeqEnd) {
  for (AcDbAttribute* a : o.mPending) mPending.push_back(static_cast<AcDbAttribute*>(a->cloneObject()));
}

// Only pending attributes belong to the reference; those already added are known by handle and are
// not deleted here.
AcDbBlockReference::~AcDbBlockReference() {
  for (AcDbAttribute* a : mPending) delete a;
}

// Chooses where to look up the block: the reference's own database, then the remembered one, then
// the current drawing. The remembered pointer may outlive its database, so it is checked before
// use.
AcDbDatabase* AcDbBlockReference::homeDatabase() const {
  if (database()) return database();
  if (isLiveDatabase(mHomeDb)) return mHomeDb;
  return acdbCurDwg();
}

AcDbBlockTableRecord* AcDbBlockReference::blockRecord() const {
  return findBlockRecord(homeDatabase(), mBlockHandle, mBlockName);
}

AcDbObjectId AcDbBlockReference::blockTableRecord() const {
  AcDbBlockTableRecord* btr = blockRecord();
  return btr ? btr->objectId() : AcDbObjectId::kNull;
}

// Stores name and handle instead of a pointer. The home database is remembered only outside a
// database, where it lets blockRecord() find the block before the reference is added.
Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId id) {
  if (id.isNull()) return Acad::eNullObjectId;
  auto* btr = AcDbBlockTableRecord::cast(id.database()->objectAt(id.slot()));
  if (!btr) return Acad::eNotThatKindOfClass;
  mBlockName = btr->name();
  mBlockHandle = btr->handle().value();
  if (!database()) mHomeDb = id.database();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeVector3d& s) {
  // A zero factor would flatten the block and leave a matrix that decompose() refuses.
  if (s.x == 0.0 || s.y == 0.0 || s.z == 0.0) return Acad::eInvalidInput;
  mScale = s;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  return Acad::eOk;
}

// Read from right to left: move the base point to the origin, scale, rotate, tilt into the plane,
// move to the position. With base point (1,0,0), scale 2, rotation 90 degrees, normal +Z and
// position (10,0,0), block point (2,0,0) goes to (1,0,0), (2,0,0), (0,2,0) and at last (10,2,0).
AcGeMatrix3d AcDbBlockReference::blockTransform() const {
  AcGePoint3d origin;
  if (AcDbBlockTableRecord* btr = blockRecord()) origin = btr->origin();
  return AcGeMatrix3d::translation(mPosition.asVector()) * AcGeMatrix3d::planeToWorld(mNormal) *
         AcGeMatrix3d::rotation(mRotation, AcGeVector3d::kZAxis) * scaling(mScale) *
         AcGeMatrix3d::translation(-origin.asVector());
}

// Splits a matrix into position, normal, scale and rotation. core must not contain the base point
// shift, and normal must be the wanted plane normal. Members are written only after all checks
// pass, so a refused matrix leaves the reference unchanged.
Acad::ErrorStatus AcDbBlockReference::decompose(const AcGeMatrix3d& core, const AcGeVector3d& normal) {
  const AcGeMatrix3d lin = linearPart(core);
  const AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(normal);
  // c holds the images of the block's three axes in the coordinates of the new plane, where a
  // valid x and y have no z part.
  AcGeVector3d c[3];
  for (int i = 0; i < 3; ++i)
    c[i] = AcGeVector3d(lin.entry[0][i], lin.entry[1][i], lin.entry[2][i]).transformBy(toPlane);
  // sx and sy are lengths and so lose their sign, which is restored below; sz keeps its sign.
  const double sx = std::hypot(c[0].x, c[0].y), sy = std::hypot(c[1].x, c[1].y), sz = c[2].z;
  const double big = std::max({c[0].length(), c[1].length(), c[2].length()});
  if (sx == 0.0 || sy == 0.0 || sz == 0.0) return Acad::eNotApplicable;
  // The tolerance grows with the largest axis, so tiny and huge blocks are judged alike; the dot
  // product is a squared length and takes the factor twice. A block turned 45 degrees and then
  // stretched by 2 along world x has axes (1.414, 0.707) and (-1.414, 0.707); their product is
  // -1.5, so it is refused.
  const double tol = 1e-9 * big;
  // The block's x and y axes must stay perpendicular and in the plane, and its
  // z axis along the normal; otherwise the transform shears the block.
  if (std::fabs(c[0].z) > tol || std::fabs(c[1].z) > tol || std::hypot(c[2].x, c[2].y) > tol ||
      std::fabs(c[0].x * c[1].x + c[0].y * c[1].y) > tol * big)
    return Acad::eNotApplicable;
  // A negative value means x and y have changed handedness. Two negative scales do not: they come
  // back as positive scales with half a turn added to the rotation.
  const double det2 = c[0].x * c[1].y - c[0].y * c[1].x;
  AcGeVector3d scale(sx, sy, sz);
  double rot = std::atan2(c[0].y, c[0].x);
  if (det2 < 0.0) {
    // Mirrored in its plane: keep a negative y scale where the reference had
    // one, else a negative x scale.
    if (mScale.y < 0.0 && mScale.x > 0.0) {
      scale.y = -sy;
    } else {
      scale.x = -sx;
      // With a negative x scale the mapped x axis points against the rotation direction, so the
      // angle is taken from its opposite. An unrotated block mirrored to x axis (-1,0) gets scale
      // -1 and rotation 0, not 180 degrees.
      rot = std::atan2(-c[0].y, -c[0].x);
    }
  }
  // Brings the angle from atan2 into 0 to 2 pi: -90 degrees becomes 270.
  if (rot < 0.0) rot += 2.0 * M_PI;
  mPosition = AcGePoint3d::kOrigin + core.translation();
  mNormal = normal;
  mScale = scale;
  mRotation = rot;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setBlockTransform(const AcGeMatrix3d& m) {
  AcGePoint3d origin;
  if (AcDbBlockTableRecord* btr = blockRecord()) origin = btr->origin();
  // blockTransform() ends in a shift by minus the base point; multiplying by the opposite shift on
  // the right cancels it and leaves the form decompose() expects.
  const AcGeMatrix3d core = m * AcGeMatrix3d::translation(origin.asVector());
  const AcGeMatrix3d lin = linearPart(core);
  AcGeVector3d x(lin.entry[0][0], lin.entry[1][0], lin.entry[2][0]);
  AcGeVector3d y(lin.entry[0][1], lin.entry[1][1], lin.entry[2][1]);
  AcGeVector3d n = x.crossProduct(y);
  if (n.isZeroLength()) return Acad::eNotApplicable;
  // Turning the normal for a mirrored matrix makes the z scale come out positive, so the mirror
  // ends up in the x or y scale.
  if (linearDet(core) < 0.0) n = -n;
  return decompose(core, n.normal());
}

Acad::ErrorStatus AcDbBlockReference::transformBy(const AcGeMatrix3d& m) {
  if (linearDet(m) == 0.0) return Acad::eNotApplicable;
  AcGePoint3d origin;
  if (AcDbBlockTableRecord* btr = blockRecord()) origin = btr->origin();
  const AcGeMatrix3d lin = linearPart(m);
  // The grid steps are taken as world vectors now, because decompose() overwrites the normal and
  // rotation they depend on.
  const AcGeVector3d colStep = ocsAngleDirection(mNormal, mRotation).transformBy(lin) * mColumnSpacing;
  const AcGeVector3d rowStep = ocsAngleDirection(mNormal, mRotation + M_PI / 2.0).transformBy(lin) * mRowSpacing;
  const AcGeMatrix3d core = m * blockTransform() * AcGeMatrix3d::translation(origin.asVector());
  Acad::ErrorStatus es = decompose(core, transformNormal(m, mNormal));
  // Leaving before the attributes are touched keeps them in place with the unchanged insert.
  if (es != Acad::eOk) return es;
  // Cells keep their places: the spacings follow the new axes.
  mColumnSpacing = colStep.dotProduct(ocsAngleDirection(mNormal, mRotation));
  mRowSpacing = rowStep.dotProduct(ocsAngleDirection(mNormal, mRotation + M_PI / 2.0));
  // Attributes have their own positions and do not go through blockTransform(), so each must be
  // moved as well.
  for (AcDbAttribute* a : attributes()) a->transformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const {
  copy = nullptr;
  auto* c = static_cast<AcDbBlockReference*>(cloneObject());
  // The copy holds copies of the attributes, not the drawing's own.
  if (AcDbDatabase* db = database()) {
    // The clone's handles still point at the source's attributes; each live one is copied into the
    // clone's pending list, which then owns it.
    for (uint64_t h : c->mAttribs) {
      AcDbObjectId id = db->idFromHandle(h);
      auto* a = id.isNull() ? nullptr : AcDbAttribute::cast(db->objectAt(id.slot()));
      if (!a || a->isErased()) continue;
      auto* ac = static_cast<AcDbAttribute*>(a->cloneObject());
      ac->setOwnerHandle(0);
      detachCopy(ac);
      c->mPending.push_back(ac);
    }
  }
  // Without this the copy would claim the source's attributes and sequence end as its own.
  c->mAttribs.clear();
  c->mSeqEnd = 0;
  detachCopy(c);
  // Runs after the pending list is filled, so that transformBy() moves the copied attributes along
  // with the insert.
  Acad::ErrorStatus es = c->transformBy(m);
  if (es != Acad::eOk) {
    delete c;
    return es;
  }
  copy = c;
  return Acad::eOk;
}

// Joins resident attributes, resolved from their handles, with pending ones. Handles that no
// longer resolve and erased attributes are skipped, so the result can be shorter than mAttribs.
// The pointers are borrowed.
std::vector<AcDbAttribute*> AcDbBlockReference::attributes() const {
  std::vector<AcDbAttribute*> out;
  if (AcDbDatabase* db = database()) {
    for (uint64_t h : mAttribs) {
      AcDbObjectId id = db->idFromHandle(h);
      auto* a = id.isNull() ? nullptr : AcDbAttribute::cast(db->objectAt(id.slot()));
      if (a && !a->isErased()) out.push_back(a);
    }
  }
  out.insert(out.end(), mPending.begin(), mPending.end());
  return out;
}

// Unlike attributes(), this keeps the ids of erased attributes and leaves out pending ones, which
// have no id yet.
AcDbObjectIdArray AcDbBlockReference::attributeIds() const {
  AcDbObjectIdArray ids;
  if (AcDbDatabase* db = database())
    for (uint64_t h : mAttribs) {
      AcDbObjectId id = db->idFromHandle(h);
      if (!id.isNull()) ids.append(id);
    }
  return ids;
}

void AcDbBlockReference::ensureSequenceEnd(AcDbDatabase* db) {
  // One sequence end serves the whole list, so later calls do nothing. If adding it fails, mSeqEnd
  // stays 0 and the next append tries again.
  if (mSeqEnd) return;
  AcDbEntity* se = newSequenceEnd();
  se->setOwnerHandle(handle().value());
  se->setLayerName(layerName());
  AcDbObjectId sid;
  if (db->addObjectClosed(sid, se, 0) != Acad::eOk) {
    delete se;
    return;
  }
  mSeqEnd = sid.handle().value();
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbAttribute* attribute) {
  AcDbObjectId id;
  return appendAttribute(id, attribute);
}

// Outside a database the attribute is queued, the reference becomes its owner and id stays null
// although the result is eOk. Inside one, the reference must be open for write and the attribute
// is added at once. On an error return it has not been recorded here.
Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute) {
  id = AcDbObjectId::kNull;
  if (!attribute) return Acad::eNullEntityPointer;
  if (attribute->database()) return Acad::eAlreadyInDb;
  AcDbDatabase* db = database();
  if (!db) {
    mPending.push_back(attribute);
    mAttribsFollow = true;
    return Acad::eOk;
  }
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  attribute->setOwnerHandle(handle().value());
  Acad::ErrorStatus es = db->addAcDbObject(id, attribute);
  if (es != Acad::eOk) return es;
  mAttribs.push_back(id.handle().value());
  mAttribsFollow = true;
  ensureSequenceEnd(db);
  return Acad::eOk;
}

void AcDbBlockReference::onAddedToDatabase() {
  AcDbDatabase* db = database();
  if (!db || mPending.empty()) return;
  std::vector<AcDbAttribute*> pending;
  // The list is emptied first, so an attribute handed to the database is no longer one the
  // destructor would delete.
  pending.swap(mPending);
  for (AcDbAttribute* a : pending) {
    a->setOwnerHandle(handle().value());
    AcDbObjectId id;
    if (db->addObjectClosed(id, a, 0) != Acad::eOk) {
      // Nobody else owns an attribute that could not be added.
      delete a;
      continue;
    }
    mAttribs.push_back(id.handle().value());
  }
  mAttribsFollow = true;
  ensureSequenceEnd(db);
}

// The marker keeps a one by one grid a grid, so it is written under the same subclass again.
bool AcDbBlockReference::isGrid() const { return mGridMarker || mColumns > 1 || mRows > 1; }

// Spacings run along the rotated axes and are not multiplied by the scale. With rotation 90
// degrees, normal +Z, column spacing 10 and row spacing 5, row 1, column 2 lies at (-5,20,0).
AcGeVector3d AcDbBlockReference::cellOffset(int row, int column) const {
  return ocsAngleDirection(mNormal, mRotation) * (column * mColumnSpacing) +
         ocsAngleDirection(mNormal, mRotation + M_PI / 2.0) * (row * mRowSpacing);
}

Acad::ErrorStatus AcDbBlockReference::getStretchPoints(AcGePoint3dArray& points) const {
  points.append(mPosition);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  AcDbExtents cell;
  // A failure here ends the call before the attributes are considered; a block that succeeds but
  // yields an empty box can still get its extents from them.
  if (!addBlockExtents(blockRecord(), blockTransform(), cell, true)) return Acad::eInvalidExtents;
  if (cell.isValid()) {
    // Every cell is the first one moved: the corner cells bound them all.
    for (int r : {0, mRows - 1})
      for (int c : {0, mColumns - 1}) {
        AcGeVector3d off = cellOffset(r, c);
        ext.addPoint(cell.minPoint() + off);
        ext.addPoint(cell.maxPoint() + off);
      }
  }
  for (AcDbAttribute* a : attributes()) {
    if (a->isInvisible()) continue;
    AcDbExtents ae;
    if (a->getGeomExtents(ae) == Acad::eOk) ext.addExt(ae);
  }
  return ext.isValid() ? Acad::eOk : Acad::eInvalidExtents;
}

// A grid breaks up into one plain insert per cell; only a single insert breaks up into the block's
// contents.
Acad::ErrorStatus AcDbBlockReference::subExplode(AcDbVoidPtrArray& pieces) const {
  AcDbBlockTableRecord* btr = blockRecord();
  if (!btr) return Acad::eInvalidInput;
  if (isGrid()) {
    // 400 by 250 cells just pass; 401 by 250 are refused.
    if (static_cast<long>(mRows) * mColumns > kMaxCells) return Acad::eInvalidInput;
    for (int r = 0; r < mRows; ++r)
      for (int c = 0; c < mColumns; ++c) {
        // Naming the base class makes a plain insert even when this object is an AcDbMInsertBlock.
        auto* p = new AcDbBlockReference(static_cast<const AcDbBlockReference&>(*this));
        // The cells carry no attributes: the cloned pending ones are freed, and the copied handles
        // belong to the source.
        for (AcDbAttribute* a : p->mPending) delete a;
        p->mPending.clear();
        p->mAttribs.clear();
        p->mSeqEnd = 0;
        p->mAttribsFollow = false;
        p->mRows = p->mColumns = 1;
        p->mRowSpacing = p->mColumnSpacing = 0.0;
        // Must be cleared along with the counts, or isGrid() would still hold for the piece.
        p->mGridMarker = false;
        p->mPosition += cellOffset(r, c);
        // Kept tags are filed by subclass, and the piece is now written as AcDbBlockReference, so
        // their label has to follow.
        if (!p->keptTags().empty())
          for (auto& g : p->editKeptTags())
            if (g.subclass == "AcDbMInsertBlock") g.subclass = "AcDbBlockReference";
        p->setOwnerHandle(0);
        detachCopy(p);
        pieces.append(p);
      }
    return Acad::eOk;
  }
  Acad::ErrorStatus es = explodeBlock(btr, blockTransform(), pieces, true);
  if (es != Acad::eOk) return es;
  for (AcDbAttribute* a : attributes())
    if (!a->isInvisible()) pieces.append(plainTextCopy(*a));
  return Acad::eOk;
}

// Works on the exploded pieces, so a missing block or a grid over the cell limit returns
// subExplode's error.
Acad::ErrorStatus AcDbBlockReference::intersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                                    AcGePoint3dArray& points, intptr_t, intptr_t) const {
  if (!other) return Acad::eNullEntityPointer;
  AcDbVoidPtrArray pieces;
  Acad::ErrorStatus es = subExplode(pieces);
  if (es != Acad::eOk) return es;
  return intersectPieces(pieces, other, type, points);
}

void AcDbBlockReference::worldDraw(AcGiWorldDraw* wd) const {
  if (AcDbBlockTableRecord* btr = blockRecord()) {
    const AcGeMatrix3d xf = blockTransform();
    if (!isGrid()) {
      // A grid over the limit draws no cells, but its attributes are still drawn below.
      wd->block(btr->objectId(), xf);
    } else if (static_cast<long>(mRows) * mColumns <= kMaxCells) {
      for (int r = 0; r < mRows; ++r)
        for (int c = 0; c < mColumns; ++c) wd->block(btr->objectId(), AcGeMatrix3d::translation(cellOffset(r, c)) * xf);
    }
  }
  for (AcDbAttribute* a : attributes()) {
    if (a->isInvisible()) continue;
    // Each attribute is drawn in its own color, and the insert's color is put back afterwards.
    wd->setColor(a->color());
    a->worldDraw(wd);
    wd->setColor(color());
  }
}

void AcDbBlockReference::subEntityHandles(std::vector<uint64_t>& out) const {
  // Without a live attribute the reference is written without any: no
  // lonely SEQEND.
  bool live = false;
  if (AcDbDatabase* db = database())
    for (uint64_t h : mAttribs) {
      AcDbObjectId id = db->idFromHandle(h);
      if (!id.isNull() && !id.isErased()) live = true;
    }
  if (!live) return;
  // One live attribute is enough to list every handle, erased ones included, with the sequence end
  // last.
  out.insert(out.end(), mAttribs.begin(), mAttribs.end());
  if (mSeqEnd) out.push_back(mSeqEnd);
}

void AcDbBlockReference::dxfAddSubEntity(uint64_t h, bool isSeqEnd) {
  if (isSeqEnd) mSeqEnd = h;
  else mAttribs.push_back(h);
}

void AcDbBlockReference::remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) {
  AcDbEntity::remapOwnedHandles(map);
  for (uint64_t& h : mAttribs) h = map(h);
  // Zero means there is no sequence end and must not be mapped.
  if (mSeqEnd) mSeqEnd = map(mSeqEnd);
}

void AcDbBlockReference::forEachSubEntity(const std::function<void(AcDbEntity*)>& f) const {
  for (AcDbAttribute* a : attributes()) f(a);
  if (AcDbDatabase* db = database(); db && mSeqEnd) {
    AcDbObjectId id = db->idFromHandle(mSeqEnd);
    if (auto* e = id.isNull() ? nullptr : AcDbEntity::cast(db->objectAt(id.slot()))) f(e);
  }
}

// Collects values as they come. The position stays in plane coordinates, angles become radians,
// and counts are not checked until dxfInEnd.
bool AcDbBlockReference::dxfInField(AcDbDxfIn& in) {
  const bool minsert = in.subclass() == "AcDbMInsertBlock";
  if (minsert || in.inSubclass("AcDbBlockReference")) {
    if (minsert) mGridMarker = true;
    if (readPointCode(in, 10, mPosition)) return true;
    if (readVectorCode(in, 210, mNormal)) return true;
    switch (in.code()) {
      case 66: mAttribsFollow = in.integer() != 0; return true;
      // Clearing the handle stops an earlier block's handle from competing with the name just
      // read.
      case 2: mBlockName = in.string(); mBlockHandle = 0; return true;
      case 41: mScale.x = in.real(); return true;
      case 42: mScale.y = in.real(); return true;
      case 43: mScale.z = in.real(); return true;
      case 50: mRotation = degToRad(in.real()); return true;
      case 70: mColumns = in.integer(); return true;
      case 71: mRows = in.integer(); return true;
      case 44: mColumnSpacing = in.real(); return true;
      case 45: mRowSpacing = in.real(); return true;
      default: break;
    }
  }
  return AcDbEntity::dxfInField(in);
}

Acad::ErrorStatus AcDbBlockReference::dxfInEnd(AcDbDxfIn& in) {
  mNormal = mNormal.isZeroLength() ? AcGeVector3d::kZAxis : mNormal.normal();
  // Needs the finished normal, whose groups may arrive after the position; that is why the
  // conversion waits until all fields are in.
  mPosition = ocsToWorld(mNormal, mPosition);
  if (!database() && in.database()) mHomeDb = in.database();
  // Counts below one mean one, as the host's readers take them.
  if (mColumns < 1) mColumns = 1;
  if (mRows < 1) mRows = 1;
  // Also catches a grid read as a plain insert, such as one column with several rows.
  if (mColumns > 1 || mRows > 1) mGridMarker = true;
  return AcDbEntity::dxfInEnd(in);
}

void AcDbBlockReference::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  const bool grid = isGrid();
  out.subclass(grid ? "AcDbMInsertBlock" : "AcDbBlockReference");
  std::vector<uint64_t> subs;
  subEntityHandles(subs);
  // The flag comes from the handles that will be written, not from mAttribsFollow, so it agrees
  // with what follows.
  if (!subs.empty()) out.integer(66, 1);
  AcDbBlockTableRecord* btr = blockRecord();
  // The record's current name wins, so a renamed block is written correctly; the stored name
  // serves when the record is not found.
  out.text(2, btr ? btr->name() : mBlockName);
  // Reverses the conversion made in dxfInEnd.
  out.point(10, worldToOcs(mNormal, mPosition));
  if (mScale.x != 1.0) out.real(41, mScale.x);
  if (mScale.y != 1.0) out.real(42, mScale.y);
  if (mScale.z != 1.0) out.real(43, mScale.z);
  if (mRotation != 0.0) out.real(50, radToDeg(mRotation));
  if (grid) {
    out.integer(70, mColumns);
    out.integer(71, mRows);
  }
  // Spacings of a single cell draw nothing but are the file's own.
  if (mColumnSpacing != 0.0) out.real(44, mColumnSpacing);
  if (mRowSpacing != 0.0) out.real(45, mRowSpacing);
  writeNormal(out, mNormal);
}
