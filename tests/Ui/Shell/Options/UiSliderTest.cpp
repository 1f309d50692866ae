// The product slider's art by state, redrawn when it is enabled or disabled, and its metrics
// as the engine slider lays out its track and thumb with them.
#include "Ui/Shell/UiShellSupport.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Shell/Options/UiSlider.h"

namespace {

std::vector<UiArtDrawn> g_drawn;

void Record(const UiArtDrawn & drawn) {
    g_drawn.push_back(drawn);
}

class UiSliderTest : public CUiShellTest {
protected:
    void SetUp() override {
        CUiShellTest::SetUp();
        g_drawn.clear();
        UiArtTestSetDrawHook(Record);
    }
    void TearDown() override {
        UiArtTestSetDrawHook(nullptr);
        CUiShellTest::TearDown();
    }
    // What one UI frame drew.
    static std::vector<UiArtDrawn> Drawn() {
        g_drawn.clear();
        Frames(1);
        return g_drawn;
    }
};

struct Piece {
    char     kind;
    uint32_t file;
    float    width, height;
    bool operator==(const Piece &) const = default;
};

std::vector<Piece> Pieces(const std::vector<UiArtDrawn> & drawn) {
    std::vector<Piece> pieces;
    for (const UiArtDrawn & d : drawn)
        pieces.push_back({d.kind, d.file, d.rect.x1 - d.rect.x0, d.rect.y1 - d.rect.y0});
    std::sort(pieces.begin(), pieces.end(), [](const Piece & a, const Piece & b) { return a.file < b.file; });
    return pieces;
}

} // namespace

TEST_F(UiSliderTest, ArtByStateAndMetrics) {
    const CtlSliderRange range{0, 3};
    const FrameId slider = FrCreate(m_root, 0, 14, UiSliderProc, reinterpret_cast<uintptr_t>(&range), nullptr);
    FrSetPosition(slider, {100, 100}, {200, 40});
    CtlSliderMetrics metrics{};
    FrSendMessage(slider, CTL_SLIDER_GET_METRICS, 0, reinterpret_cast<uintptr_t>(&metrics));
    EXPECT_EQ(std::vector<float>({metrics.trackThickness, metrics.thumbHeight, metrics.thumbWidth}),
              std::vector<float>({16, 32, 32}));

    // The track across the slider at the track's thickness, the thumb at the metrics' size.
    struct Case {
        int                enabled;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {1, {{'f', 134729, 200, 16}, {'t', 134730, 32, 32}}},
        {0, {{'f', 205451, 200, 16}, {'t', 205452, 32, 32}}},
        {1, {{'f', 134729, 200, 16}, {'t', 134730, 32, 32}}},
    };
    bool first = true;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.enabled);
        if (!first)
            FrEnable(slider, c.enabled);
        first = false;
        EXPECT_EQ(Pieces(Drawn()), c.pieces);
    }
    EXPECT_TRUE(Drawn().empty());
}
