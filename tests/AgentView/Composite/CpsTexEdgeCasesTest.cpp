// The composite texture edge cases in one table, each seen through the recording device: the file
// a piece texture came from (by its colour) and its size, the substitute a file not yet arrived
// gets and the full texture once it has, the emblem's place on a half-resolution tabard, and the
// monster skin cache with its hue shift.
#include "CpsTexDevice.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t PIECE = 500, LATE = 600, SKIN = 0x6c40, FIRST_AGENT = 90;
constexpr uint32_t RED = 0xFFC00000, GREEN = 0xFF00C000, BLUE = 0xFF0000C0, GREY = 0xFF808080;

// The adjust hook is a plain function and cannot capture test state, so it leaves its call count
// and last colour here.
uint32_t g_adjusted = 0;
float    g_shift[5] = {};

void OnAdjust(HGrTexture, const float colour[5]) {
    ++g_adjusted;
    // The size is taken from g_shift because the colour parameter is really a pointer, whose size
    // would be wrong.
    std::memcpy(g_shift, colour, sizeof(g_shift));
}

// Scripts ARGB 8888 as the only storage format, so that whatever format a texture has, Texel can
// read it back as four bytes per texel.
class CpsTexEdgeCases : public CCpsTexDeviceFixture {
protected:
    CpsTexEdgeCases() : CCpsTexDeviceFixture({IMG_ARGB_8888}) {}
    void SetUp() override {
        CCpsTexDeviceFixture::SetUp();
        GrTextureTestSetAdjustHook(OnAdjust);
        g_adjusted = 0;
    }
    void TearDown() override {
        GrTextureTestSetAdjustHook(nullptr);
        CCpsTexDeviceFixture::TearDown();
    }

    // Gives 0 when the texel lies past the stored data. In a 16 wide texture, (1, 1) is texel 17
    // and needs 72 bytes. x must stay below the width, or the index runs into the next row.
    static uint32_t Texel(const CGrRecorder::DeviceTexture & t, uint32_t x, uint32_t y) {
        uint32_t argb = 0;
        if (!t.levels.empty() && (size_t(y) * t.width + x + 1) * 4 <= t.levels[0].size())
            std::memcpy(&argb, t.levels[0].data() + (size_t(y) * t.width + x) * 4, 4);
        return argb;
    }
    // "W x H #colour" of a piece, with "substitute" when it is one; the handle is closed.
    std::string Piece(uint32_t file, uint32_t mode) {
        bool substitute = false;
        HGrTexture texture = CpsCacheGetTexture(file, mode, &substitute);
        const CGrRecorder::DeviceTexture & seen = OnDevice(texture);
        char text[64];
        // The source pictures are of one colour, so a single texel tells which file was used. The
        // text is made before the handle is closed because seen refers to the recorder's own
        // entry.
        std::snprintf(text, sizeof(text), "%ux%u #%08X%s", seen.width, seen.height, Texel(seen, 1, 1),
                      substitute ? " substitute" : "");
        HandleClose(texture);
        return text;
    }
    // The texture id of the monster's skin (blit id 0), or 0.
    uint32_t Monster(AgentId agent, uint32_t npc) {
        HModel model = nullptr;
        HComposite monster = CpsCreateMonster(agent, CHARCLI_IDENTITY_NPC + npc, {}, &model, nullptr);
        // The composite stays open after the return, so a later monster is made while this one
        // still exists; only the model and skin handles are closed here.
        m_open.push_back(monster);
        HGrTexture skin = nullptr;
        ModelGetTexture(model, CPS_BLIT_SKIN, &skin, nullptr);
        const uint32_t id = skin ? GrTextureGetId(GrTextureRefFromHandle(skin)) : 0;
        HandleCloseSafe(skin);
        HandleClose(model);
        return id;
    }
    static void MonsterClass(uint32_t npc, uint32_t skin, uint32_t look) {
        const uint32_t info[8] = {HELD, skin, look, 0, 0, 5, 0, 0};
        CharCliOnNpcDefine(npc, info, nullptr);
    }
};

// The cases run in table order on shared caches, so their counts depend on that order: the first
// expects a piece cache with only its own two entries, and the unshifted monster must come before
// the one that fills the skin cache.
TEST_F(CpsTexEdgeCases, PieceTexturesTabardsAndMonsterSkins) {
    // The file and its companion at the next id differ in both colour and size, so the result
    // shows which one was loaded.
    PutStream(PIECE, 0, Picture({16, 16}, RED));
    PutStream(PIECE + 1, 0, Picture({8, 8}, GREEN));
    // Only the companion of LATE is present at first; its case adds the file itself halfway
    // through.
    PutStream(LATE + 1, 0, Picture({8, 8}, BLUE));
    const FileId * pattern = ConstGetTabardPatternFiles(0);
    // The patterns are fully transparent and the emblem opaque, so any alpha on the tabard's
    // sampled row comes from the emblem.
    for (uint32_t i = 0; i < 2; ++i)
        PutStream(pattern[i], 0, Picture({256, 128}, 0x00000000, IMG_DXT5));
    PutStream(ConstGetTabardEmblemFile(5), 0, Picture({128, 128}, 0xFFFFFFFF, IMG_DXT5));
    PutStream(SKIN, 0, Picture({8, 8}, GREY));
    // Appearance bytes 40, -20, 10 and scale 100.
    const uint32_t shifted = 40u | uint32_t(uint8_t(-20)) << 8 | 10u << 16 | 100u << 24, plain = 100u << 24;
    struct Case {
        const char *                  what;
        std::function<std::string()> run;
        std::string                   seen;
    } const cases[] = {
        {"the companion under the half-resolution key, then the file under its own",
         [&] {
             std::string seen = Piece(PIECE, 1);
             seen += ", " + Piece(PIECE, 0);
             // The same key again gives the same texture and no third entry. Entries are kept per
             // file and mode, and outlive the handles that Piece closes.
             seen += ", " + Piece(PIECE, 1);
             return seen + "; " + std::to_string(CpsCacheCount()) + " entries";
         },
         "8x8 #FF00C000, 16x16 #FFC00000, 8x8 #FF00C000; 2 entries"},
        {"a substitute from the companion until the file arrives",
         [&] {
             // The 8x8 companion is shown as 16x16, twice its size. Once the 32x32 file has
             // arrived, the same request returns it, so the substitute is not kept as the answer.
             const std::string before = Piece(LATE, 2);
             PutStream(LATE, 0, Picture({32, 32}, RED));
             return before + ", " + Piece(LATE, 2);
         },
         "16x16 #FF0000C0 substitute, 32x32 #FFC00000"},
        {"emblem 5 on a half-resolution tabard",
         [&] {
             HGrTexture tabard = CpsCreateTabardTexture(1);
             const CpsTabardRecord record = {0, 0, 3, 0, 0, 5, 0};
             CpsDrawTabard(tabard, 1, &record, 0);
             const CGrRecorder::DeviceTexture & seen = OnDevice(tabard);
             std::ostringstream out;
             out << seen.width << " wide, alpha changes at";
             // Column 0 is compared with alpha 0, so an opaque left edge would be listed too.
             // Changes at 52 and 116 mean a 64 wide emblem, half of its 128 wide file.
             for (uint32_t x = 0; x < seen.width; ++x)
                 if ((Texel(seen, x, 8) >> 24) != (x ? Texel(seen, x - 1, 8) >> 24 : 0))
                     out << ' ' << x;
             HandleClose(tabard);
             return out.str();
         },
         "128 wide, alpha changes at 52 116"},
        {"a class with appearance 0, 0, 0 and no skin file",
         [&] {
             MonsterClass(1, 0, plain);
             NpcAgent(FIRST_AGENT, 1);
             const uint32_t skin = Monster(FIRST_AGENT, 1);
             return "skin " + std::to_string(skin) + ", " + std::to_string(CpsSkinCacheCount()) + " kept, " +
                    std::to_string(g_adjusted) + " adjusted";
         },
         "skin 0, 0 kept, 0 adjusted"},
        {"a second monster of a shifted class",
         [&] {
             // The look packs to 0x640AEC28, with -20 stored as byte 0xEC. The hook then receives
             // 40 * 0.0628 = 2.512, 1 - 20 / 100 = 0.8 and 1 + 10 / 100 = 1.1.
             MonsterClass(2, SKIN, shifted);
             NpcAgent(FIRST_AGENT + 1, 2);
             NpcAgent(FIRST_AGENT + 2, 2);
             const uint32_t first = Monster(FIRST_AGENT + 1, 2);
             char shift[64];
             std::snprintf(shift, sizeof(shift), "(%g, %g, %g, %g, %g)", g_shift[0], g_shift[1], g_shift[2],
                           g_shift[3], g_shift[4]);
             // Saved before the second monster is made, so the difference below counts only the
             // adjustments that one caused.
             const uint32_t adjusted = g_adjusted;
             const uint32_t second = Monster(FIRST_AGENT + 2, 2);
             // Two missing skins would both have id 0 and compare equal, so the first must also be
             // nonzero.
             return std::to_string(adjusted) + " adjusted by " + shift + ", then " +
                    std::to_string(g_adjusted - adjusted) + "; " + (first && first == second ? "one skin" : "two skins");
         },
         "1 adjusted by (0, 1, 2.512, 0.8, 1.1), then 0; one skin"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // Only the counter is reset between cases; g_shift keeps the last colour until the hook
        // runs again.
        g_adjusted = 0;
        EXPECT_EQ(c.run(), c.seen);
    }
    AgRemoveAllAgents(1);
}

} // namespace
