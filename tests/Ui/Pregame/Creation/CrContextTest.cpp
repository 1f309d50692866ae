// The creation context: its start, the spacing of outfit and dye requests as timelines on the
// substitute clock with the records caught as they leave the game connection, lock, ready,
// the looks kept per sex and campaign, the pickers' value mapping and the profession music.
#include "CrContextSupport.h"
#include "App/PrApi.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstChar.h"
#include "Const/ConstColor.h"
#include "Engine/Sound/Snd.h"

namespace {

using Strings = std::vector<std::string>;

// The outfit of a profession: request 102, then the dye of every piece with an equipment slot.
Strings Outfit(uint32_t campaign, uint32_t profession, uint32_t dye) {
    // The equipment slots stand in the order of the context's own slots: slot 0 is equipment slot
    // 4, slot 1 is 2, slot 2 is 3, and slot 4 is 5. That makes eight records, and the order is
    // part of what the tests compare.
    Strings words = {"102 " + std::to_string(campaign) + " " + std::to_string(profession)};
    for (uint32_t equip : {4, 2, 3, 6, 5, 0, 1})
        words.push_back("138 " + std::to_string(equip) + " " + std::to_string(dye));
    return words;
}

// A new context has values but no step, and creation alone sends nothing. The name is not valid
// yet, so it is not ready either.
TEST_F(CrContextTest, CreationAndStart) {
    Create();
    EXPECT_EQ(CrContextGetStep(m_context), uint32_t(CR_STEP_NONE));
    EXPECT_EQ(CrContextGetProfession(m_context), 1u);
    EXPECT_EQ(CrContextGetCampaign(m_context), 0u);
    EXPECT_EQ(CrContextGetPregameFrame(m_context), 1234u);
    EXPECT_EQ(m_context->deferredProfession, CR_PROFESSION_NONE);
    EXPECT_EQ(PrefGetNumber(13), 1u);
    EXPECT_EQ(PrefGetNumber(15), 0u);
    EXPECT_EQ(PrefGetNumber(16), 0u);
    const uint32_t dye = CrContextGetSlotDye(m_context, 0);
    // The drawn dye is a dye code, not a choice index, so it is looked up among the codes of the
    // offered choices. All slots begin with the same one.
    bool offered = false;
    for (uint32_t choice = 0; choice < CR_DYE_CHOICES; ++choice)
        offered |= ConstGetItemColorSlot(choice) == dye;
    EXPECT_TRUE(offered) << dye;
    for (uint32_t slot = 0; slot < CR_SLOTS; ++slot) {
        EXPECT_EQ(CrContextGetSlotDye(m_context, slot), dye);
        EXPECT_EQ(CrContextGetSlotItem(m_context, slot), 0u);
    }
    EXPECT_FALSE(CrContextIsReady(m_context));
    // Starting moves the step from none to 0, which is the one broadcast here; the no-campaign
    // option changes without an options broadcast.
    CrContextStart(m_context, true);
    EXPECT_EQ(CrContextTestOptions(m_context, CR_OPTION_NO_CAMPAIGN), CR_OPTION_NO_CAMPAIGN);
    EXPECT_EQ(PrefGetNumber(14), 1u);
    EXPECT_EQ(TakeHeard(), Strings{"8 0"});
    CrContextStart(m_context, false);
    EXPECT_EQ(CrContextTestOptions(m_context, CR_OPTION_NO_CAMPAIGN), 0u);
    EXPECT_EQ(PrefGetNumber(14), 0u);
    EXPECT_EQ(TakeHeard(), Strings{});   // the step stayed 0
    // Setting an option that is already set is silent, so these three calls give two broadcasts.
    CrContextSetOptions(m_context, CR_OPTION_SHOW_HEAD);
    CrContextSetOptions(m_context, CR_OPTION_SHOW_HEAD);
    CrContextClearOptions(m_context, CR_OPTION_SHOW_HEAD);
    EXPECT_EQ(TakeHeard(), (Strings{"5 0", "5 0"}));
    EXPECT_TRUE(TakeSent().empty());
}

// The sex is bit 0 of the first random value, the dye the last value's choice of eight.
TEST_F(CrContextTest, TheSexAndDyeFollowTheGenerator) {
    for (uint32_t seed = 1; seed < 6; ++seed) {
        // A separate generator with the same seeds yields the value the context will draw, without
        // using up a draw of the thread's generator.
        RandGen gen;
        RandGenSeed(&gen, seed, seed * 7);
        const uint32_t sex = RandGenUnsigned(&gen) & 1;
        Create(seed, seed * 7);
        EXPECT_EQ(CrContextGetSex(m_context), sex);
        CrContextDestroy(m_context);
        m_context = nullptr;
    }
}

// Times count from the start. The campaign's outfit goes at 0 and is answered at 20; profession 3
// is chosen at 30 and 4 at 40. The later choice replaces the earlier and restarts the 50 ms wait,
// so the tick at 89 sends nothing although the first choice is 59 ms old, and the one at 90 sends
// profession 4.
TEST_F(CrContextTest, TwoProfessionChoicesWithin50MsSendOneRequestForTheSecondOnALaterTick) {
    Create();
    CrContextSetCampaign(m_context, 1);
    const uint32_t dye = CrContextGetSlotDye(m_context, 0);
    EXPECT_EQ(TakeSentWords(), Outfit(1, 1, dye));
    Advance(20);
    // Clears the outstanding request, so that from here on only the spacing can hold a request
    // back.
    CrContextSetProfession(m_context, 1);   // the server's report
    Advance(10);
    CrContextRequestOutfit(m_context, 3);
    Advance(10);
    CrContextRequestOutfit(m_context, 4);
    EXPECT_TRUE(TakeSent().empty());
    CrContextTick(m_context);
    Advance(20);
    CrContextTick(m_context);
    Advance(29);
    CrContextTick(m_context);
    EXPECT_TRUE(TakeSent().empty());   // 49 ms after the second choice
    Advance(1);
    CrContextTick(m_context);
    const std::vector<CrSent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0].words, "102 1 4");
    EXPECT_EQ(sent[0].time, START_MS + 90);
    // The deferred choice is used up by its sending; further ticks must not repeat it.
    CrContextTick(m_context);
    Advance(100);
    CrContextTick(m_context);
    EXPECT_TRUE(TakeSent().empty());
}

// The spacing is measured by clock differences, so it holds where the clock wraps to 0.
TEST_F(CrContextTest, TheSpacingHoldsAcrossTheClocksWrap) {
    // Sets the clock 30 ms before 0. The request is then deferred at -20, the next tick comes at
    // 29 and the last at 30, which is 50 ms after the deferral. Comparing absolute times instead
    // of differences would go wrong here.
    Advance(0u - START_MS - 30);
    Create();
    CrContextSetCampaign(m_context, 1);
    CrContextSetProfession(m_context, 1);
    TakeSent();
    Advance(10);
    CrContextRequestOutfit(m_context, 5);   // 10 ms after the last: deferred at -20
    Advance(49);
    CrContextTick(m_context);
    EXPECT_TRUE(TakeSent().empty());   // 49 ms later, past the wrap
    Advance(1);
    CrContextTick(m_context);
    const std::vector<CrSent> sent = TakeSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].words, "102 1 5");
    EXPECT_EQ(sent[0].time, 30u);
}

// The first dye goes at once, even in the same millisecond as the campaign's outfit. The second
// and third come 10 and 20 ms later and are deferred, each keeping its own slot busy, unlike
// professions, where the later choice replaces the earlier.
TEST_F(CrContextTest, ThreeQuickDyesSendOneAtOnceThenOnePerTickEach500MsApart) {
    Create();
    CrContextSetCampaign(m_context, 2);
    TakeSent();
    const uint32_t torso = Wear(51, 2), legs = Wear(52, 3), head = Wear(53, 4);
    // Any arriving item answers the outstanding outfit request; without this the first dye would
    // be deferred too.
    CrContextItemArrived(m_context, torso);
    TakeHeard();
    // Three dyes other than the drawn one.
    std::vector<uint32_t> dyes;
    // Skipping the drawn dye makes every choice a real change: if 3 was drawn, the dyes are 2, 4
    // and 5.
    for (uint32_t dye = 2; dyes.size() < 3; ++dye)
        if (dye != CrContextGetSlotDye(m_context, 0))
            dyes.push_back(dye);
    CrContextSetSlotDye(m_context, 0, dyes[0]);
    Advance(10);
    CrContextSetSlotDye(m_context, 1, dyes[1]);
    Advance(10);
    CrContextSetSlotDye(m_context, 2, dyes[2]);
    EXPECT_TRUE(CrContextIsSlotBusy(m_context, 0) && CrContextIsSlotBusy(m_context, 1) &&
                CrContextIsSlotBusy(m_context, 2));
    std::vector<CrSent> sent = TakeSent();
    // One hundred steps of 25 ms cover 2.5 s, ample for two waits of 500 ms. Counted from the
    // start, the second dye can go at 520 at the earliest, 500 ms after the last deferral.
    for (uint32_t step = 0; step < 100; ++step) {
        Advance(25);
        // A dye stays outstanding until an item arrives, and the next cannot go before that. Steps
        // 3, 10, 17 and so on bring these answers.
        if (step % 7 == 3)   // the server's answers come in between
            CrContextItemArrived(m_context, step < 30 ? head : step < 60 ? torso : legs);
        CrContextTick(m_context);
        for (const CrSent & s : TakeSent())
            sent.push_back(s);
    }
    // Exactly three: each deferred dye is sent once and then forgotten.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].words, "138 4 " + std::to_string(dyes[0]));
    EXPECT_EQ(sent[0].time, START_MS);
    EXPECT_EQ(sent[1].words, "138 2 " + std::to_string(dyes[1]));
    EXPECT_EQ(sent[2].words, "138 3 " + std::to_string(dyes[2]));
    EXPECT_GE(sent[1].time - sent[0].time, 500u);
    EXPECT_GE(sent[2].time - sent[1].time, 500u);
    EXPECT_GE(sent[1].time - (START_MS + 20), 500u);   // the last deferral restarted the wait
    EXPECT_FALSE(CrContextIsSlotBusy(m_context, 1));
    EXPECT_EQ(CrContextGetSlotItem(m_context, 1), torso);
}

// Leaves an outfit and a dye waiting behind an outstanding request, then locks. Once the request
// is answered and both waits are long over, the lock is the only thing that can still hold them
// back.
TEST_F(CrContextTest, AfterLockNothingIsSentAndDeferredRequestsStay) {
    Create();
    CrContextSetCampaign(m_context, 1);
    TakeSent();
    CrContextRequestOutfit(m_context, 2);
    CrContextSetSlotDye(m_context, 3, 5);
    CrContextLock(m_context);
    CrContextSetProfession(m_context, 1);   // clears pending
    // Forty ticks of 200 ms make 8 s, far beyond the 50 ms and 500 ms waits.
    for (uint32_t step = 0; step < 40; ++step) {
        Advance(200);
        CrContextTick(m_context);
    }
    // The immediate request, a new dye and a new campaign are held back as well; the dye is still
    // kept as waiting.
    CrContextRequestOutfitNow(m_context, 3);
    CrContextSetSlotDye(m_context, 4, 6);
    CrContextSetCampaign(m_context, 3);
    CrContextTick(m_context);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_NE(m_context->deferredProfession, CR_PROFESSION_NONE);
    EXPECT_TRUE(CrContextIsSlotBusy(m_context, 3));
    EXPECT_TRUE(CrContextIsSlotBusy(m_context, 4));
    // A valid name is not enough: the deferred requests were kept, so the context can no longer
    // become ready.
    CrContextSetNameValid(m_context, 1);
    EXPECT_FALSE(CrContextIsReady(m_context));
}

TEST_F(CrContextTest, EachSexKeepsItsLookAndTheCampaignKeepsOnlyCampaignZeroProfessions) {
    Create();
    // Fixes the sex first, since the drawn one depends on the seed.
    CrContextSetSex(m_context, 0);
    const uint32_t look0 = CrContextGetAppearance(m_context);
    const uint32_t look1 = CrContextGetAppearanceForSex(m_context, 1);
    CrContextSetField(m_context, CR_FIELD_BODY_SCALE, 3);
    const uint32_t changed0 = CrContextGetAppearance(m_context);
    EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_BODY_SCALE, changed0), 3u);
    // Both looks are compared with the body scale's bits masked out, which shows that setting one
    // field leaves the rest of the word alone.
    EXPECT_EQ(changed0 & ~CharCliAppearanceMakeField(CR_FIELD_BODY_SCALE, ~0u),
              look0 & ~CharCliAppearanceMakeField(CR_FIELD_BODY_SCALE, ~0u));
    TakeHeard();
    CrContextSetSex(m_context, 1);
    EXPECT_EQ(CrContextGetAppearance(m_context), look1);
    CrContextSetSex(m_context, 0);
    EXPECT_EQ(CrContextGetAppearance(m_context), changed0);
    // Choosing the current sex again changes nothing and broadcasts nothing, so three calls are
    // heard twice.
    CrContextSetSex(m_context, 0);
    EXPECT_EQ(TakeHeard(), (Strings{"1 0", "1 0"}));

    // Profession 3 exists in campaign 0 and is kept when campaign 3 is chosen. Profession 8 does
    // not, so the second request falls back to profession 1 even though the campaign stays the
    // same.
    CrContextSetProfession(m_context, 3);
    CrContextSetCampaign(m_context, 3);
    EXPECT_EQ(TakeSentWords().at(0), "102 3 3");
    EXPECT_EQ(CrContextGetField(m_context, CR_FIELD_OPTION_SET), 2u);
    // This report also answers the outfit request just sent, so the next campaign choice can send
    // its own.
    CrContextSetProfession(m_context, 8);
    TakeHeard();
    CrContextSetCampaign(m_context, 3);
    EXPECT_EQ(TakeSentWords().at(0), "102 3 1");
    EXPECT_EQ(TakeHeard(), (Strings{"2 3"}));
    CrContextSetProfession(m_context, 1);
    // Campaign 0 asks for no outfit, though the look and campaign broadcasts are still heard.
    CrContextSetCampaign(m_context, 0);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(TakeHeard(), (Strings{"6 0", "0 3", "2 0"}));
    EXPECT_TRUE(CrContextIsProfessionOffered(m_context, 6));
    EXPECT_FALSE(CrContextIsProfessionOffered(m_context, 7));
}

// Puts up the obstacles to readiness together and removes them one at a time. After the first
// broadcast the state flips just three times: false with the campaign's outfit, true with the last
// answer, false with the invalid name. The steps between keep it false and must stay silent.
TEST_F(CrContextTest, ReadyStaysFalseWhileAnyRequestWaitsEvenWithAValidName) {
    Create();
    CrContextSetNameValid(m_context, 1);
    EXPECT_TRUE(CrContextIsReady(m_context));
    EXPECT_EQ(TakeHeard(), Strings{"3 0"});
    CrContextSetCampaign(m_context, 1);   // outfit sent: pending
    EXPECT_FALSE(CrContextIsReady(m_context));
    CrContextRequestOutfit(m_context, 2);   // deferred
    CrContextSetSlotDye(m_context, 0, 2);   // deferred
    // Answers the campaign's outfit; what remains are the deferred outfit and the deferred dye.
    CrContextSetProfession(m_context, 1);
    EXPECT_FALSE(CrContextIsReady(m_context));   // both still wait
    Advance(60);
    CrContextTick(m_context);   // the outfit goes: pending again
    EXPECT_FALSE(CrContextIsReady(m_context));
    CrContextSetProfession(m_context, 2);
    EXPECT_FALSE(CrContextIsReady(m_context));   // the dye waits
    // 600 ms is past the dye's wait of 500, so this tick turns it from waiting into outstanding,
    // which still blocks readiness.
    Advance(600);
    CrContextTick(m_context);
    EXPECT_FALSE(CrContextIsReady(m_context));
    CrContextItemArrived(m_context, Wear(60, 4));
    EXPECT_TRUE(CrContextIsReady(m_context));
    CrContextSetNameValid(m_context, 0);
    EXPECT_FALSE(CrContextIsReady(m_context));
    Strings ready;
    for (const std::string & heard : TakeHeard())
        if (heard[0] == '3')
            ready.push_back(heard);
    EXPECT_EQ(ready, (Strings{"3 0", "3 0", "3 0"}));
}

// Items reach the slot of their equipment slot; items worn nowhere or unknown only clear pending.
TEST_F(CrContextTest, ItemsArriveAndLeaveTheirSlots) {
    Create();
    CrContextSetCampaign(m_context, 1);
    // One item is worn in equipment slot 5, which is the context's slot 4. The other is known to
    // the item client but lies in no bag.
    const uint32_t feet = Wear(70, 5), loose = Wear(71, CR_EQUIP_SLOT_NONE);
    TakeHeard();
    CrContextItemArrived(m_context, feet);
    CrContextItemArrived(m_context, loose);
    CrContextItemArrived(m_context, 999);
    CrContextItemRemoved(m_context, 999);
    EXPECT_EQ(m_context->slotItems[4], feet);
    EXPECT_EQ(CrContextGetSlotItem(m_context, 4), feet);
    EXPECT_EQ(CrContextGetSlotItem(m_context, 7), 0u);
    CrContextItemRemoved(m_context, feet);
    EXPECT_EQ(m_context->slotItems[4], 0u);
    // One broadcast for the arrival and one for the removal of the worn piece; the loose item and
    // the unknown id 999 cause none.
    EXPECT_EQ(TakeHeard(), (Strings{"4 4", "4 4"}));
    EXPECT_EQ(m_context->pending, 0u);
}

// In no-campaign mode only worn pieces are dyed; slots without an equipment slot send nothing.
TEST_F(CrContextTest, DyesOfEmptyOrUnequippedSlotsInNoCampaignMode) {
    Create();
    CrContextStart(m_context, true);
    // The campaign is set to 2, but in this mode the request carries 0.
    CrContextSetCampaign(m_context, 2);
    EXPECT_EQ(TakeSentWords().at(0), "102 0 1");
    CrContextSetProfession(m_context, 1);
    // Slot 1 is still empty and slot 7 has no equipment slot, so both dyes are dropped rather than
    // deferred: the slot is not busy, and the piece arriving below does not bring dye 6 back.
    CrContextSetSlotDye(m_context, 1, 6);
    CrContextSetSlotDye(m_context, 7, 6);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(CrContextIsSlotBusy(m_context, 1));
    CrContextItemArrived(m_context, Wear(80, 2));
    CrContextSetSlotDye(m_context, 1, 7);
    EXPECT_EQ(TakeSentWords(), Strings{"138 2 7"});
}

TEST_F(CrContextTest, ChoicesMapToValuesAndBackInEveryOptionSet) {
    for (uint32_t field : {CR_FIELD_FACE, CR_FIELD_HAIR_COLOR, CR_FIELD_HAIR_STYLE, CR_FIELD_SKIN_COLOR})
        for (uint32_t set = 0; set < CR_CAMPAIGN_INDEXES; ++set)
            for (uint32_t sex = 0; sex < CR_SEXES; ++sex)
                for (uint32_t profession = 1; profession < CR_PROFESSIONS; ++profession) {
                    const uint32_t count = ConstCharAppearanceOptionCount(field, set, profession, sex);
                    // A combination without options has a count of 0 and is passed over. Elsewhere
                    // each choice must survive the way to its stored value and back.
                    for (uint32_t choice = 0; choice < count; ++choice) {
                        const uint32_t value = CrAppearanceChoiceToValue(field, choice, set, sex, profession);
                        EXPECT_EQ(CrAppearanceValueToChoice(field, value, set, sex, profession), choice)
                            << field << " " << set << " " << sex << " " << profession << " " << choice;
                    }
                }
    // Set 1's faces follow set 0's.
    EXPECT_EQ(CrAppearanceChoiceToValue(CR_FIELD_FACE, 2, 1, 0, 1), 2 + ConstCharAppearanceOptionCount(0, 0, 1, 0));
    // The body scale has no option table: choice and value are the same number.
    EXPECT_EQ(CrAppearanceChoiceToValue(CR_FIELD_BODY_SCALE, 13, 2, 1, 4), 13u);
}

// The body scale is the fifth draw of a look: (v & 15) - 8 in the signed 4-bit field.
TEST_F(CrContextTest, TheRandomBodyScaleIsTheFifthDraw) {
    uint32_t checked = 0;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        RandSeed(seed, 3);
        const uint32_t word = CrAppearanceRandom(0, seed & 1, 1);
        // Replays the draws from the same seeds and keeps the fifth. If its low four bits are 3,
        // then 3 - 8 is -5, stored in four bits as 11.
        RandGen gen;
        RandGenSeed(&gen, seed, 3);
        uint32_t v = 0;
        for (int i = 0; i < 5; ++i)
            v = RandGenUnsigned(&gen);
        // 0 is the answer for a combination that has no look, so a drawn look must differ from it.
        ASSERT_NE(word, 0u);
        EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_BODY_SCALE, word), ((v & 15) - 8) & 15);
        ++checked;
    }
    EXPECT_EQ(checked, 39u);
    // Profession 0 and a combination without colours have no look.
    EXPECT_EQ(CrAppearanceRandom(0, 0, 0), 0u);
    EXPECT_EQ(CrAppearanceRandom(0, 1, 9), 0u);
}

TEST_F(CrContextTest, TheProfessionStepPlaysTheProfessionsMusic) {
    Create();
    // Starts from a known state, so that the 4 below can come only from entering the profession
    // step.
    SndSetMusicState(0, 0);
    CrContextStart(m_context, false);
    EXPECT_EQ(SndGetMusicState(), 0u);
    CrContextSetStep(m_context, CR_STEP_PROFESSION);
    EXPECT_EQ(SndGetMusicState(), 4u);
    EXPECT_EQ(SndGetMusicState2(0), 0xbd8403a2u);
    // While the profession step is open, a new profession changes the music at once.
    CrContextSetProfession(m_context, 10);
    EXPECT_EQ(SndGetMusicState2(0), 0xbec4444du);
    CrContextSetProfession(m_context, 0);
    EXPECT_EQ(SndGetMusicState2(1), 0u);
    CrContextSetProfession(m_context, 15);   // beyond the professions: ignored
    EXPECT_EQ(CrContextGetProfession(m_context), 0u);
    CrContextSetStep(m_context, CR_STEP_SEX);
    // The value 9 is a marker. Outside the profession step neither a new profession nor another
    // step may overwrite it.
    SndSetMusicState(9, 9);
    CrContextSetProfession(m_context, 5);
    CrContextSetStep(m_context, CR_STEP_NAME);
    EXPECT_EQ(SndGetMusicState(), 9u);
    // Coming back plays the music of profession 5, which was chosen while the step was closed.
    CrContextSetStep(m_context, CR_STEP_PROFESSION);
    EXPECT_EQ(SndGetMusicState(), 4u);
    EXPECT_EQ(SndGetMusicState2(0), 0xc7b94686u);
}

} // namespace
