// The callback through which a back end fills the faces of its device cube textures.
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Image/ImgCalc.h"

// Converts one level of one cube face into memory supplied by the back end. A cube without faces
// sends the 4 x 4 placeholder, sized for the level asked for, in agreement with GetInfo and
// GetFormat. Render targets are excluded, and the level must exist in the cube.
void DdiTextureCubeBlt(uint32_t texture, uint32_t face, void * dst, uint32_t dstFormat, uint32_t dstPitch,
                       uint32_t level) {
    auto * data = static_cast<CIGrTextureData *>(GrObjectFromId(GR_KIND_TEXTURE, texture));
    ASSERT(data->GetKind() == GR_TEXTURE_KIND_CUBE);
    auto * cube = static_cast<CIGrTextureCubeData *>(data);
    ASSERT(!(cube->flags & GR_TEXTURE_RENDER_TARGET));
    ASSERT(face < IMG_MEM_FACES);
    const uint8_t * src = IGrTex::PLACEHOLDER;
    ImgFormat srcFormat = IMG_DXT1;
    ImgSize size = ImgCalcLevelDims({4, 4}, level);
    if (cube->faces) {
        ASSERT(level < cube->levels);
        src = cube->faces[face][level];
        srcFormat = cube->format;
        size = ImgCalcLevelDims(cube->size, level);
    }
    IGrTex::BltLevel(dst, dstFormat, dstPitch, src, srcFormat, size);
}
