// Render targets the device cannot make, scripted on the recorder as a back end answers for a
// target without a surface: when the module starts and after a device reset. The pool shrinks,
// the shadows concerned become blobs, and the failure is logged once.
#include "AvShadowFixture.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <string>

namespace {

// Level-2 lines about shadow render targets logged while the object lives.
class CTargetLines {
public:
    CTargetLines() : m_capture(LogCaptureOpen(false)) {}
    ~CTargetLines() { LogCaptureClose(m_capture); }
    size_t Count() {
        uint32_t level = 0;
        while (const wchar_t * text = LogCaptureNext(m_capture, &level))
            m_count += level == 2 && std::wstring(text).find(L"shadow render target") != std::wstring::npos;
        return m_count;
    }

private:
    LogCapture * m_capture;
    size_t       m_count = 0;
};

} // namespace

class AvShadowTargets : public CAvShadowFixture {
protected:
    // The next pool build's first target of this width has no surface.
    void FailNextPoolTexture(uint32_t width) {
        m_armed = true;
        m_recorder.OnRecord(DDI_CMD_TOUCH_TEXTURES, [this, width](uint32_t, const DdiCommand & command) {
            const auto & touch = reinterpret_cast<const DdiCmdTouchTextures &>(command);
            for (uint32_t id = 0; m_armed && id < touch.words * 32; ++id) {
                const CGrRecorder::DeviceTexture * made = m_recorder.Texture(id);
                if (touch.Bits()[id / 32] >> (id % 32) & 1 && made && made->flags & GR_TEXTURE_RENDER_TARGET &&
                    made->width == width) {
                    Fail(id);
                    m_armed = false;
                }
            }
        });
    }
    void Fail(uint32_t id) {
        m_recorder.FailTarget(id, DDI_NO_MEMORY);
        m_failed.push_back(id);
    }
    void Reset() { m_recorder.Table().deviceNotifyReset(GrTestDeviceId(m_device)); }
    void Restart() {
        AvShadowShutdown();
        AvShadowInitialize();
    }
    // Every shadow but the player's, ten of them 100 apart from the origin.
    void CastRow() {
        for (int i = 1; i <= 10; ++i)
            Cast(Body(), {100.0f * float(i), 0.0f, 0.0f});
    }
    static uint32_t TextureId(const Caster & c) { return GrTestTextureId(AvShadowDevGet(c.shadow).texture); }
    bool HoldsFailed(const Caster & c) const {
        return Textured(c) && std::find(m_failed.begin(), m_failed.end(), TextureId(c)) != m_failed.end();
    }
    // The overlay shows the blob texture (through a handle of its own).
    static bool ShowsBlob(const Caster & c) {
        HandleRec * shown = MapDevGetOverlay(AvShadowDevGet(c.shadow).overlay).firstTexture;
        return !Textured(c) && shown && GrTestTextureId(shown) ==
                                            GrTestTextureId(AvShadowDevGetPool().blob);
    }

    bool                  m_armed = false;
    std::vector<uint32_t> m_failed;
};

TEST_F(AvShadowTargets, FailedTargetsShrinkThePoolAndDrawBlobs) {
    struct Case {
        const char *          name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the 256 x 256 target fails at start: every shadow a blob",
         [&] {
             m_recorder.Answer(DDI_CMD_SET_RENDER_TARGET, DDI_NO_MEMORY);
             Restart();
             m_recorder.Answer(DDI_CMD_SET_RENDER_TARGET, DDI_OK);
             const AvShadowDevPool pool = AvShadowDevGetPool();
             EXPECT_FALSE(pool.target);
             EXPECT_EQ(pool.textures, 0u);
             CastRow();
             Cast(Body(), {0.0f, 0.0f, 0.0f}, true);
             Settle();
             for (const Caster & c : m_casters)
                 EXPECT_FALSE(Textured(c));
         }},
        {"one pool texture fails at level 3: a pool of 8, the nearest 8 projected, the rest blobs",
         [&] {
             FailNextPoolTexture(128);
             Restart();
             m_recorder.OnRecord(DDI_CMD_TOUCH_TEXTURES, nullptr);
             ASSERT_EQ(m_failed.size(), 1u);
             const AvShadowDevPool pool = AvShadowDevGetPool();
             EXPECT_TRUE(pool.target);
             EXPECT_EQ(pool.textures, 8u);
             EXPECT_EQ(pool.free[0], 8u);
             EXPECT_EQ(pool.reserved[0], 8u);
             CastRow();
             Settle();
             for (size_t i = 0; i < m_casters.size(); ++i) {
                 EXPECT_EQ(Textured(m_casters[i]), i < 8) << i;
                 EXPECT_FALSE(HoldsFailed(m_casters[i])) << i;
             }
             // Their silhouettes never select the failed target.
             m_recorder.Clear();
             Frame(0.1f);
             GrDeviceFlush(nullptr);
             EXPECT_EQ(m_recorder.Text().find(" -> 8"), std::string::npos) << m_recorder.Text();
         }},
        {"after a reset the target a shadow holds fails: it turns blob, then ranking gives it another",
         [&] {
             CastRow();
             Settle();
             ASSERT_TRUE(Textured(m_casters[0]));
             Fail(TextureId(m_casters[0]));
             Frame(0.1f);
             EXPECT_TRUE(Textured(m_casters[0])) << "no reset: nothing is checked";
             Reset();
             Frame(0.1f);
             EXPECT_TRUE(ShowsBlob(m_casters[0]));
             EXPECT_EQ(AvShadowDevGetPool().textures, 8u);
             for (size_t i = 1; i < 8; ++i)
                 EXPECT_TRUE(Textured(m_casters[i])) << i;
             Settle();
             // The nearest again holds one of the 8; the ninth nearest has none now.
             EXPECT_TRUE(Textured(m_casters[0]));
             EXPECT_FALSE(HoldsFailed(m_casters[0]));
             EXPECT_FALSE(Textured(m_casters[8]));
             // A second one lost: a pool of 7, and no second line.
             Fail(TextureId(m_casters[1]));
             Reset();
             Settle();
             EXPECT_EQ(AvShadowDevGetPool().textures, 7u);
             EXPECT_FALSE(Textured(m_casters[7]));
         }},
        {"after a reset the single texture of level 2 fails: the pool is empty, every shadow a blob",
         [&] {
             AvShadowSetLevel(2);
             Caster & near = Cast(Body(), {50.0f, 0.0f, 0.0f});
             Caster & far = Cast(Body(), {500.0f, 0.0f, 0.0f});
             Settle();
             ASSERT_TRUE(Textured(near));
             Fail(TextureId(near));
             Reset();
             Settle();
             EXPECT_TRUE(ShowsBlob(near));
             EXPECT_TRUE(ShowsBlob(far));
             EXPECT_EQ(AvShadowDevGetPool().textures, 0u);
             // A player created now finds no texture either.
             EXPECT_FALSE(Textured(Cast(Body(), {0.0f, 0.0f, 0.0f}, true)));
         }},
        {"a reset in the middle of a switch loses the texture it hands over: no assertion, both blobs",
         [&] {
             AvShadowSetLevel(2);
             Caster & a = Cast(Body(), {50.0f, 0.0f, 0.0f});
             Caster & b = Cast(Body(), {500.0f, 0.0f, 0.0f});
             Settle();
             ASSERT_TRUE(Textured(a));
             const uint32_t held = TextureId(a);
             std::swap(a.position, b.position);
             Frame(0.01f);  // the updates take the new positions
             Frame(0.01f);  // the ranking: a gives it up, b is promised it
             ASSERT_EQ(AvShadowDevGetPool().pending, 2u);
             Fail(held);
             Reset();
             Settle();
             EXPECT_TRUE(ShowsBlob(a));
             EXPECT_TRUE(ShowsBlob(b));
             EXPECT_EQ(AvShadowDevGetPool().textures, 0u);
         }},
        {"after a reset the 256 x 256 target fails: every shadow a blob until the level changes",
         [&] {
             CastRow();
             Settle();
             m_recorder.Answer(DDI_CMD_SET_RENDER_TARGET, DDI_NO_MEMORY);
             Reset();
             Frame(0.1f);
             m_recorder.Answer(DDI_CMD_SET_RENDER_TARGET, DDI_OK);
             EXPECT_FALSE(AvShadowDevGetPool().target);
             EXPECT_EQ(AvShadowDevGetPool().textures, 0u);
             for (const Caster & c : m_casters)
                 EXPECT_TRUE(ShowsBlob(c));
             Reset();
             Settle();
             EXPECT_FALSE(Textured(m_casters[0])) << "no target, nothing to check again";
             AvShadowSetLevel(4);
             Settle();
             EXPECT_TRUE(Textured(m_casters[0]));
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        CTargetLines lines;
        c.run();
        // A second reset with the same failures adds no line.
        Reset();
        Frame(0.1f);
        EXPECT_EQ(lines.Count(), 1u);
        for (Caster & caster : m_casters)
            HandleClose(caster.shadow);
        m_casters.clear();
        for (uint32_t id : m_failed)
            m_recorder.FailTarget(id, DDI_OK);
        m_failed.clear();
        AvShadowSetLevel(3);
        Restart();
    }
}
