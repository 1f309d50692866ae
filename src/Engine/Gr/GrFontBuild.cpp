// Text models: a line drawn into intensity bands, coloured into "ARGB 4444" images placed in the
// page cache's sheets, and shown by one quad per band, one material and geoset per texture.
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Image/ImgMem.h"

#include <algorithm>
#include <memory>

namespace IGrFont {

// Turns one line of text into a model. `GrFontBuildModel` measures the line, plans its bands and
// textures, and lets `CLineRenderer` draw band after band into a shared 8-bit buffer.
// `FontConvert` colours each band through the ramp into its cell of a texture image. The finished
// images go into page cache sheets, and the quads' texture coordinates are moved to where they
// landed. Measuring has to come first: it prepares the style and reads the ranges that the ramp
// and the band plan depend on.
constexpr float SHEET_SIDE = 256.0f;
// Half a texel of a 256-texel sheet: 0.5 / 256 = 1 / 512.
constexpr float HALF_TEXEL = 1.0f / 512.0f;
constexpr uint32_t TEXT_OPS[] = {7};
constexpr uint32_t TEXT_STAGE_FLAGS[] = {410};
constexpr uint32_t TEXT_MATERIAL_FLAGS = 0x3E0;
constexpr uint32_t TEXT_LAYER = 6;

uint32_t ConvertPixel(ImgFormat format, uint32_t argb) {
    return ImgFmtConvertPixel(format, IMG_ARGB_8888, argb);
}

struct ImageFree {
    void operator()(ImgBuffer * image) const { ImgMemFree(image); }
};
using ImagePtr = std::unique_ptr<ImgBuffer, ImageFree>;

// What the bands of a line leave behind.
struct Rendered {
    uint32_t bands = 0;
    uint32_t lowestTop = 256;
    uint32_t highestBottom = 0;
};

// Fills `count` bytes of a buffer row from text column `begin`, clipped to the band.
void FillRow(uint8_t * row, int64_t begin, int64_t count, const FntBandRect & band, uint32_t pitch) {
    // Both ends are relative to the band's left edge. With `begin` 5, `count` 10 and a band from 8
    // to 40 at pitch 32, `from` is 0 and `to` is 7, so columns 0 to 6 are filled. A span wholly
    // outside the band gives `to` <= `from` and writes nothing.
    const int64_t from = std::max<int64_t>(begin, band.x0) - band.x0;
    const int64_t to = std::min<int64_t>({begin + count - band.x0, band.x1 - band.x0, int64_t(pitch)});
    if (to > from)
        std::fill(row + from, row + to, uint8_t(255));
}

// Draws the bands of one line in turn. The carried character and its x pass from one band to the
// next, so an instance serves a single line and its bands must be asked for in rising order from
// 0.
class CLineRenderer {
public:
    CLineRenderer(CIGrFont * font, const wchar_t text[], uint32_t length, uint32_t flags, FntBand * plan)
        : m_font(font), m_text(text), m_length(length), m_flags(flags), m_plan(plan) {}

    // Band n into `buffer`; false when there is no band n.
    bool Band(uint32_t n, uint32_t * textureWidth, uint8_t ** buffer, Rendered * rendered) {
        FntBandRect band;
        int32_t lastColumn = 0;
        if (!FntBandGetRect(*m_plan, n, textureWidth, &band, &lastColumn))
            return false;
        const uint32_t pitch = *textureWidth;
        *buffer = FntBandClearPage(m_plan, {pitch, m_plan->bandHeight});
        const uint32_t y0 = uint32_t(band.y0);
        // A band may reach below the text line; rows from the line height down stay as the cleared
        // page left them. If the band starts at or below that height, `d` <= `y0` and neither
        // glyphs nor lines are drawn.
        const uint32_t d = std::min(uint32_t(band.y1), m_font->metrics.lineHeight);
        Accelerator accel = Walk(band, lastColumn, *buffer, pitch, y0, d);
        if (d > y0) {
            // The last text row inside the band, counted from the band's own top because the
            // buffer starts there.
            uint8_t * bottom = *buffer + size_t(d - 1 - y0) * pitch;
            // A full underline would cover the accelerator's mark, so the short line is drawn just
            // when that flag is off.
            if (accel.recorded && !(m_flags & GR_TEXT_UNDERLINE))
                FillRow(bottom, accel.start, std::min<int64_t>(accel.width, band.x1 - accel.start), band, pitch);
            if (m_flags & GR_TEXT_UNDERLINE)
                std::fill(bottom, bottom + std::min<int64_t>(pitch, std::max(0, band.x1)), uint8_t(255));
            if (m_flags & GR_TEXT_STRIKE) {
                // With `y0` 0 and `d` 21 this is row 10.
                uint8_t * middle = *buffer + size_t((d - y0) / 2) * pitch;
                std::fill(middle, middle + std::min<int64_t>(pitch, std::max(0, band.x1)), uint8_t(255));
            }
        }
        // Recorded for `PlacedHeight`, which trims the texture when a line needs a single band.
        rendered->lowestTop = std::min(rendered->lowestTop, y0);
        rendered->highestBottom = std::max(rendered->highestBottom, d);
        ++rendered->bands;
        return true;
    }

private:
    struct Accelerator {
        bool     recorded = false;
        int64_t  start = 0;
        uint32_t width = 0;
    };

    // Draws the glyphs that reach into the band, from the character carried by the last band.
    Accelerator Walk(const FntBandRect & band, int32_t lastColumn, uint8_t * buffer, uint32_t pitch, uint32_t y0,
                     uint32_t y1) {
        Accelerator accel;
        GrFontWalk walk;
        // The pen restarts at the x saved with the carried character, so the text before it need
        // not be walked again.
        WalkStart(*m_font, m_flags, m_carriedX, &walk);
        const uint32_t carried = m_carried;
        for (uint32_t i = carried; i < m_length && m_text[i]; ++i) {
            const GrFontStep step = WalkStep(m_font, &walk, m_text[i], m_flags);
            if (step.kind == GR_STEP_ACCEL)
                continue;
            const int64_t x = step.x;
            // This character and those after it start at or past the band's right edge, so a later
            // band draws them.
            if (x >= band.x1)
                break;
            // The last character starting at or before `lastColumn` becomes the next band's first
            // one. A glyph that crosses the boundary is thus drawn in both bands, each showing its
            // own part.
            if (x <= lastColumn) {
                m_carried = i;
                m_carriedX = step.x;
            }
            if (step.kind != GR_STEP_GLYPH)
                continue;
            const FntGlyph & glyph = *step.glyph.glyph;
            // Cheap rejection by the font's widest glyph, before anything is decoded: at x 10 with
            // a maximum width of 18, a glyph is skipped for a band starting at 28 but drawn for
            // one starting at 27.
            if (x + m_font->metrics.maxGlyphWidth > band.x0 && y1 > y0) {
                // Columns of the glyph hidden left of the band. For a glyph at x 20 and a band
                // from 28, `left` is 8 and the output starts at buffer column 20 + 8 - 28 = 0; for
                // a glyph at 30, `left` is 0 and it starts at column 2.
                const uint32_t left = uint32_t(std::max<int64_t>(0, band.x0 - x));
                const FntRect clip{left, y0, uint32_t(band.x1 - x), y1};
                FntGlyphRender(glyph, step.glyph.data, buffer + (x + left - band.x0), pitch, clip);
            }
            // The first marked character in the walk wins; later marks are not underlined.
            if (step.accelerated && !accel.recorded)
                accel = {true, x, FntGlyphGetSize(glyph, step.glyph.data).width};
        }
        return accel;
    }

    CIGrFont *      m_font;
    const wchar_t * m_text;
    uint32_t        m_length;
    uint32_t        m_flags;
    FntBand *       m_plan;
    uint32_t        m_carried = 0;
    uint32_t        m_carriedX = 0;
};

// The texture's height in its sheet: a single band keeps only its rows.
uint32_t PlacedHeight(const Rendered & rendered, uint32_t height) {
    if (rendered.bands >= 2)
        return height;
    // Rounds up to a multiple of 4 with at least one spare row: 21 rows give 24, and so do 20. A
    // band without text rows can make the difference negative, which the clamp lifts to 4.
    const int64_t rows = (int64_t(rendered.highestBottom) - rendered.lowestTop + 4) & ~int64_t(3);
    return uint32_t(std::clamp<int64_t>(rows, 4, height));
}

} // namespace IGrFont

HGrModel GrFontBuildModel(HGrFont font, const wchar_t text[], uint32_t length, float size, const FntPoint3 & position,
                          const FntClip & clip, const uint32_t * argb, uint32_t flags) {
    using namespace IGrFont;
    CIGrFont * found = Resolve(font);
    ASSERT(text && size > 0 && argb);
    CountBuild();
    uint32_t textWidth = 0;
    // No pixel limit, so the whole line is measured. The call also applies the font's style and
    // loads the ranges of the characters it meets, which can change the thresholds; the ramp below
    // must therefore be built after it.
    MeasurePixels(found, text, length, ~uint64_t(0), flags, &textWidth);
    const ImgSize pixels{textWidth, found->metrics.lineHeight};
    FntBand plan;
    FntBandInit(&plan, size, {position.x, position.y}, clip, pixels);
    const FntBandLayout layout = FntBandPlan(plan);
    // The last texture may differ in size from the others.
    auto textureSize = [&](uint32_t t) { return t + 1 == layout.textures ? layout.lastSize : layout.fullSize; };

    std::vector<ImagePtr> images;
    for (uint32_t t = 0; t < layout.textures; ++t)
        images.emplace_back(ImgMemAlloc(IMG_ARGB_4444, textureSize(t), 1, nullptr));
    FntSetCallback(ConvertPixel);
    const GrFontDesc & desc = found->desc;
    const uint32_t * ramp = FntColorBuildRamp(IMG_ARGB_4444, *argb, desc.t0, desc.t1, desc.e0, desc.e1);

    CLineRenderer renderer(found, text, length, flags, &plan);
    Rendered rendered;
    uint32_t bandWidth = 0;
    uint8_t * buffer = nullptr;
    // `rendered.bands` doubles as the number of the next band. `Band` raises it on success, so
    // inside the loop the band just drawn is `bands - 1`.
    while (renderer.Band(rendered.bands, &bandWidth, &buffer, &rendered)) {
        ImgSize offset;
        const uint32_t t = FntBandCellPosition(plan, rendered.bands - 1, &offset);
        ASSERT(t < layout.textures);
        FontConvert(images[t].get(), offset.width, offset.height, textureSize(t).width, &buffer,
                    {bandWidth, plan.bandHeight}, 1, flags, ramp, 2);
    }
    // Nothing visible: no texture at all.
    const uint32_t textures = rendered.bands ? layout.textures : 0;

    std::vector<CIGrTextureRef *> placed(textures);
    std::vector<ImgSize> corners(textures);
    for (uint32_t t = 0; t < textures; ++t) {
        const ImgSize full = textureSize(t);
        // The source size stays the full texture, while the rectangle taken in the sheet can be
        // lower, which saves room for short lines.
        placed[t] = PagePlace(images[t].get(), full, {full.width, PlacedHeight(rendered, full.height)},
                              &corners[t].width, &corners[t].height);
        // Nothing below reads the image again, so its memory goes before the next one is placed.
        images[t].reset();
    }

    std::vector<FntQuadVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> offsets;
    FntGeoBuildQuads(position, clip, size, pixels, plan, rendered.bands, &vertices, &indices, &offsets);
    // At least one entry even when nothing is visible, so the model call still gets real arrays,
    // with an unset id and a null material, beside a count of 0.
    std::vector<uint32_t> geosets(std::max(1u, textures), GR_ID_NONE);
    std::vector<GrIdObject *> geosetObjects(textures);
    std::vector<CGrMaterial *> materials(std::max(1u, textures), nullptr);
    for (uint32_t t = 0; t < textures; ++t) {
        const ImgSize full = textureSize(t);
        // `offsets[t]` to `offsets[t + 1]` are the vertices that belong to texture t.
        for (uint32_t k = offsets[t]; k < offsets[t + 1]; ++k) {
            FntQuadVertex & vertex = vertices[k];
            // Vertices come in fours per quad; numbers 0 and 2 are the left corners.
            const bool left = k % 4 == 0 || k % 4 == 2;
            // Moves u from the texture to the sheet and pulls both sides half a texel inward. For
            // a 128-wide texture at column 64, u 0 becomes 64 / 256 + 1/512 and u 1 becomes 192 /
            // 256 - 1/512, which keeps filtering off the neighbouring image.
            vertex.u = (float(full.width) * vertex.u + float(corners[t].width)) / SHEET_SIDE +
                       (left ? HALF_TEXEL : -HALF_TEXEL);
            vertex.v = (float(full.height) * vertex.v + float(corners[t].height)) / SHEET_SIDE + HALF_TEXEL;
        }
        // The material's collage keeps the rectangle until the model goes.
        materials[t] = GrMaterialObjectCreate(1, &placed[t], TEXT_OPS, TEXT_STAGE_FLAGS, nullptr, nullptr,
                                              TEXT_MATERIAL_FLAGS, 0);
        // Four vertices and six indices make a quad, so a texture whose vertices start at 8 has
        // its indices from 8 / 4 * 6 = 12.
        const uint32_t quads = (offsets[t + 1] - offsets[t]) / 4;
        geosetObjects[t] = GrGeosetAllocObject(quads * 4, GR_VERTEX_XYZ_UV, &vertices[offsets[t]], quads * 6,
                                               &indices[size_t(offsets[t]) / 4 * 6], 0);
        geosets[t] = geosetObjects[t]->Id();
    }

    HGrModel model = GrModelAllocObject(textures, geosets.data(), materials.data(), 0, 0);
    GrModelObjectSetLayer(model, TEXT_LAYER);
    GrModelObjectResetTransform(model, 0);
    // Gives up the references obtained above. This waits until the model is built, since until
    // then they are what keeps these objects alive.
    for (uint32_t t = 0; t < textures; ++t) {
        placed[t]->Release();
        GrMaterialRelease(materials[t]);
        geosetObjects[t]->Release();
    }
    return model;
}
