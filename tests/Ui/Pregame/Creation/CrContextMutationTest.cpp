// 20,000 random calls and notifications on the creation context (professions past the table,
// unknown items, every dye and slot, clock jumps across the wrap): nothing asserts, nothing is
// sent while a request is outstanding or after the lock, and the ready state always equals its
// predicate, with a broadcast at every flip.
#include "CrContextSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstChar.h"

#include <cstdio>
#include <random>

namespace {

// Restates from the context's own fields what ready means: a valid name, no outstanding request,
// and neither a dye nor a profession waiting. The lock has no part in it, so a locked context can
// still be ready.
bool Predicate(const CCrContext * c) {
    return c->nameValid && !c->pending && !c->deferredSlots && c->deferredProfession == CR_PROFESSION_NONE;
}

TEST_F(CrContextTest, MutationKeepsTheRequestRulesAndTheReadyState) {
    // The seed is fixed and printed, so the step index in a failure message leads back to the same
    // calls.
    const uint32_t seed = 0x5eed203;
    std::printf("CrContext mutation seed %#x\n", seed);
    std::mt19937 random(seed);
    // The argument must not be 0, since it is the divisor; the option count below is tested for
    // that reason.
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    Create(seed, seed >> 8);
    const uint32_t worn[] = {Wear(201, 4), Wear(202, 2), Wear(203, 3), Wear(204, 6), Wear(205, 5),
                             Wear(206, 0), Wear(207, 1), Wear(208, 8), Wear(209, CR_EQUIP_SLOT_NONE)};
    // A second copy of the ready state, driven by the broadcasts alone. A missing or surplus
    // broadcast leaves it inverted and the next comparison fails.
    bool ready = CrContextIsReady(m_context);
    uint32_t sentTotal = 0;
    for (uint32_t i = 0; i < 20000; ++i) {
        // Taken before the call, because the call itself may send a request or set the lock. The
        // rule concerns the state the call found.
        const bool blocked = m_context->pending || m_context->locked;
        const uint32_t op = below(100);
        if (op < 12) {
            CrContextRequestOutfit(m_context, below(CR_PROFESSIONS));
        } else if (op < 16) {
            CrContextRequestOutfitNow(m_context, below(CR_PROFESSIONS));
        } else if (op < 20) {
            CrContextSetCampaign(m_context, below(4));
        } else if (op < 30) {
            CrContextSetProfession(m_context, below(16));
        } else if (op < 44) {
            CrContextSetSlotDye(m_context, below(CR_SLOTS), below(CR_DYE_CODES));
        } else if (op < 54) {
            // Two times in three an item made above, otherwise an id from 300 to 349 that was
            // never given to the item client.
            const uint32_t item = below(3) ? worn[below(std::size(worn))] : 300 + below(50);
            CrContextItemArrived(m_context, item);
        } else if (op < 58) {
            CrContextItemRemoved(m_context, below(2) ? worn[below(std::size(worn))] : below(400));
        } else if (op < 64) {
            CrContextSetNameValid(m_context, below(2));
        } else if (op < 68) {
            CrContextSetSex(m_context, below(2));
        } else if (op < 71) {
            CrContextSetStep(m_context, below(CR_STEP_NONE));
        } else if (op < 76) {
            const uint32_t fields[] = {CR_FIELD_FACE, CR_FIELD_HAIR_COLOR, CR_FIELD_HAIR_STYLE,
                                       CR_FIELD_BODY_SCALE, CR_FIELD_SKIN_COLOR};
            const uint32_t field = fields[below(5)];
            const uint32_t profession = CrContextGetProfession(m_context);
            const uint32_t set = CrContextGetField(m_context, CR_FIELD_OPTION_SET);
            // The option table is asked only for a real profession and a set inside the campaign
            // indexes; elsewhere 4 choices serve. The body scale fills its 4-bit field, hence 16.
            const uint32_t count = field == CR_FIELD_BODY_SCALE ? 16
                                   : profession == 0 || set >= CR_CAMPAIGN_INDEXES
                                       ? 4
                                       : ConstCharAppearanceOptionCount(field, set, profession,
                                                                        CrContextGetSex(m_context));
            if (count)
                CrContextSetField(m_context, field, below(count));
        } else if (op < 97) {
            // Mostly short steps, sometimes a jump across the clock's wrap.
            TimeAdvanceThreadClock(below(20) ? below(700) : 0xFFFFFF00u + below(0x200));
            // The large step is taken modulo 2^32: 0xFFFFFF00 plus 0 to 511 moves the clock by
            // -256 to +255 ms.
            CrContextTick(m_context);
        } else if (op < 98 && i > 15000) {
            // Nothing in this run undoes the lock, so it is held back until three quarters of the
            // steps have run unlocked. Earlier, the same draw falls through to the options.
            CrContextLock(m_context);
        } else {
            CrContextSetOptions(m_context, below(2) ? CR_OPTION_NO_CAMPAIGN : CR_OPTION_SHOW_HEAD);
            CrContextClearOptions(m_context, below(4));
        }
        // Emptied at every step, so the records belong to this call alone.
        const std::vector<CrSent> sent = TakeSent();
        sentTotal += uint32_t(sent.size());
        ASSERT_TRUE(!blocked || sent.empty()) << i << " op " << op;
        // One record is a single dye; eight are an outfit, the request and its seven dyes.
        ASSERT_TRUE(sent.empty() || sent.size() == 1 || sent.size() == 8) << i;
        for (const std::string & heard : TakeHeard())
            if (heard == "3 0")
                ready = !ready;
        ASSERT_EQ(CrContextIsReady(m_context), Predicate(m_context)) << i;
        ASSERT_EQ(ready, Predicate(m_context)) << i << " op " << op;
    }
    EXPECT_TRUE(m_context->locked);
    // Without a fair number of records the checks above could pass on a context that sends
    // nothing.
    EXPECT_GT(sentTotal, 100u);
}

} // namespace
