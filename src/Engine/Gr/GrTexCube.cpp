// Cube texture data objects: six faces installed at once, read-only, and their creation.
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Image/ImgMip.h"

#include <algorithm>

namespace IGrTex {

// Keeps the six faces of cube textures, which are filled in one go and never written afterwards.
// InstallFaces either adopts a face table handed over by the caller or copies it and generates the
// missing levels, then marks the cube as changed. There is no operation queue and no dirty
// rectangle: a change releases the id, and the device takes all faces again. GetInfo finishes a
// pending load and clears the changed flag, so that the next change is announced again.
uint32_t s_liveCubes = 0;

// Stores format, size and levels and fills each face from the first `given` levels of its
// data; the rest are generated. True when `data` itself was kept.
bool InstallFaces(CIGrTextureCubeData * cube, ImgBuffer * const data[], ImgFormat format, ImgSize size,
                  uint32_t given, uint32_t count, bool transfer) {
    ASSERT(!cube->faces);
    // Levels that cannot be made are not asked for.
    if (data && given < count && !ImgMipHasKernel(format))
        count = given;
    // The const is dropped only to pass the table on; it is kept or freed only when the caller
    // transferred it.
    auto * table = const_cast<ImgBuffer **>(data);
    bool adopt = transfer && data && given >= count && ImgMemValidateFaces(table, format, size, count);
    cube->format = format;
    cube->size = size;
    cube->levels = count;
    if (adopt) {
        cube->faces = table;
    } else if (data && !(cube->flags & GR_TEXTURE_RENDER_TARGET)) {
        // One allocation holds the tables of all six faces, which is why FreeFaces needs a single
        // free.
        cube->faces = ImgMemAllocLevelTable(format, size, count);
        uint32_t copied = std::min(count, given);
        for (size_t face = 0; face < IMG_MEM_FACES; ++face) {
            IGrImage::ConvertChain(cube->faces[face], nullptr, format, data[face], nullptr, format, size, copied, 0,
                                   nullptr);
            // The same number of levels is copied for each face, so all six are completed from the
            // same level on.
            if (copied < count)
                ImgMipGenerate(cube->faces[face], format, size, nullptr, copied, count);
        }
        // The faces have been copied by now, and the transferred table is no longer needed.
        if (transfer)
            ImgMemFree(table);
    }
    cube->initialised = true;
    cube->MarkChanged();
    return adopt;
}

} // namespace IGrTex

CIGrTextureCubeData::CIGrTextureCubeData(uint32_t textureFlags) : CIGrTextureData(textureFlags) {
    ++IGrTex::s_liveCubes;
}

CIGrTextureCubeData::~CIGrTextureCubeData() {
    ASSERT(IGrTex::s_liveCubes);
    --IGrTex::s_liveCubes;
    // The faces belong to this object, whether they were adopted or copied.
    FreeFaces();
    if (file)
        IGrTex::DestroyFile(file);
}

void CIGrTextureCubeData::FreeFaces() {
    if (faces)
        ImgMemFree(faces);
    faces = nullptr;
}

bool CIGrTextureCubeData::Initialise(ImgBuffer * const data[], ImgFormat imageFormat, ImgSize imageSize,
                                     uint32_t levelsGiven, uint32_t levelCount, bool transfer) {
    return IGrTex::InstallFaces(this, data, imageFormat, imageSize, levelsGiven,
                                IGrTex::LevelCount(flags, imageSize, levelCount), transfer);
}

// All six entries point to the same face. That works only because transfer is false: each entry is
// read and copied into a face of its own, and nothing shared is kept or freed.
void CIGrTextureCubeData::InstallPlaceholder() {
    uint8_t * face[] = {const_cast<uint8_t *>(IGrTex::PLACEHOLDER), nullptr};
    ImgBuffer * const table[IMG_MEM_FACES] = {face, face, face, face, face, face};
    IGrTex::InstallFaces(this, table, IMG_DXT1, {4, 4}, 1, 1, false);
}

// Until GetInfo clears the flag, repeated changes release the id just once.
void CIGrTextureCubeData::MarkChanged() {
    if (changed)
        return;
    changed = true;
    GrIdRelease(GR_KIND_TEXTURE, Id());
}

void CIGrTextureCubeData::AttachRef(CIGrTextureRef * ref, bool makePrimary) {
    CountRef(ref, makePrimary);
}

void CIGrTextureCubeData::DetachRef(CIGrTextureRef * ref) {
    // Whether this was the last record does not matter here, as a cube has no queued work to
    // discard. Release comes last because it may destroy the object.
    UncountRef(ref);
    Release();
}

// PrepareWrite refuses every cube, so a write that got this far would need a copy, and that is
// fatal.
CIGrTextureData * CIGrTextureCubeData::Clone(uint32_t) {
    FATAL("cube textures are never written");
}

void CIGrTextureCubeData::GetInfo(ImgSize * outSize, uint32_t * outLevels, uint32_t * outFlags) {
    // The size and levels are known only after installation, so a pending load is completed before
    // they are reported.
    if (!initialised)
        IGrTex::FinishLoad(this);
    changed = false;
    if (!faces && !(flags & GR_TEXTURE_RENDER_TARGET)) {
        *outSize = {4, 4};
        *outLevels = 1;
    } else {
        *outSize = size;
        *outLevels = levels;
    }
    *outFlags = flags;
}

ImgFormat CIGrTextureCubeData::GetFormat() {
    if (faces || (flags & GR_TEXTURE_RENDER_TARGET))
        return format;
    // Without faces the device gets the placeholder block, so its format is the one to report.
    return IMG_DXT1;
}

HGrTextureCube GrTextureCubeCreate(ImgBuffer * const faces[], ImgFormat format, ImgSize size, uint32_t levelsGiven,
                                   uint32_t flags) {
    ASSERT(PropIsInteractive());
    ASSERT(faces);
    ASSERT(format < IMG_FORMAT_COUNT);
    ASSERT(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTE));
    ASSERT(!IGrTex::SizeProblem(size, true));
    ASSERT(levelsGiven);
    ASSERT(!(flags & GR_TEXTURE_WRITABLE));
    auto * cube = new CIGrTextureCubeData(flags);
    CIGrTextureRef * ref = IGrTex::RefCreate(cube, true);
    // The given count is also passed as the count asked for, but LevelCount honours it only with
    // GR_TEXTURE_LEVEL_COUNT. Without that flag, 1 level given yields a full chain, or a single
    // level with GR_TEXTURE_NO_MIPS.
    cube->Initialise(faces, format, size, levelsGiven, levelsGiven, flags & GR_TEXTURE_TRANSFER);
    return IGrTex::HandleFor(ref);
}
