/*
 * Sorts a fetched file by its leading bytes and expands it with the routine for its kind.
 * DnBloatGetKind makes that choice both for DnBloatGetTypeFlags, which tells how the work must be
 * scheduled, and for DnBloat, which does it. Nothing is kept between calls except what the caller
 * holds in *step.
 */
#include "Net/Game/Download/DnBloat.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/Model.h"

#include <cstring>

uint32_t DnBloatGetKind(uint32_t size, const void * data) {
    // Type 0 leaves the switch to be tested for the four-byte tags below; an unlisted type is
    // invalid at once.
    switch (RiffGetType(size, data)) {
    case 0:
        break;
    case 1:
        return DN_KIND_SERVER_MAP;
    case 2:
        return DN_KIND_MODEL;
    case 3:
        return DN_KIND_MAP;
    case 5:
        return DN_KIND_MODEL5;
    case 8:
        return DN_KIND_CONTAINER8;
    default:
        return DN_KIND_INVALID;
    }
    if (size >= 4 && memcmp(data, "QTEX", 4) == 0)
        return DN_KIND_TEXTURE;
    if (size >= 4 && memcmp(data, "QTTX", 4) == 0)
        return DN_KIND_TERRAIN_TEXTURE;
    return DN_KIND_PLAIN;
}

uint32_t DnBloatGetTypeFlags(uint32_t size, const void * data) {
    return DnBloatGetKind(size, data) == DN_KIND_MAP ? DN_BLOAT_OWNER_ONLY | DN_BLOAT_HEAVY : 0;
}

void DnBloat(uint32_t fileId, uint32_t size, const void * data, bool * failed, TArray<uint8_t> * output,
             void ** step) {
    *failed = false;
    const uint32_t kind = DnBloatGetKind(size, data);
    bool ok = true;
    switch (kind) {
    case DN_KIND_PLAIN:
    case DN_KIND_CONTAINER8:
        return;
    case DN_KIND_TEXTURE:
        ok = GrImageDecodeTextureContainer(size, data, output, step);
        break;
    case DN_KIND_MAP:
        // Maps get no output array, so it stays as it was and an empty one keeps the original
        // data.
        ok = MapBloatFile(fileId, size, data, nullptr, nullptr, nullptr);
        break;
    case DN_KIND_MODEL:
    case DN_KIND_MODEL5:
        ok = ModelBloatFile(fileId, size, data, step);
        break;
    case DN_KIND_TERRAIN_TEXTURE:
        MapBloatTerrainTexture(size, data, output);
        break;
    default:
        // Server maps and unknown container types come only from damaged or foreign data.
        LogPrintA(LOG_LEVEL_ERROR, "File %#x: %s", fileId, kind == DN_KIND_SERVER_MAP ? "Server map" : "Invalid riff type");
        *failed = true;
        return;
    }
    // While *step is set the expansion is unfinished, so neither the result nor the output is
    // judged yet.
    if (step && *step)
        return;
    if (!ok) {
        *failed = true;
        return;
    }
    // Expanded output must begin with the original bytes: 100 bytes in and 80 out is a mismatch,
    // 150 out with the same first 100 is not. The count is tested first so that memcmp stays
    // inside the output. A mismatch is logged but does not set *failed.
    const size_t count = output->Count();
    if (count && (count < size || memcmp(output->Data(), data, size) != 0))
        LogPrintA(LOG_LEVEL_ERROR, "Bloating mismatch %#x type %u", fileId, kind);
}
