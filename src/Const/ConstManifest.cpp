// The downloader's built-in file lists.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

// The list's length comes back only through count, which must not be null.
const uint32_t * ConstGetManifest(uint32_t kind, uint32_t * count) {
    ASSERT(kind < CONST_MANIFEST_KINDS);
    *count = IConst::MANIFESTS[kind].count;
    return IConst::MANIFESTS[kind].files;
}

FileId ConstGetManifestFileId() {
    return CONST_MANIFEST_FILE;
}

// Like the manifest id, a constant built into the program.
uint32_t ConstGetBuildFileId() {
    return CONST_BUILD_FILE;
}
