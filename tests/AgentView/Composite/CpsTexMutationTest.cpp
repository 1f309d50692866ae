// 5,000 random composite texture calls (fixed seed, printed): tabard records with values in and
// beyond their tables, monster appearance words and skins, and damaged piece textures (wrong
// format, odd sizes, truncated or garbage files, missing companions) fetched in every cache mode
// and blitted plain and coloured at every layout. No assertion or crash; every handle is closed.
#include "CpsTexPieces.h"
#include "Client/Character/CharCli.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Every random choice in the test draws on this one seed, so a failing run can be repeated.
// Adding, removing or reordering a pick changes the calls of the steps that follow.
constexpr uint32_t SEED = 0x7AB4D;
constexpr uint32_t STEPS = 5000;
// Pieces are files 0x6d00 to 0x6d1f. A companion is its file plus one, so the companion of one
// piece is also the next piece's own file.
constexpr uint32_t FIRST_PIECE = 0x6d00, PIECES = 32, CLASSES = 4, FIRST_AGENT = 80;

using CpsTexMutation = CCompositeFixture;

TEST_F(CpsTexMutation, RandomRecordsAndDamagedPiecesAreRefusedCleanly) {
    CMutationPicks pick("composite texture mutation", SEED, STEPS);
    auto word = [&] { return pick(0x10000) << 16 | pick(0x10000); };
    // A small value of its table, or now and then anything.
    auto value = [&](uint32_t limit) { return pick(5) ? pick(limit) : word(); };
    // Two picks in four damage the bytes; otherwise the picture stays whole, though its sides,
    // each a power of two from 1 to 256, may still fit no layout.
    auto damaged = [&] {
        const ImgSize size = {1u << pick(9), 1u << pick(9)};
        MdlBytes bytes = Picture(size, word(), pick(2) ? IMG_DXT5 : (pick(2) ? IMG_DXT1 : IMG_ARGB_8888));
        switch (pick(4)) {
        // The new length is below the old one, and may be zero.
        case 0: bytes.resize(pick(uint32_t(bytes.size()))); break;
        case 1:
            for (uint8_t & b : bytes)
                b = uint8_t(pick(256));
            break;
        default: break;
        }
        return bytes;
    };
    // Each class and its agent must exist before the loop, because the monster steps redefine a
    // class but place no agent.
    for (uint32_t c = 1; c <= CLASSES; ++c) {
        const uint32_t info[8] = {HELD, 0, 0, 0, 0, 5, 0, 0};
        CharCliOnNpcDefine(c, info, nullptr);
        NpcAgent(FIRST_AGENT + c, c);
    }
    // Both arrays are indexed by resolution and live through all steps, so a draw lands on
    // whatever earlier steps left there.
    HGrTexture tabards[2] = {CpsCreateTabardTexture(0), CpsCreateTabardTexture(1)};
    HModel models[2] = {DetailModel(0), DetailModel(1)};
    uint32_t refused = 0;
    for (uint32_t step = 0; step < STEPS; ++step) {
        CTestLogLines log;
        switch (pick(3)) {
        case 0: {
            // The limits are the table sizes: value(9) gives 0 to 8 in four of five picks, and any
            // 32-bit word in the fifth.
            const CpsTabardRecord record = {value(256), value(256), value(256), value(9),
                                            value(32),  value(174), value(14)};
            const uint32_t team = pick(9), resolution = pick(2);
            // The record is left out only with a nonzero team, and then in one of three picks;
            // team 0 always comes with a record.
            CpsDrawTabard(tabards[resolution], resolution, team && pick(3) == 0 ? nullptr : &record, team);
            break;
        }
        case 1: {
            const uint32_t c = 1 + pick(CLASSES);
            const uint32_t skins[] = {0, FIRST_PIECE + pick(PIECES)};
            // The model file stays HELD, so only the skin, the look word and the flag vary, and
            // the closes below have a model and a composite to close.
            const uint32_t info[8] = {HELD, skins[pick(2)], word(), 0, pick(2) ? 0x8000u : 0u, 5, 0, 0};
            CharCliOnNpcDefine(c, info, nullptr);
            HModel model = nullptr;
            float scale = 0;
            HComposite monster = CpsCreateMonster(FIRST_AGENT + c, CHARCLI_IDENTITY_NPC + c, {}, &model, &scale);
            HandleClose(model);
            HandleClose(monster);
            break;
        }
        default: {
            const uint32_t file = FIRST_PIECE + pick(PIECES);
            // Storing only the file or only its companion leaves pieces with one half missing.
            if (pick(2))
                PutStream(file + pick(2), 0, damaged());
            HGrTexture piece = CpsCacheGetTexture(file, pick(4), nullptr);
            const uint32_t resolution = pick(2), profession = pick(11), sex = pick(2), position = pick(8);
            if (pick(2)) {
                CpsTexBlit(models[resolution], piece, profession, sex, CPS_BLIT_DETAIL, position, resolution, pick(6));
            } else {
                HGrTexture mask = pick(2) ? CpsCacheGetTexture(FIRST_PIECE + pick(PIECES), 0, nullptr) : nullptr;
                // The models carry only the CPS_BLIT_DETAIL texture, so blit ids 0 and 2 ask for a
                // texture that is not there.
                Composite::ITextureBlit(models[resolution], piece, profession, sex, pick(3), position, resolution,
                                        pick(6), ConstGetTeamColorRecord(1 + pick(7)), mask);
                // The mask is null in about half of these steps, hence the null-tolerant close.
                HandleCloseSafe(mask);
            }
            HandleClose(piece);
            if (pick(50) == 0)
                CpsTextureCachesEmpty();
            break;
        }
        }
        // Counts steps, not lines: a step that logs three lines adds one. The total is printed and
        // not checked.
        refused += log.Lines().empty() ? 0 : 1;
    }
    std::printf("composite texture mutation: %u steps logged a refusal or a missing file\n", refused);
    for (HandleRec * handle : {tabards[0], tabards[1], models[0], models[1]})
        HandleClose(handle);
    AgRemoveAllAgents(1);
}

} // namespace
