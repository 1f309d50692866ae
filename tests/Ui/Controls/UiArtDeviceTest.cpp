// The shared art as the back end receives it: art files in an archive, drawn from a frame's
// content handler, the frame rendered by the per-frame steps on the recording device, and the
// material of each drawn part read from its batch record and through the back end's table.
#include "../../Engine/Frame/FrContentSupport.h"
#include "Base/rtl/File.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Image/ImgMem.h"
#include "Os/OsThread.h"
#include "Support/TestFolder.h"
#include "Ui/Controls/UiArt.h"

#include <functional>
#include <regex>

namespace {

// Program flags with which the back end leaves a part's colour out of the target: 0x1800020
// writes no colour, 0x40 alpha alone.
constexpr uint32_t NO_COLOUR = 0x1800020, ALPHA_ONLY = 0x40;
// Stage flags: texture coordinates clamped (u, v), alpha with the model colour's, and the
// frame-buffer blends by kind 13 and kind 7.
constexpr int32_t CLAMPED = 0x180, MODEL_ALPHA = 0x10, KIND13 = 0x2, KIND7 = 0x100000;

class UiArtDevice : public CFrameDrawTest {
protected:
    UiArtDevice() {
        IFrame::DisplayTestWindowSize(1024, 768);
        IFrame::CycleTick(125);
        UseArchive(m_folder.Path(L"art.dat"));
        PutArt(UI_ART_BACKDROP, {256, 64});
        PutArt(UI_ART_PANEL, {128, 128});
    }

    // An art file of the size, written by the program's own TGA writer.
    void PutArt(uint32_t file, ImgSize size) {
        ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, size, file);
        TArray<uint8_t> bytes;
        EXPECT_TRUE(GrImageEncode(&bytes, L"x.tga", image, nullptr, IMG_ARGB_8888, size, 1));
        ImgMemFree(image);
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(file, name);
        PutArchiveFile(name, std::string(reinterpret_cast<const char *>(bytes.Data()), bytes.Count()));
    }

    struct Drawn {
        uint32_t programFlags = 0;
        std::vector<std::vector<GrStageRecord>> passes;
    };

    // A frame of the size whose content handler calls `draw` while layer 0 is redrawn, as the
    // screens' handlers do; the material of the one part the render sends.
    Drawn Draw(Vec2 size, std::function<void(FrameId, Vec2)> draw) {
        const FrameId frame = Make(0, 0, 0, {0, 0, size.x, size.y});
        CFrameDrawTest::Drawn(frame).onMessage = [draw](const FrameMsg * msg, uintptr_t data) {
            const auto * record = reinterpret_cast<const FrContentRecord *>(data);
            if (msg->message == FR_MSG_DRAW_CONTENT && (record->layers & 1))
                draw(msg->frame, {record->width, record->height});
        };
        // The part waits for its texture, which the archive reads in the background.
        std::string text = Step();
        for (int frame = 0; frame < 500 && text.find("BATCH_MATERIAL") == std::string::npos; ++frame) {
            OsSleep(20);
            text = Step();
        }
        Drawn drawn;
        const std::regex material(R"(BATCH_MATERIAL material=(\d+) flags=0x([0-9a-f]+))");
        std::vector<std::smatch> found(std::sregex_iterator(text.begin(), text.end(), material),
                                       std::sregex_iterator());
        EXPECT_EQ(found.size(), 1u) << text;
        if (found.size() == 1) {
            drawn.programFlags = uint32_t(std::stoul(found[0][2], nullptr, 16));
            drawn.passes = m_recorder.MaterialPasses(uint32_t(std::stoul(found[0][1])), 7);
        }
        FrDestroy(frame);
        Step();
        return drawn;
    }

    CTestFolder m_folder{"UiArtDevice"};
};

TEST_F(UiArtDevice, BackdropWritesItsColourBlendedByItsAlpha) {
    const Drawn drawn = Draw({500, 100}, [](FrameId frame, Vec2 size) { UiArtDrawBackdrop(frame, size, 0); });
    EXPECT_EQ(drawn.programFlags & (NO_COLOUR | ALPHA_ONLY), 0u) << std::hex << drawn.programFlags;
    ASSERT_EQ(drawn.passes.size(), 1u);
    const std::vector<GrStageRecord> & pass = drawn.passes[0];
    ASSERT_EQ(pass.size(), 2u);
    EXPECT_EQ(pass[0].texture, 0);
    EXPECT_EQ(pass[0].stageFlags & (CLAMPED | MODEL_ALPHA | KIND13), CLAMPED | MODEL_ALPHA | KIND13);
    EXPECT_EQ(pass[1].colourOp, 7);  // the pass blends by source alpha
}

// The words the screens pass with their art: every image is clamped and writes its colour; all but
// those blended into the frame buffer by kind 7 take the model's alpha.
TEST_F(UiArtDevice, ArtWordsBecomeTheTextureStage) {
    const struct {
        uint32_t blend, flags;
        int32_t  stage;  // flags the texture's stage carries
    } cases[] = {
        {7, 0, CLAMPED | MODEL_ALPHA | KIND13},
        {7, 18, CLAMPED | MODEL_ALPHA | KIND13},
        {4, 0, CLAMPED | MODEL_ALPHA | KIND13},
        {14, KIND7, CLAMPED | KIND7},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.blend << " flags 0x" << std::hex << c.flags);
        const Drawn drawn = Draw({64, 64}, [&c](FrameId frame, Vec2 size) {
            const float texture[2] = {32, 32};
            UiArtDrawTexture(frame, {0, 0, size.x, size.y}, UI_ART_PANEL, texture, c.blend, c.flags, 0, nullptr);
        });
        EXPECT_EQ(drawn.programFlags & (NO_COLOUR | ALPHA_ONLY), 0u) << std::hex << drawn.programFlags;
        bool textured = false;
        for (const auto & pass : drawn.passes) {
            for (const GrStageRecord & record : pass) {
                if (record.texture == -1)
                    continue;
                textured = true;
                EXPECT_EQ(record.stageFlags & (CLAMPED | MODEL_ALPHA | KIND13 | KIND7), c.stage);
            }
        }
        EXPECT_TRUE(textured);
    }
}

} // namespace
