// Cube textures loaded by name: their own name cache and loader pass.
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexInt.h"

namespace IGrTex {

// Loads cube textures by name through a cache separate from other kinds. CubeCache supplies the
// shared loader with the steps that differ for cubes: decoding a file into a face table,
// installing it and falling back to the placeholder. GrTextureCubeLoad finds or adds a record and
// starts it, and GrTextureCubeFrameWork carries pending records on.
bool DecodeCube(uint32_t bytes, const void * data, void ** image, ImgFormat * format, ImgSize * size,
                uint32_t * levels) {
    ImgBuffer ** faces = nullptr;
    bool decoded = GrImageDecodeCube(bytes, data, &faces, format, size, levels);
    *image = faces;
    return decoded;
}

void InstallCube(CIGrTextureData * texture, void * image, ImgFormat format, ImgSize size, uint32_t levels) {
    // The decoded table is transferred, so it is either adopted or freed after copying.
    static_cast<CIGrTextureCubeData *>(texture)->Initialise(static_cast<ImgBuffer **>(image), format, size, levels,
                                                            levels, true);
}

void FailCube(CIGrTextureData * data) {
    auto * cube = static_cast<CIGrTextureCubeData *>(data);
    cube->valid = false;
    // InstallFaces asserts that there are no faces, so old ones go first.
    cube->FreeFaces();
    cube->InstallPlaceholder();
}

CIGrTextureCache & CubeCache() {
    static CIGrTextureCache s_cache{"Cube texture '%s' file not found", "Cube texture '%s' format unrecognized", true,
                                    DecodeCube, InstallCube, FailCube};
    return s_cache;
}

} // namespace IGrTex

HGrTextureCube GrTextureCubeLoad(const wchar_t name[], uint32_t flags) {
    ASSERT(PropIsInteractive());
    ASSERT(name);
    ASSERT(!(flags & (GR_TEXTURE_CURSOR | GR_TEXTURE_TRANSFER | GR_TEXTURE_WRITABLE)));
    CIGrTextureCache & cache = IGrTex::CubeCache();
    CIGrTextureFile * record = IGrTex::CacheFind(cache, name, flags);
    bool fresh = !record;
    if (fresh)
        record = IGrTex::CacheAdd(cache, name, flags, new CIGrTextureCubeData(flags));
    auto * cube = static_cast<CIGrTextureCubeData *>(record->data);
    if (!fresh)
        cube->flags |= flags;
    // A read-only texture may have only one record, so repeated loads share the primary one while
    // it exists.
    HGrTextureCube handle = IGrTex::HandleFor(cube->primary ? cube->primary : IGrTex::RefCreate(cube, true));
    if (fresh) {
        // False means the file does not exist. The record is then deleted and the cube's file
        // stays null, so the destructor will not destroy it again.
        if (IGrTex::LoadStep(record, false, nullptr))
            cube->file = record;
        else
            delete record;
    }
    return handle;
}

void GrTextureCubeFrameWork() {
    IGrTex::RunLoaderPass(IGrTex::CubeCache());
}
