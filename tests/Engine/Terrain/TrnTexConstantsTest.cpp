// The terrain programs' constants on the recorder's device: the shine values as the texture set
// stores them, and the per-frame light, each in the register its name gives.
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Terrain/Terrain.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <array>

namespace {

class TrnTexConstants : public GrTextureFixture {
protected:
    std::array<float, 4> Register(const char * name) const {
        uint32_t count = 0;
        const float * vectors = nullptr;
        m_recorder.Table().deviceGetShaderConstants(GrTestDeviceId(m_device), &count, &vectors);
        const uint32_t reg = GrMatConstGetRegister(name);
        EXPECT_LT(reg, count) << name;
        if (reg >= count)
            return {};
        return {vectors[4 * reg], vectors[4 * reg + 1], vectors[4 * reg + 2], vectors[4 * reg + 3]};
    }
};

using V = std::array<float, 4>;

} // namespace

// A shine scale of 0 gives 0, not its reciprocal; height h puts the band's middle at altitude h.
TEST_F(TrnTexConstants, Shine) {
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
    TrnTexSet set;
    ASSERT_TRUE(set.interactive);
    TrnTexSetShine(&set, nullptr, 0.75f, 0.0f, 0.5f, 400.0f);
    EXPECT_EQ(Register("trnShinyScale"), (V{0, 0, 0, 0}));
    EXPECT_EQ(Register("trnShinyStrength"), (V{0.75f, 0.75f, 0.75f, 0.75f}));
    EXPECT_EQ(Register("trnShinyHeight"), (V{-1.0f / 800, 0, 0, 0}));
    EXPECT_EQ(Register("trnNScale"), (V{0.5f, 0, 0, 0}));
    EXPECT_EQ(Register("trnConst0"), (V{1, 0, 0, 0}));
    EXPECT_EQ(Register("trnShinyStep"), (V{-0.472f, 17.857141f, -2, 3}));
    TrnTexSetShine(&set, nullptr, 0.25f, 256.0f, 1.0f, 400.0f);
    EXPECT_EQ(Register("trnShinyScale"), (V{1.0f / 256, 1.0f / 256, 1.0f / 256, 1.0f / 256}));
    EXPECT_EQ(Register("trnShinyStrength"), (V{0.25f, 0.25f, 0.25f, 0.25f}));
}

// Ambient colour x intensity; the diffuse part by the light's height, capped at 1 per channel.
TEST_F(TrnTexConstants, Light) {
    const uint8_t ambient[3] = {255, 128, 0}, diffuse[3] = {255, 255, 51};
    TrnTexSetLightConstants(ambient, 0.5f, diffuse, 0.8f, {0.8f, 0, 0.75f});
    const float m = 0.8f * 0.75f;
    const V a{255 * 0.5f / 255, 128 * 0.5f / 255, 0, 1};
    EXPECT_EQ(Register("lightAmbient"), a);
    EXPECT_EQ(Register("lightDiffusePlusAmbient"), (V{1.0f, m * 255 / 255 + a[1], m * 51 / 255 + a[2], 1}));
}
