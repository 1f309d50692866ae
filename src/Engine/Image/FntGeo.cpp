// Quads of a text line: one per band, neighbouring bands sharing one column drawn once.
#include "Base/rtl/EdError.h"
#include "Engine/Image/FntBand.h"

#include <algorithm>

void FntGeoBuildQuads(FntPoint3 position, const FntClip & clip, float size, ImgSize pixels, const FntBand & plan,
                      uint32_t bandCount, std::vector<FntQuadVertex> * vertices, std::vector<uint16_t> * indices,
                      std::vector<uint32_t> * offsets) {
    const FntBandLayout layout = FntBandPlan(plan);
    vertices->resize(size_t(4) * bandCount);
    indices->resize(size_t(6) * bandCount);
    // Texture t owns the vertices from offsets[t] up to offsets[t + 1]. Each band overwrites the
    // end of its texture's range, so the last one leaves the final value.
    offsets->assign(layout.textures + 1, 0);
    float x = std::max(position.x, clip.x0);
    const float y = std::max(position.y, clip.y0);
    const float z = position.z;
    const float scale = size / float(pixels.height);
    uint32_t previous = 0;
    uint16_t base = 0;
    for (uint32_t n = 0; n < bandCount; ++n) {
        uint32_t textureWidth = 0;
        FntBandRect rect;
        int32_t lastColumn = 0;
        ASSERT(FntBandGetRect(plan, n, &textureWidth, &rect, &lastColumn));
        const float bw = float(rect.x1 - rect.x0), bh = float(rect.y1 - rect.y0);
        ImgSize offset;
        const uint32_t t = FntBandCellPosition(plan, n, &offset);
        // Bands must come in texture order, or the vertex ranges in offsets would not be
        // contiguous.
        ASSERT(t >= previous && t < layout.textures);
        // Indices count from the first vertex of their texture, so the base restarts with each
        // one; the second quad of a texture gets 4, 5, 6, 6, 5, 7.
        if (t != previous)
            base = 0;
        previous = t;
        const ImgSize texture = t + 1 == layout.textures ? layout.lastSize : layout.fullSize;
        const float tw = float(texture.width), th = float(texture.height);
        const float u0 = float(offset.width) / tw, u1 = (float(offset.width) + bw) / tw;
        const float v0 = float(offset.height) / th, v1 = (float(offset.height) + bh) / th;
        // One column short of the full band, because the next band begins on the shared column: at
        // scale 1 a band 256 wide ends at x + 255, where the next one starts.
        const float right = x + scale * (bw - 1);
        FntQuadVertex * v = &(*vertices)[size_t(4) * n];
        v[0] = {x, y + scale * bh, z, u0, v0};
        v[1] = {right, y + scale * bh, z, u1, v0};
        v[2] = {x, y, z, u0, v1};
        v[3] = {right, y, z, u1, v1};
        uint16_t * i = &(*indices)[size_t(6) * n];
        // Both triangles have the same winding and share the edge between vertices 1 and 2.
        const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k)
            i[k] = uint16_t(base + quad[k]);
        (*offsets)[t + 1] = 4 * (n + 1);
        x = right;
        base = uint16_t(base + 4);
    }
}
