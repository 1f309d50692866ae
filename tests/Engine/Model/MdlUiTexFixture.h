// Type-5 models with UI pictures built in memory: picture chunks and small encoded images.
#pragma once
#include "Engine/Gr/GrImage.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlLoadFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

class CMdlUiTexFixture : public CMdlLoadFixture {
public:
    // A picture chunk: version, a word, count, the image offset, the image (after the head even
    // when the offset given points into it).
    static MdlBytes Chunk(const std::string & image, uint32_t version = 1, uint32_t offset = 16) {
        const uint32_t head[4] = {version, 0, 1, offset};
        const size_t at = std::max<size_t>(offset, sizeof(head));
        MdlBytes chunk(at + image.size(), 0);
        std::memcpy(chunk.data(), head, sizeof(head));
        std::memcpy(chunk.data() + at, image.data(), image.size());
        return chunk;
    }
    // A type-5 model with the picture chunks given (chunk 4010 when `second` is not empty).
    static MdlBytes Pictured(const MdlBytes & first, const MdlBytes & second = {}) {
        MdlTestChunks chunks = {{MDL_CHUNK_GEOMETRY_PACKED, Geometry(8, {MdlPackMesh(MdlTestMeshGrid(3))})},
                                {MDL_CHUNK_ANIM_PACKED, MdlPackAnim(Anim())}};
        if (!first.empty())
            chunks.push_back({MDL_CHUNK_UI_IMAGE, first});
        if (!second.empty())
            chunks.push_back({MDL_CHUNK_UI_IMAGE2, second});
        return MdlPackContainer(MDL_FILE_TYPE_UI_MODEL, chunks);
    }
    // A 4 x 4 picture encoded by the image library as `name`'s type.
    static std::string Picture(const wchar_t * name) {
        ImgBuffer * image = GrImageAlloc(IMG_ARGB_8888, {4, 4}, 1, nullptr);
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t argb = 0xFF000000u | i * 0x100F0Fu;
            std::memcpy(image[0] + 4 * i, &argb, 4);
        }
        TArray<uint8_t> bytes;
        EXPECT_TRUE(GrImageEncode(&bytes, name, image, nullptr, IMG_ARGB_8888, {4, 4}, 1));
        GrImageFree(image);
        return std::string(bytes.Data(), bytes.Data() + bytes.Count());
    }
};
