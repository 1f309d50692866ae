// Agent shadows on the graphics recorder with a scripted capability word: who holds the pool's
// textures after ranking and the switches, the player's shadow, models too big for a texture,
// quality levels, strength by distance and colour, the death fade, blobs without render targets,
// and random frames that leave no render target behind.
#include "AvShadowFixture.h"

#include <cstdio>
#include <functional>
#include <random>

class AvShadowTest : public CAvShadowFixture {};

TEST_F(AvShadowTest, TheEdgeCasesOfRankingLevelsStrengthAndFades) {
    struct Case {
        const char *          name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"level 2: the nearer of two characters takes the texture after ranking and switch",
         [&] {
             AvShadowSetLevel(2);
             Caster & far = Cast(Body(), {600.0f, 0.0f, 0.0f});
             Caster & near = Cast(Body(), {0.0f, 200.0f, 0.0f});
             // Every texture is promised until the first ranking: both start as blobs.
             EXPECT_FALSE(Textured(far) || Textured(near));
             Frame(0.1f);
             EXPECT_EQ(AvShadowDevGet(near.shadow).pendingClass, 0);
             EXPECT_EQ(AvShadowDevGetPool().pending, 1u);
             Frame(0.2f);  // the fade-out ends
             Frame(0.01f);  // the switch applies and the fade-in starts
             EXPECT_TRUE(Textured(near));
             EXPECT_FALSE(Textured(far));
             EXPECT_EQ(AvShadowDevGet(near.shadow).fadeRate, -4.0f);
             // Its update renders the silhouette and advances the model for the view, inside the
             // frame's drawing as the views update (a clear opens the scene).
             m_recorder.Clear();
             GrDeviceClear(nullptr, GR_CLEAR_COLOR, 0);
             EXPECT_TRUE(AvShadowUpdate(near.shadow, near.model, near.position, 0, 0.1f, 1.0f, 0.0f));
             EXPECT_FALSE(AvShadowUpdate(far.shadow, far.model, far.position, 0, 0.1f, 1.0f, 0.0f));
             GrDeviceFlush(nullptr);
             EXPECT_NE(m_recorder.Text().find("SET_RENDER_TARGET"), std::string::npos);
             const MapDevOverlayState overlay = MapDevGetOverlay(AvShadowDevGet(near.shadow).overlay);
             // Along the sun (45 degrees here) the rectangle reaches the body's height further.
             EXPECT_GT(overlay.rect[2], overlay.rect[3]);
             EXPECT_EQ(overlay.rect[0], -overlay.rect[3]);
         }},
        {"the player's shadow ranks first and takes a texture at creation, without fades",
         [&] {
             AvShadowSetLevel(2);
             Caster & near = Cast(Body(), {10.0f, 0.0f, 0.0f});
             Settle();
             ASSERT_TRUE(Textured(near));
             Caster & player = Cast(Body(), {3000.0f, 0.0f, 0.0f}, true);
             EXPECT_TRUE(Textured(player));
             EXPECT_FALSE(Textured(near));
             for (const Caster * c : {&near, &player}) {
                 EXPECT_EQ(AvShadowDevGet(c->shadow).fadeRate, 0.0f);
                 EXPECT_EQ(AvShadowDevGet(c->shadow).fade, 1.0f);
             }
             // The next ranking keeps it first, however far it stands.
             Frame(0.1f);
             EXPECT_EQ(AvShadowDevGetPool().pending, 0u);
             EXPECT_TRUE(Textured(player));
         }},
        {"big models always show a blob, even at level 4",
         [&] {
             AvShadowSetLevel(4);
             struct Size {
                 HModel model;
                 bool   big;
                 float  half;  // the blob's: 0.75 of the scaled radius, at most 150
             } const sizes[] = {
                 {Body(7.5f), true, 112.5f},  // radius 150
                 {Body(10.0f), true, 150.0f},
                 {Globe(2.0f), true, 75.0f},  // height 200
                 {Globe(1.99f), false, 0.0f},  // neither
             };
             for (const Size & size : sizes) {
                 Caster & c = Cast(size.model, {100.0f, 0.0f, 0.0f});
                 Settle();
                 EXPECT_EQ(Textured(c), !size.big) << size.half;
                 if (size.big) {
                     EXPECT_NEAR(MapDevGetOverlay(AvShadowDevGet(c.shadow).overlay).halfSize, size.half, 0.01f);
                 }
             }
             EXPECT_EQ(AvShadowDevGetPool().ranked, 1u);
         }},
        {"the same level twice changes nothing; 3 to 1 frees every texture at once; 3 again only by ranking",
         [&] {
             for (float x : {100.0f, 200.0f, 300.0f})
                 Cast(Body(), {x, 0.0f, 0.0f});
             Settle();
             const HandleRec * held = AvShadowDevGet(m_casters[0].shadow).texture;
             ASSERT_NE(held, nullptr);
             AvShadowSetLevel(3);
             EXPECT_EQ(AvShadowDevGet(m_casters[0].shadow).texture, held);
             EXPECT_EQ(AvShadowDevGetPool().textures, 9u);
             AvShadowSetLevel(1);
             const AvShadowDevPool none = AvShadowDevGetPool();
             EXPECT_EQ(none.textures, 0u);
             EXPECT_FALSE(none.target);
             for (const Caster & c : m_casters) {
                 EXPECT_FALSE(Textured(c));
                 EXPECT_EQ(AvShadowDevGet(c.shadow).fadeRate, 0.0f);
             }
             AvShadowSetLevel(3);
             const AvShadowDevPool again = AvShadowDevGetPool();
             EXPECT_EQ(again.textures, 9u);
             EXPECT_TRUE(again.target);
             EXPECT_EQ(again.free[0], 9u);
             EXPECT_EQ(again.reserved[0], 9u);
             EXPECT_FALSE(Textured(m_casters[0]));
             Settle();
             for (const Caster & c : m_casters)
                 EXPECT_TRUE(Textured(c));
         }},
        {"strength: half at 1250 with the preference at 3, nothing from 1500; 2500 at 4",
         [&] {
             AvShadowSetLevel(0);
             Caster & c = Cast(Body(), {0.0f, 0.0f, 0.0f});
             // Black shadow colour: each channel is the strength times 255.
             struct Strength {
                 int32_t  preference;
                 float    distance;
                 uint32_t color;
             } const strengths[] = {
                 {3, 1000.0f, 0xFFFFFFFF}, {3, 1250.0f, 0xFF808080}, {3, 1500.0f, 0xFF000000},
                 {3, 2000.0f, 0xFF000000}, {4, 1750.0f, 0xFF808080}, {4, 2500.0f, 0xFF000000},
             };
             for (const Strength & s : strengths) {
                 AvShadowSetLevel(s.preference);
                 const Vec3 moved = {s.distance, 1.0f, 0.0f};
                 EXPECT_FALSE(AvShadowUpdate(c.shadow, c.model, moved, 0, 0.1f, 1.0f, s.distance));
                 EXPECT_EQ(Color(c), s.color) << s.distance;
                 // Not drawn: the overlay stays where it was.
                 EXPECT_EQ(MapDevGetOverlay(AvShadowDevGet(c.shadow).overlay).position.x == s.distance,
                           (s.color & 0xFF) != 0);
             }
             // The darkness: light (255, 255, 255) at intensity 0.5 makes k 0.5; shadow colour
             // blue 100, green 50, red 200.
             MapDevSetLighting({{100, 50, 200, 0x80}, 0.0f, {0xFF, 0xFF, 0xFF, 0xFF}, 0.5f, 0.7853982f});
             AvShadowUpdate(c.shadow, c.model, c.position, 0, 0.1f, 1.0f, 0.0f);
             EXPECT_EQ(Color(c), 0xFF9BE6CDu);  // red 255 - 100, green 230, blue 205
         }},
        {"the death fade stops applying when it ends",
         [&] {
             AvShadowSetLevel(0);
             Caster & c = Cast(Body(), {0.0f, 0.0f, 0.0f});
             AvShadowFadeOut(c.shadow, 5.0f);
             struct Step {
                 float    elapsed;
                 uint32_t color;
             } const steps[] = {{2.5f, 0xFF808080}, {2.5f, 0xFF000000}, {0.1f, 0xFFFFFFFF}};
             for (const Step & step : steps) {
                 AvShadowUpdate(c.shadow, c.model, c.position, 0, step.elapsed, 1.0f, 0.0f);
                 EXPECT_EQ(Color(c), step.color);
             }
             AvShadowFadeOut(c.shadow, 5.0f);
             AvShadowUpdate(c.shadow, c.model, c.position, 0, 1.0f, 1.0f, 0.0f);
             AvShadowFadeOut(c.shadow, 0.0f);  // resurrected: full strength at once
             AvShadowUpdate(c.shadow, c.model, c.position, 0, 0.1f, 1.0f, 0.0f);
             EXPECT_EQ(Color(c), 0xFFFFFFFFu);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        for (Caster & caster : m_casters)
            HandleClose(caster.shadow);
        m_casters.clear();
        AvShadowSetLevel(3);
        MapDevSetLighting(DEFAULT_LIGHT);
    }
}

// A device without render targets: every level draws blobs and no texture is made.
class AvShadowNoTargets : public AvShadowTest {
protected:
    AvShadowNoTargets() { m_caps = 0; }
};

TEST_F(AvShadowNoTargets, EveryLevelDrawsBlobs) {
    for (int32_t level : {4, 2, 3}) {
        AvShadowSetLevel(level);
        Caster & c = Cast(Body(), {50.0f * float(level), 0.0f, 0.0f});
        Cast(Body(), {0.0f, 0.0f, 0.0f}, true);
        Settle();
        EXPECT_EQ(AvShadowDevGetPool().textures, 0u) << level;
        for (const Caster & each : m_casters) {
            EXPECT_FALSE(Textured(each));
            EXPECT_EQ(MapDevGetOverlay(AvShadowDevGet(each.shadow).overlay).textureCount, 1u);
        }
        EXPECT_FALSE(AvShadowUpdate(c.shadow, c.model, c.position, 0, 0.1f, 1.0f, 0.0f));
    }
}

// Random creations, closes, fades, level changes and device resets that lose targets between frames
// of the cycle: no assertion, and
// no render target left on the device once the module has shut down.
TEST_F(AvShadowTest, RandomFramesLeaveNoRenderTarget) {
    const uint32_t seed = 191114;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    AvShadowShutdown();
    GrDevicePresent(m_device);
    const size_t before = m_recorder.TextureCount(GR_TEXTURE_RENDER_TARGET);
    AvShadowInitialize();
    HModel bodies[] = {Body(), Body(0.5f), Globe(1.0f), Body(8.0f)};
    std::vector<uint32_t> failed;
    auto anyIn = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    for (int frame = 0; frame < 500; ++frame) {
        for (int change = random() % 4; change > 0; --change) {
            switch (random() % 8) {
            case 0:
            case 1:
                if (m_casters.size() < 40)
                    Cast(bodies[random() % 4], {anyIn(-2000, 2000), anyIn(-2000, 2000), 0.0f}, random() % 20 == 0);
                break;
            case 2:
                if (!m_casters.empty()) {
                    const size_t at = random() % m_casters.size();
                    HandleClose(m_casters[at].shadow);
                    m_casters.erase(m_casters.begin() + long(at));
                }
                break;
            case 3:
                if (!m_casters.empty())
                    AvShadowFadeOut(m_casters[random() % m_casters.size()].shadow, anyIn(0.0f, 3.0f));
                break;
            case 4: AvShadowSetLevel(int32_t(random() % 7) - 1); break;
            case 5: AvShadowSetMode(random() % 5); break;
            case 6:
                for (Caster & c : m_casters)
                    c.position.x += anyIn(-50, 50);
                break;
            case 7:
                // A device reset, now and then losing a shadow's target (its id fails again when
                // a later target is made under it).
                if (!m_casters.empty() && random() % 2) {
                    if (HandleRec * held = AvShadowDevGet(m_casters[random() % m_casters.size()].shadow).texture) {
                        m_recorder.FailTarget(GrTestTextureId(held), DDI_NO_MEMORY);
                        failed.push_back(GrTestTextureId(held));
                    }
                }
                m_recorder.Table().deviceNotifyReset(GrTestDeviceId(m_device));
                break;
            }
        }
        Frame(anyIn(0.0f, 0.1f), anyIn(0.0f, 1600.0f));
        if (frame % 50 == 0)
            GrDevicePresent(m_device);
    }
    for (Caster & c : m_casters)
        HandleClose(c.shadow);
    m_casters.clear();
    AvShadowShutdown();
    GrDevicePresent(m_device);
    EXPECT_EQ(m_recorder.TextureCount(GR_TEXTURE_RENDER_TARGET), before);
    for (uint32_t id : failed)
        m_recorder.FailTarget(id, DDI_OK);
    AvShadowInitialize();
}
