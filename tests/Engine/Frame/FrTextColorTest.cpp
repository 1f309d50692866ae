// The colour of drawn text, read back from the glyph pages the recording device fetched: a colour
// with alpha 0 gives way to the style's, any other is drawn as given.
#include "FrContentSupport.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Image/FntBand.h"
#include "Engine/Image/ImgFmt.h"

#include <algorithm>
#include <set>

namespace {

constexpr uint32_t STYLE = 3;
constexpr uint32_t STYLE_COLOR = 0xFF30A060u;

class FrameTextColor : public CFrameDrawTest {
protected:
    FrameTextColor() {
        Reset();
        HGrFont font = GrFontCreateDefault();
        const GrFontMetrics metrics = GrFontGetMetrics(font);
        HandleClose(font);
        const uint32_t description[2] = {metrics.maxGlyphWidth, metrics.lineHeight};
        FrSetFontEntry(0, 0, 0, 0, description, 0, nullptr, nullptr);
        FrDefineTextStyle(STYLE, 0, 0, STYLE_COLOR, nullptr);
    }
    ~FrameTextColor() override { Reset(); }
    static void Reset() {
        IFrame::FontReset();
        IFrame::TextStyleReset();
    }

    // The 4-bit colours (0xRGB) of the texels with some alpha that the geoset's quads cover on
    // the page; glyph pages are shared, so only the model's own texels count.
    void Collect(uint32_t geosetId, uint32_t pageId, std::set<uint32_t> * found) {
        const CGrRecorder::DeviceTexture * page = m_recorder.Texture(pageId);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->format, uint32_t(IMG_ARGB_4444));
        uint32_t count = 0;
        const void * data = nullptr;
        GrFvfCode format = 0;
        DdiGeosetGetData(geosetId, &count, &data, &format);
        ASSERT_EQ(format, GrFvfCode(GR_VERTEX_XYZ_UV));
        const auto * vertices = static_cast<const FntQuadVertex *>(data);
        float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
        for (uint32_t k = 0; k < count; ++k) {
            u0 = std::min(u0, vertices[k].u);
            u1 = std::max(u1, vertices[k].u);
            v0 = std::min(v0, vertices[k].v);
            v1 = std::max(v1, vertices[k].v);
        }
        const std::vector<uint8_t> & texels = page->levels[0];
        for (auto y = uint32_t(v0 * float(page->height)); y < uint32_t(v1 * float(page->height)); ++y) {
            for (auto x = uint32_t(u0 * float(page->width)); x < uint32_t(u1 * float(page->width)); ++x) {
                const size_t k = (size_t(y) * page->width + x) * 2;
                const uint32_t texel = texels[k] | uint32_t(texels[k + 1]) << 8;
                if (texel >> 12)
                    found->insert(texel & 0xFFF);
            }
        }
    }

    // Draws the text in each colour into a frame's layer 1, renders it, and gives the colours of
    // the texels its models draw.
    std::set<uint32_t> DrawnColors(std::vector<uint32_t> colors) {
        const FrameId frame = Make(0, 0, 0, {0, 0, 400, 200});
        Drawn(frame).onContent = [&](FrameId f) {
            for (size_t i = 0; i < colors.size(); ++i) {
                FrDrawText(f, L"Quiet amber", 11, {0, 40 * float(i), 400, 40 * float(i) + 30}, 0, int32_t(STYLE), 0,
                           colors[i], nullptr, 1);
            }
        };
        Step();
        std::set<uint32_t> found;
        const std::vector<std::vector<HandleRec *>> & layers = FrMsgGetFrame(frame)->content.layers;
        EXPECT_GT(layers.size(), 1u);
        if (layers.size() < 2)
            return found;
        EXPECT_EQ(layers[1].size(), colors.size());
        for (HandleRec * model : layers[1]) {
            EXPECT_TRUE(DrewModel(model));
            for (uint32_t part = 0; part < GrModelTestPartCount(model); ++part) {
                const uint32_t * ids = nullptr;
                const uint32_t count = DdiMaterialGetTextures(GrModelTestPart(model, part).collageId, &ids);
                EXPECT_EQ(count, 1u);
                if (count)
                    Collect(GrModelTestPart(model, part).geosetId, ids[0], &found);
            }
        }
        return found;
    }
};

// The colours rounded to 4 bits: 30 A0 60 to 3 9 6, C0 30 90 to B 3 8.
TEST_F(FrameTextColor, AColourWithAlphaZeroIsTheStyles) {
    EXPECT_EQ(DrawnColors({0, 0x00C0C0C0u}), std::set<uint32_t>{0x396});
}

TEST_F(FrameTextColor, AColourWithAlphaIsDrawnAsGiven) {
    EXPECT_EQ(DrawnColors({0x80C03090u}), std::set<uint32_t>{0xB38});
}

} // namespace
