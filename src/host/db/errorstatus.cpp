#include "host/db/errorstatus.h"

const wchar_t* acadErrorStatusText(Acad::ErrorStatus es) {
  switch (es) {
#define VQ_ES(x) case Acad::x: return L## #x;
    VQ_ES(eOk) VQ_ES(eNotImplementedYet) VQ_ES(eNotApplicable) VQ_ES(eInvalidInput)
    VQ_ES(eAmbiguousInput) VQ_ES(eAmbiguousOutput) VQ_ES(eOutOfMemory) VQ_ES(eBufferTooSmall)
    VQ_ES(eInvalidOpenState) VQ_ES(eHandleExists) VQ_ES(eNullHandle) VQ_ES(eBrokenHandle)
    VQ_ES(eUnknownHandle) VQ_ES(eHandleInUse) VQ_ES(eNullObjectPointer) VQ_ES(eNullObjectId)
    VQ_ES(eNullEntityPointer) VQ_ES(eIllegalEntityType) VQ_ES(eKeyNotFound) VQ_ES(eDuplicateKey)
    VQ_ES(eInvalidIndex) VQ_ES(eDuplicateIndex) VQ_ES(eAlreadyInDb) VQ_ES(eWrongObjectType)
    VQ_ES(eWrongDatabase) VQ_ES(eInvalidDwgVersion) VQ_ES(eNotOpenForRead) VQ_ES(eNotOpenForWrite)
    VQ_ES(eNotThatKindOfClass) VQ_ES(eInvalidBlockName) VQ_ES(eInvalidDxfCode) VQ_ES(eBadDxfSequence)
    VQ_ES(eFilerError) VQ_ES(eFileAccessErr) VQ_ES(eFileNotFound) VQ_ES(eWasErased)
    VQ_ES(eWasNotErased) VQ_ES(eWasOpenForRead) VQ_ES(eWasOpenForWrite) VQ_ES(eAtMaxReaders)
    VQ_ES(eNotAnEntity) VQ_ES(eDuplicateRecordName) VQ_ES(eWasNotOpenForWrite)
    VQ_ES(eInvalidWindowArea) VQ_ES(eGeneralModelingFailure) VQ_ES(eNotInDatabase) VQ_ES(eNoDatabase)
    VQ_ES(eBadUCS) VQ_ES(eNotClosedPath) VQ_ES(eDegenerateGeometry) VQ_ES(eNonPlanarEntity)
    VQ_ES(eCannotExplodeEntity) VQ_ES(eCurveNotSplittable) VQ_ES(eUnsupportedDxfVersion)
    VQ_ES(eInvalidDxfFile) VQ_ES(eMissingSymbolTable) VQ_ES(eMissingSymbolTableRec)
    VQ_ES(eOnLockedLayer) VQ_ES(eInvalidExtents) VQ_ES(eInvalidKey)
#undef VQ_ES
    default:
      return L"eUnknownError";
  }
}
