// The terrain texture record and its solid white substitute.
#include "Engine/Terrain/Texture/TrnTexBlocks.h"
#include "Engine/Terrain/Texture/TrnTexture.h"

#include "Base/rtl/Log.h"
#include "Engine/Gr/GrImage.h"

#include <cstring>
#include <cwchar>

namespace ITrnTexture {
namespace {

// Opaque white: alpha 15 everywhere, end point 0 white, end point 1 black, every index 0.
const uint8_t WHITE_BLOCK[DXT3_BLOCK_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Fills each level block by block. At side 256, level 0 is 64 x 64 blocks of 16 bytes, so 4,096
// copies make its 65,536 bytes.
ImgBuffer * Filled(uint32_t side, uint32_t levels) {
    ImgBuffer * image = GrImageAlloc(IMG_DXT3, {side, side}, levels, nullptr);
    for (uint32_t k = 0; k < levels; ++k) {
        const size_t bytes = Dxt3LevelBytes({side, side}, k);
        for (size_t at = 0; at < bytes; at += DXT3_BLOCK_BYTES)
            std::memcpy(image[k] + at, WHITE_BLOCK, DXT3_BLOCK_BYTES);
    }
    return image;
}

// Either image may be absent. Clearing the pointers keeps the destructor, or a later replacement,
// from freeing the same image twice.
void FreeImages(TrnTexture * texture) {
    if (texture->low)
        GrImageFree(texture->low);
    if (texture->high)
        GrImageFree(texture->high);
    texture->low = texture->high = nullptr;
}

} // namespace
} // namespace ITrnTexture

void TrnTexSetSolidWhite(TrnTexture * texture) {
    using namespace ITrnTexture;
    ASSERT(texture);
    // The old images must go before their pointers are overwritten; on a new record both are still
    // null and nothing is freed.
    FreeImages(texture);
    // One block everywhere: the tile-major order is the same image.
    texture->low = Filled(TRN_TEX_ATLAS_SIDE, TRN_TEX_ATLAS_LEVELS);
    texture->high = Filled(TRN_TEX_SIDE, TRN_TEX_LEVELS);
    texture->colour = 0xFFFF;
}

TrnTexture::TrnTexture() : name(L"SolidWhite") {
    TrnTexSetSolidWhite(this);
}

TrnTexture::TrnTexture(const wchar_t * textureName, HFile file) : name(textureName ? textureName : L"") {
    // A failed load has already left the white images in the record, so only the logging remains
    // to be done here.
    if (TrnTexLoadFile(this, file))
        return;
    // A name that yields a non-zero id is logged by that id, any other by its text.
    if (const uint32_t id = FileNameToId(name.c_str()))
        LogPrintA(LOG_LEVEL_ERROR, "Terrain texture '%#08x' failed to load.Solid texture substituted.", id);
    else
        LogPrintW(LOG_LEVEL_ERROR, L"Terrain texture '%ls' failed to load.Solid texture substituted.", name.c_str());
}

TrnTexture::~TrnTexture() {
    ITrnTexture::FreeImages(this);
}
