// Loading a terrain texture file: a bloated file is decoded; any other is bloated first, written
// back when the handle allows it, and loaded from its bloated bytes.
#include "Engine/Terrain/Texture/TrnTexture.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Engine/Gr/GrImage.h"

#include <cstring>

namespace ITrnTexture {
namespace {

constexpr uint32_t BLOAT_GROWTH = 256;

// A decode that must give exactly this DXT3 image.
ImgBuffer * DecodeExact(size_t size, const void * data, uint32_t side, uint32_t levels) {
    ImgBuffer * image = nullptr;
    ImgFormat format = IMG_FORMAT_COUNT;
    ImgSize dims{};
    uint32_t count = 0;
    if (!size || size > UINT32_MAX || !GrImageDecode(uint32_t(size), data, &image, nullptr, &format, &dims, &count))
        return nullptr;
    if (format == IMG_DXT3 && dims.width == side && dims.height == side && count == levels)
        return image;
    GrImageFree(image);
    return nullptr;
}

// The images and colour of a bloated file's bytes; false, with the record untouched, when the
// layout is broken.
bool LoadBloated(TrnTexture * texture, uint32_t size, const uint8_t * data) {
    TrnTexTrailer trailer;
    std::memcpy(&trailer, data + size - sizeof(trailer), sizeof(trailer));
    const uint32_t containerEnd = size - uint32_t(sizeof(trailer));
    if (!trailer.offset || trailer.offset >= containerEnd)
        return false;
    HRiff riff = RiffOpen(RIFF_OPEN_BORROW, containerEnd - trailer.offset, data + trailer.offset);
    if (!riff)
        return false;
    size_t atlasSize = 0, colourSize = 0;
    const void * atlas = RiffFindChunk(riff, TRN_TEX_CHUNK_ATLAS, &atlasSize);
    const auto * colour = static_cast<const uint8_t *>(RiffFindChunk(riff, TRN_TEX_CHUNK_COLOUR, &colourSize));
    ImgBuffer * low = atlas ? DecodeExact(atlasSize, atlas, TRN_TEX_ATLAS_SIDE, TRN_TEX_ATLAS_LEVELS) : nullptr;
    const bool colourOk = colour && colourSize == 2;
    const uint16_t value = colourOk ? uint16_t(colour[0] | colour[1] << 8) : 0;
    if (atlas)
        RiffReleaseChunk(riff, TRN_TEX_CHUNK_ATLAS);
    if (colour)
        RiffReleaseChunk(riff, TRN_TEX_CHUNK_COLOUR);
    HandleClose(riff);
    // The image ends where the container begins.
    ImgBuffer * high = low && colourOk ? DecodeExact(trailer.offset, data, TRN_TEX_SIDE, TRN_TEX_LEVELS) : nullptr;
    if (!high) {
        if (low)
            GrImageFree(low);
        return false;
    }
    if (texture->low)
        GrImageFree(texture->low);
    if (texture->high)
        GrImageFree(texture->high);
    texture->low = low;
    texture->high = high;
    texture->colour = value;
    return true;
}

// Tells of the bloat, then bloats.
bool Bloat(const TrnTexture * texture, uint32_t size, const uint8_t * data, TArray<uint8_t> * bloated) {
    if (const uint32_t id = FileNameToId(texture->name.c_str()))
        LogPrintA(LOG_LEVEL_INFO, "Bloating terrain texture: '%#08x'", id);
    else
        LogPrintW(LOG_LEVEL_INFO, L"Bloating terrain texture: '%ls'", texture->name.c_str());
    return TrnBloatTexture(size, data, bloated);
}

// Bloats the unbloated bytes (freed here) and loads the result: from the file once written back,
// else from memory. The file is written at most once and never bloated twice.
bool BloatAndLoad(TrnTexture * texture, HFile file, uint32_t size, const uint8_t * data) {
    TArray<uint8_t> bloated(BLOAT_GROWTH);
    const bool bloatedOk = Bloat(texture, size, data, &bloated);
    FileFreeData(file, data);
    if (!bloatedOk)
        return false;
    if (!FileIsWritable(file) || !FileWrite(file, bloated.Data(), uint32_t(bloated.Count())))
        return LoadBloated(texture, uint32_t(bloated.Count()), bloated.Data());
    uint32_t again = 0;
    const uint8_t * reread = FileRead(file, &again);
    if (!reread)
        return false;
    const bool ok = TrnTexIsBloated(again, reread) && LoadBloated(texture, again, reread);
    FileFreeData(file, reread);
    return ok;
}

} // namespace
} // namespace ITrnTexture

bool TrnTexIsBloated(uint32_t size, const void * data) {
    if (size < sizeof(TrnTexTrailer))
        return false;
    TrnTexTrailer trailer;
    std::memcpy(&trailer, static_cast<const uint8_t *>(data) + size - sizeof(trailer), sizeof(trailer));
    return trailer.magic == TRN_TEX_MAGIC && trailer.zero == 0;
}

bool TrnTexLoadBytes(TrnTexture * texture, uint32_t size, const void * data) {
    using namespace ITrnTexture;
    ASSERT(texture && (data || !size));
    const auto * bytes = static_cast<const uint8_t *>(data);
    bool ok = false;
    if (TrnTexIsBloated(size, bytes)) {
        ok = LoadBloated(texture, size, bytes);
    } else {
        TArray<uint8_t> bloated(BLOAT_GROWTH);
        ok = Bloat(texture, size, bytes, &bloated) && LoadBloated(texture, uint32_t(bloated.Count()), bloated.Data());
    }
    if (!ok)
        TrnTexSetSolidWhite(texture);
    return ok;
}

bool TrnTexLoadFile(TrnTexture * texture, HFile file) {
    using namespace ITrnTexture;
    ASSERT(texture);
    bool ok = false;
    if (file) {
        uint32_t size = 0;
        const uint8_t * data = FileRead(file, &size);
        if (data && TrnTexIsBloated(size, data)) {
            ok = LoadBloated(texture, size, data);
            FileFreeData(file, data);
        } else if (data) {
            ok = BloatAndLoad(texture, file, size, data);
        }
    }
    if (!ok)
        TrnTexSetSolidWhite(texture);
    return ok;
}
