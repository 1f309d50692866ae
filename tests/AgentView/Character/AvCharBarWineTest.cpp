// The overhead health bar on the system's Direct3D 9 (Wine's, under the virtual display), with the
// generator's bar and marker textures: read back, its drawn width against the projection of its 27
// units (wide while targeted), its filled share against the fraction, and the marker over it.
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvCharBar.h"
#include "AgentView/AvUtil.h"
#include "AgentView/AvTestSupport.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/Support/GrWineDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SIZE = 256;
constexpr float    FOV = 0.8f, DISTANCE = 100.0f;
constexpr uint32_t BACKGROUND = 0xFF402060, COLOUR = 0xFF00FF00;
const Vec3         HEAD = {0.0f, 0.0f, -50.0f};
constexpr float    RAISE = 16.0f, LENGTH = 27.0f, WIDE = 2.25f, MARKER_ABOVE = 13.0f;
constexpr double   FILL_TOLERANCE = 2.0, WIDTH_SHARE = 0.03;
// The generator's frame outline covers 2 of the 252 texels the bar reads at each end.
constexpr double   OUTLINE = 2.0 / 252.0;

uint32_t Channel(uint32_t argb, uint32_t shift) {
    return argb >> shift & 0xFF;
}

// Off the clear colour by more than filtering could make.
bool Drawn(uint32_t argb) {
    for (uint32_t shift : {0u, 8u, 16u})
        if (std::abs(int32_t(Channel(argb, shift)) - int32_t(Channel(BACKGROUND, shift))) > 24)
            return true;
    return false;
}

// The filled part: the bar's colour at full strength (the empty part is dark).
bool Filled(uint32_t argb) {
    return Channel(argb, 8) > 160 && Channel(argb, 16) < 100 && Channel(argb, 0) < 100;
}

class AvCharBarWine : public ::testing::Test {
protected:
    void SetUp() override {
        TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
        TimeUseThreadClocks();
        for (uint32_t file : {AV_CHAR_BAR_TEXTURE, AV_CHAR_MARKER_TEXTURE}) {
            const std::string art =
                TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/models/" + std::to_string(file) + ".tga");
            ASSERT_FALSE(art.empty()) << file;
            ASSERT_TRUE(AvTestPutFile(file, art));
        }
        m_device = GrTestWineDevice(SIZE);
        ASSERT_TRUE(m_device);
        AvCharBarInitialize();
        m_started = true;
        // The materials share the textures by name: complete them before the first frame.
        for (uint32_t file : {AV_CHAR_BAR_TEXTURE, AV_CHAR_MARKER_TEXTURE}) {
            wchar_t name[FILE_NAME_CHARS];
            FileIdToName(file, name);
            m_textures.push_back(GrTextureLoad(name, 0));
            GrTextureComplete(GrTextureRefFromHandle(m_textures.back()));
        }
        // The camera looks along +y at the bar, level with it.
        AvSetCamera(Eye(), Centre());
    }
    void TearDown() override {
        for (HGrTexture texture : m_textures)
            HandleClose(texture);
        if (m_started)
            AvCharBarShutdown();
        if (m_device) {
            GrDevicePresent(m_device);
            HandleClose(m_device);
        }
        TimeUseRealClock();
    }

    static Vec3 Centre() { return {HEAD.x, HEAD.y, HEAD.z - RAISE}; }
    static Vec3 Eye() { return {HEAD.x, HEAD.y - DISTANCE, HEAD.z - RAISE}; }

    // One frame of the bar at `fraction`, read back.
    std::vector<uint32_t> Frame(CCharHealthBar * bar, float fraction, uint32_t viewFlags, const char * shot) {
        bar->SetColour(COLOUR);
        bar->SetFraction(fraction);
        ModelRenderList list;
        bar->Draw(HEAD, viewFlags, &list);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, FOV, 1000.0f, 1.0f);
        GrTransformLookAt(GR_TRANSFORM_VIEW, Eye(), Centre(), {0.0f, 0.0f, -1.0f});
        GrModelsBindView(uint32_t(list.size()), list.data());
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, BACKGROUND);
        GrDeviceRenderModels(m_device, uint32_t(list.size()), list.data(), 0);
        GrDeviceEndScene(m_device);
        std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
        GrDeviceReadBackBuffer(m_device, IMG_ARGB_8888, {SIZE, SIZE}, pixels.data());
        GrDevicePresent(m_device);
        for (HGrModel model : list)
            HandleClose(model);
        Keep(pixels, shot);
        return pixels;
    }
    // With OV_CTL_SHOTS naming a folder, the frame as a PPM picture there.
    static void Keep(const std::vector<uint32_t> & pixels, const char * shot) {
        const char * folder = std::getenv("OV_CTL_SHOTS");
        if (!folder)
            return;
        std::ofstream out(std::string(folder) + "\\bar-" + shot + ".ppm", std::ios::binary);
        out << "P6\n" << SIZE << ' ' << SIZE << "\n255\n";
        for (uint32_t argb : pixels)
            out << char(Channel(argb, 16)) << char(Channel(argb, 8)) << char(Channel(argb, 0));
    }

    CAvTestContext          m_context;
    CAvTestArchive          m_archive{"AvCharBarWine"};
    HGrDevice               m_device = nullptr;
    bool                    m_started = false;  // the bar's module
    std::vector<HGrTexture> m_textures;
};

} // namespace

// The bar's middle row at the screen's middle: its drawn span is its projected length, and its
// filled part covers the fraction of it but for the frame's outline; the marker shows above the
// bar of a targeted character only.
TEST_F(AvCharBarWine, DrawnWidthAndFilledShare) {
    CCharHealthBar bar;
    struct Case {
        float       fraction;
        uint32_t    flags;
        const char * shot;
    };
    for (const Case & c : {Case{0.5f, 0, "half"}, Case{0.25f, 0, "quarter"}, Case{1.0f, AV_VIEW_TARGETED, "full"},
                           Case{0.5f, AV_VIEW_TARGETED, "targeted"}}) {
        SCOPED_TRACE(c.shot);
        const std::vector<uint32_t> pixels = Frame(&bar, c.fraction, c.flags, c.shot);
        const uint32_t * row = &pixels[size_t(SIZE / 2) * SIZE];
        int32_t first = -1, last = -1, filled = 0;
        for (uint32_t x = 0; x < SIZE; ++x) {
            if (!Drawn(row[x]))
                continue;
            first = first < 0 ? int32_t(x) : first;
            last = int32_t(x);
            filled += Filled(row[x]);
        }
        ASSERT_GE(first, 0) << "nothing drawn";
        const double span = last - first + 1;
        const double scale = c.flags ? WIDE : 1.0;
        const double pixelsPerUnit = SIZE / 2 / (DISTANCE * std::tan(FOV / 2));
        const double projected = LENGTH * scale * pixelsPerUnit;
        const double fill = (c.fraction - OUTLINE - (c.fraction > 1.0 - OUTLINE ? OUTLINE : 0.0)) * projected;
        std::printf("%s: drawn from %d to %d (%.0f px, %.1f projected), %d filled (%.1f wanted)\n", c.shot, first,
                    last, span, projected, filled, fill);
        EXPECT_NEAR(span, projected, WIDTH_SHARE * projected);
        EXPECT_NEAR(filled, fill, FILL_TOLERANCE);
        // The marker's middle (its bob starts at 0).
        const uint32_t markerRow = uint32_t(std::lround(SIZE / 2 - MARKER_ABOVE * pixelsPerUnit));
        EXPECT_EQ(Drawn(pixels[size_t(markerRow) * SIZE + SIZE / 2]), c.flags != 0);
    }
}
