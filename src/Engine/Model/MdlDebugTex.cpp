// Mip-tinted copies of a model's textures: levels 1, 2 and 3 onwards of a compressed texture get
// red, green and blue colour endpoints, showing which level the device draws.
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlMatBuild.h"

#include <cstring>

namespace IMdlDebugTex {

constexpr uint32_t TINTED_FLAGS = 0x1;

// Endpoints (c0, c1) per tint level 1, 2, 3: the first pair keeps c0 > c1 (four colours), the
// second c0 <= c1 (three colours and transparent black).
constexpr uint16_t FOUR_COLOUR[3][2] = {{0xF800, 0xF000}, {0x07E0, 0x07D0}, {0x001F, 0x001E}};
constexpr uint16_t THREE_COLOUR[3][2] = {{0xF000, 0xF800}, {0x07D0, 0x07E0}, {0x001E, 0x001F}};

// A power of two has a single bit set, so clearing its lowest bit leaves 0: 64 & 63 is 0, while 48
// & 47 is 32. Zero is refused by the first test.
bool IsPowerOfTwo(uint32_t value) {
    return value && !(value & (value - 1));
}

// `colour` points at the colour half of a block, which starts with the two endpoints. The texel
// indexes behind them are not touched, so the block keeps its pattern in shades of the tint.
void TintBlock(uint8_t * colour, uint32_t tint, bool dxt1) {
    uint16_t c0, c1;
    std::memcpy(&c0, colour, 2);
    std::memcpy(&c1, colour + 2, 2);
    // In DXT1 the order of the endpoints selects the block's mode, so the new pair has to keep it
    // or transparent texels would turn opaque. The other formats have four colours in either
    // order.
    const uint16_t * pair = (dxt1 && c0 <= c1) ? THREE_COLOUR[tint] : FOUR_COLOUR[tint];
    std::memcpy(colour, &pair[0], 2);
    std::memcpy(colour + 2, &pair[1], 2);
}

}  // namespace IMdlDebugTex

// Works in place and leaves level 0 as it is. For other formats it returns false with the image
// unchanged.
bool ModelTintMipLevels(ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levels) {
    using namespace IMdlDebugTex;
    if (format != IMG_DXT1 && format != IMG_DXT3 && format != IMG_DXT5)
        return false;
    const bool dxt1 = format == IMG_DXT1;
    const size_t blockBytes = dxt1 ? 8 : 16;
    // DXT3 and DXT5 blocks open with 8 bytes of alpha; the colour half follows.
    const size_t colourAt = dxt1 ? 0 : 8;
    // Blocks of levels below 4 x 4 texels stay: fewer than 16 texels give no whole block.
    for (uint32_t n = 1; n < levels; ++n) {
        // For a 64 x 64 texture level 1 has 32 * 32 / 16 = 64 blocks, level 4 has one, and level 5
        // with its 4 texels has none.
        const uint32_t blocks = ((size.width >> n) * (size.height >> n)) / 16;
        const uint32_t tint = n < 3 ? n - 1 : 2;
        for (uint32_t b = 0; b < blocks; ++b)
            TintBlock(image[n] + b * blockBytes + colourAt, tint, dxt1);
    }
    return true;
}

// On success the caller owns the image and has to free it or pass it on; every failure returns
// null.
ImgBuffer * ModelLoadTextureImage(const wchar_t * modelName, const wchar_t * textureName, ImgSize * size,
                                  ImgFormat * format, uint32_t * levels) {
    std::wstring path;
    if (!ModelResolveTexturePath(modelName, textureName, &path) || path.empty())
        return nullptr;
    ImgBuffer * image = nullptr;
    if (!GrImageLoadFile(path.c_str(), &image, nullptr, format, size, levels)) {
        LogPrintA(LOG_LEVEL_ERROR, "MdlTex: can't load texture '%ls'", MdlShowName(path.c_str()).c_str());
        return nullptr;
    }
    if (!IMdlDebugTex::IsPowerOfTwo(size->width) || !IMdlDebugTex::IsPowerOfTwo(size->height)) {
        LogPrintA(LOG_LEVEL_ERROR, "MdlTex: Invalid texture dimensions for '%ls'", MdlShowName(path.c_str()).c_str());
        // The image is already loaded at this point, so refusing it means freeing it here.
        GrImageFree(image);
        return nullptr;
    }
    return image;
}

HGrTexture ModelLoadTintedTexture(const wchar_t * modelName, const wchar_t * textureName) {
    ImgSize size{};
    ImgFormat format = 0;
    uint32_t levels = 0;
    ImgBuffer * image = ModelLoadTextureImage(modelName, textureName, &size, &format, &levels);
    if (image && ModelTintMipLevels(image, format, size, levels))
        return GrTextureCreate(image, format, size, levels, IMdlDebugTex::TINTED_FLAGS);
    // Reached with an image when its format cannot be tinted; no texture takes it over, so it is
    // freed.
    if (image)
        GrImageFree(image);
    if (!ModelMaterialDefaultsExist())
        ModelMaterialDefaultsCreate();
    // A duplicate gives the caller a handle of its own, as a newly created texture would, so
    // closing it does not take away the shared default.
    return HandleDuplicate(ModelDefaultTexture(MDL_TEX_WHITE));
}

void ModelGeometryTintTextures(ModelGeometry * geometry) {
    ModelDebugCache & cache = geometry->debug;
    if (cache.tintedTextures.size() == geometry->textureNames.size())
        return;
    for (size_t i = cache.tintedTextures.size(); i < geometry->textureNames.size(); ++i)
        cache.tintedTextures.push_back(
            ModelLoadTintedTexture(geometry->name.c_str(), geometry->textureNames[i].c_str()));
}
