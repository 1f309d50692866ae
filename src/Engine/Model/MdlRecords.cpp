/*
 * Releases, copies and resets the shared model records; a clone holds a counted reference on its
 * source and owns cloned part files, which decides how parts are freed.
 */
#include "Engine/Model/MdlRecords.h"
#include "Engine/Model/MdlBuffers.h"
#include "Engine/Model/MdlMatSet.h"

namespace IMdlRecords {

void ReleaseParts(ModelFile * file) {
    for (ModelFile * part : file->parts) {
        if (file->clonedFrom)
            delete part;
        else
            ModelCacheRecordRelease(part, false);
    }
    file->parts.clear();
}

}  // namespace IMdlRecords

ModelFile::~ModelFile() {
    IMdlRecords::ReleaseParts(this);
    if (clonedFrom)
        ModelCacheRecordRelease(clonedFrom, false);
}

void ModelFile::Empty() {
    IMdlRecords::ReleaseParts(this);
    static_cast<ModelFileContent &>(*this) = ModelFileContent{};
}

ModelFile * ModelFile::Clone() {
    auto * copy = new ModelFile(name.c_str());
    // This copies the source's part pointers too, so the loop below must replace them with clones
    // the copy may delete.
    static_cast<ModelFileContent &>(*copy) = *this;
    copy->clonedFrom = this;
    ModelCacheRecordAddRef(this);
    for (ModelFile *& part : copy->parts)
        part = part->Clone();
    return copy;
}

// Valid only on a clone. The owned parts go first, since the assignment overwrites their pointers.
void ModelFile::Revert() {
    IMdlRecords::ReleaseParts(this);
    static_cast<ModelFileContent &>(*this) = *clonedFrom;
    for (ModelFile *& part : parts)
        part = part->Clone();
}

ModelGeometry::~ModelGeometry() {
    Empty();
}

void ModelGeometry::Empty() {
    ModelGeometryFreeTextures(this);
    ModelDebugCacheFree(&debug);
    for (HGrGeoset geoset : collisionGeosets)
        HandleClose(geoset);
    for (HGrGeoset geoset : lods)
        HandleClose(geoset);
    // The buffer is handed over before the reset, which would otherwise discard it.
    ModelGiveBuffer(std::move(data));
    static_cast<ModelGeometryContent &>(*this) = ModelGeometryContent{};
}
