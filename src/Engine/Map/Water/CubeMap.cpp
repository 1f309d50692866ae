// The cube-map sample set and the "CubeMap" section's reader.
#include "Engine/Map/Water/CubeMap.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Image/ImgFmt.h"
#include "Engine/Image/ImgMem.h"
#include "Engine/Services/MsChunk.h"

#include <cstring>

namespace ICubeMap {
namespace {

constexpr uint32_t GREY = 0xFF808080u, WHITE = 0xFFFFFFFFu;
constexpr uint32_t TAG_SAMPLES = 0, TAG_END = 255;
constexpr size_t   GROWTH = 12;

struct Reader {
    const uint8_t * at;
    const uint8_t * end;

    bool Tag(uint32_t tag) { return MsChunkReadTag(MAP_VARIANT_STRIPPED, &at, end, tag, nullptr); }
    template <class T>
    bool Read(T * out) {
        // Compares the bytes left instead of moving the pointer first, so a failed read changes
        // neither the position nor the output.
        if (size_t(end - at) < sizeof(T))
            return false;
        std::memcpy(out, at, sizeof(T));
        at += sizeof(T);
        return true;
    }
};

bool PowerOfTwo(uint32_t v) {
    // Clearing the lowest set bit leaves nothing of a power of two: 8 & 7 is 0, 12 & 11 is 8. Zero
    // has to be excluded separately.
    return v && !(v & (v - 1));
}

// What a cube texture can be made of: square enough faces of a power-of-two side, no palette.
bool Usable(ImgFormat format, ImgSize side, uint32_t levels) {
    // The format's range is tested before its flags are looked up.
    return levels && format < IMG_FORMAT_COUNT && !(ImgFmtGetFlags(format) & IMG_FMT_PALETTE) && side.width > 3 &&
           side.height > 3 && PowerOfTwo(side.width) && PowerOfTwo(side.height);
}

// Undecodable or unusable data gives a solid white cube instead of an error, so one bad sample
// does not fail the section. Usable faces are handed over to the texture with GR_TEXTURE_TRANSFER;
// only rejected ones are freed here.
HandleRec * Decode(uint32_t size, const uint8_t * data) {
    ImgBuffer ** faces = nullptr;
    ImgFormat format = 0;
    ImgSize side = {};
    uint32_t levels = 0;
    if (GrImageDecodeCube(size, data, &faces, &format, &side, &levels)) {
        if (Usable(format, side, levels))
            return GrTextureCubeCreate(faces, format, side, levels, GR_TEXTURE_TRANSFER);
        ImgMemFree(faces);
    }
    LogPrintA(LOG_LEVEL_ERROR, "Failed to load cubeMap sample cube texture data.");
    return GrBuildSolidCubeTexture(WHITE, 0);
}

// Samples join the set as they are read, so after a failure CubeMapDestroy can close the textures
// made so far.
bool ReadSamples(Reader * r, CubeMapSet * set) {
    uint16_t count = 0;
    if (!r->Tag(TAG_SAMPLES) || !r->Read(&count))
        return false;
    set->samples.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        CubeMapSample sample{};
        if (!r->Read(&size) || !r->Read(&sample.x) || !r->Read(&sample.y) || !r->Read(&sample.z) ||
            !r->Read(&sample.flags) || size > size_t(r->end - r->at))
            return false;
        // An interactive process decodes at once, straight from the section body. Otherwise the
        // bytes are copied, as Texture decodes them at the first use, when the body may no longer
        // be there.
        if (PropIsInteractive())
            sample.texture = Decode(size, r->at);
        else
            sample.data.assign(r->at, r->at + size);
        set->samples.push_back(std::move(sample));
        r->at += size;
    }
    return true;
}

// Swaps the kept bytes for a texture on the first call and frees them; later calls return the same
// handle. The handle stays the set's.
HandleRec * Texture(CubeMapSample * sample) {
    if (!sample->texture) {
        sample->texture = Decode(uint32_t(sample->data.size()), sample->data.data());
        sample->data = {};
    }
    return sample->texture;
}

} // namespace
} // namespace ICubeMap

CubeMapSet * CubeMapCreate() {
    CubeMapSet * set = new CubeMapSet;
    set->samples.reserve(ICubeMap::GROWTH);
    return set;
}

CubeMapSet * CubeMapLoad(size_t size, const uint8_t * body, const wchar_t *) {
    using namespace ICubeMap;
    if (!body)
        return nullptr;
    Reader r = {body, body + size};
    uint32_t signature = 0, version = 0;
    CubeMapSet * set = new CubeMapSet;
    // The closing tag is required, so a section cut off right after complete samples is still
    // refused.
    if (r.Read(&signature) && signature == CUBE_MAP_SIGNATURE && r.Read(&version) && version == CUBE_MAP_VERSION &&
        ReadSamples(&r, set) && r.Tag(TAG_END))
        return set;
    CubeMapDestroy(set);
    return nullptr;
}

void CubeMapDestroy(CubeMapSet * set) {
    ASSERT(set);
    for (CubeMapSample & sample : set->samples)
        if (sample.texture)
            HandleClose(sample.texture);
    if (set->defaultTexture)
        HandleClose(set->defaultTexture);
    delete set;
}

// Squared distances are enough to rank the samples. Ties keep the earlier one: for 25, 9 and 9 the
// second sample is returned. An empty set gives null.
const CubeMapSample * CubeMapFindNearest(const CubeMapSet * set, const Vec3 & p) {
    ASSERT(set);
    const CubeMapSample * best = nullptr;
    float nearest = 0.0f;
    for (const CubeMapSample & s : set->samples) {
        const float dx = s.x - p.x, dy = s.y - p.y, dz = s.z - p.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (!best || d < nearest)
            best = &s, nearest = d;
    }
    return best;
}

// Only 1 selects anything, namely the first sample, and only if its flags allow it. The result is
// a duplicate that the caller has to close, unlike the handle from CubeMapFindTexture, which
// belongs to the set and lasts until CubeMapDestroy.
HandleRec * CubeMapGetTexture(CubeMapSet * set, uint32_t which) {
    if (!set || which != 1 || set->samples.empty() || !(set->samples[0].flags & CUBE_MAP_RETURNABLE))
        return nullptr;
    return HandleDuplicate(ICubeMap::Texture(&set->samples[0]));
}

HandleRec * CubeMapFindTexture(CubeMapSet * set, const Vec3 & point) {
    ASSERT(set);
    // The search returns a const sample, but Texture may have to decode it, so the pointer is
    // turned back into an index to reach the writable one.
    if (const CubeMapSample * sample = CubeMapFindNearest(set, point))
        return ICubeMap::Texture(&set->samples[size_t(sample - set->samples.data())]);
    // Built at the first lookup in a set without samples, then kept for later ones.
    if (!set->defaultTexture)
        set->defaultTexture = GrBuildSolidCubeTexture(ICubeMap::GREY, 0);
    return set->defaultTexture;
}
