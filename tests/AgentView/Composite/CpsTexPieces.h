// Piece pictures for composite texture tests: DDS files of one colour and a model whose detail
// texture is an empty composite texture.
#pragma once
#include "CompositeFixture.h"
#include "AgentView/Composite/CpsTex.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Image/ImgCalc.h"

#include <cstring>

// A DDS picture of one colour with its full chain, in the format given.
inline MdlBytes Picture(ImgSize size, uint32_t argb, ImgFormat format = IMG_ARGB_8888) {
    ImgBuffer * image = GrImageAlloc(IMG_ARGB_8888, size, 0, nullptr);
    const uint32_t levels = ImgMemLevelCount(image);
    for (uint32_t n = 0; n < levels; ++n) {
        const auto bytes = size_t(ImgCalcLevelSize(IMG_ARGB_8888, size, n));
        for (size_t i = 0; i < bytes; i += 4)
            std::memcpy(image[n] + i, &argb, 4);
    }
    ImgBuffer * encoded = GrImageAlloc(format, size, levels, nullptr);
    GrImageBlt(encoded, nullptr, format, image, nullptr, IMG_ARGB_8888, size, levels, 0);
    TArray<uint8_t> out;
    EXPECT_TRUE(GrImageEncode(&out, L"piece.dds", encoded, nullptr, format, size, levels));
    GrImageFree(encoded);
    GrImageFree(image);
    return MdlBytes(out.Data(), out.Data() + out.Count());
}

// A model whose texture of blit id 1 is an empty composite texture at the resolution.
inline HModel DetailModel(uint32_t resolution) {
    HModel model = ModelCreate(CMdlLoadFixture::Name(HELD).c_str(), {}, 0, nullptr);
    HGrTexture texture = CpsTexCreate(CPS_BLIT_DETAIL, resolution, 0);
    ModelSetTexture(model, CPS_BLIT_DETAIL, texture);
    HandleClose(texture);
    return model;
}

