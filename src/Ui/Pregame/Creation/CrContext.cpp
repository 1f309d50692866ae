// The creation context's state: creation, steps, sex, campaign, profession, readiness, options
// and the music of the profession step.
#include "Ui/Pregame/Creation/CrContextInternal.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstChar.h"
#include "Const/ConstColor.h"
#include "Engine/Sound/Snd.h"
#include "Text/TextDecode.h"
#include "Ui/Shell/Services/UiPrefs.h"

#include <algorithm>

namespace ICrContext {
namespace {

constexpr PrefNumberId PREF_CREATE_A = 13, PREF_CREATE_NO_CAMPAIGN = 14, PREF_CREATE_C = 15, PREF_CREATE_D = 16;
constexpr uint32_t MUSIC_STATE_CREATION = 4;
// Indexed by profession, so the entries must keep the order of the profession numbers.
constexpr uint32_t PROFESSION_MUSIC[CR_PROFESSIONS] = {
    0,          0xbd8403a2, 0xbfc032e8, 0x84342cb6, 0x4362d1c8, 0xc7b94686,
    0x57339eec, 0xa068cdb1, 0xd22a5138, 0xbd6a64dc, 0xbec4444d,
};

// Does nothing outside the profession step, so step and profession changes can both call it
// unconditionally.
void UpdateMusic(const CCrContext * context) {
    if (context->step == CR_STEP_PROFESSION)
        SndSetMusicState(MUSIC_STATE_CREATION, PROFESSION_MUSIC[context->profession]);
}

// Flattens the three indexes, profession varying fastest: campaign index 2, sex 1, profession 10
// gives 2 * 22 + 11 + 10 = 65, the last of the 66 words.
uint32_t WordIndex(uint32_t campaignIndex, uint32_t sex, uint32_t profession) {
    ASSERT(campaignIndex < CR_CAMPAIGN_INDEXES && sex < CR_SEXES && profession < CR_PROFESSIONS);
    return campaignIndex * CR_SEXES * CR_PROFESSIONS + sex * CR_PROFESSIONS + profession;
}

} // namespace

// Receivers get the address of this function's own parameter, which is valid only while the
// broadcast runs.
void Broadcast(uint32_t message, uint32_t parameter) {
    FrBroadcastMessage(message, &parameter, 0);
}

// The caller samples CrContextIsReady before its change and calls this after it; sampling late
// would hide the flip.
void NotifyReadyFlip(const CCrContext * context, bool before) {
    if (CrContextIsReady(context) != before)
        Broadcast(CR_MSG_READY_CHANGED, 0);
}

void SetPending(CCrContext * context, uint32_t pending) {
    const bool before = CrContextIsReady(context);
    context->pending = pending;
    NotifyReadyFlip(context, before);
}

// The reference follows the campaign index, sex and profession held at the time of the call, so
// change those first and fetch the word afterwards.
uint32_t & CurrentWord(CCrContext * context) {
    return context->appearance[WordIndex(context->campaignIndex, context->sex, context->profession)];
}

} // namespace ICrContext

using namespace ICrContext;

CCrContext * CrContextCreate(FrameId pregameFrame) {
    // The braces zero every field, so the context starts without a valid name and is not ready;
    // only values other than zero strictly need setting below.
    auto * context = new CCrContext{};
    context->campaignIndex = 0;
    context->pregameFrame = pregameFrame;
    context->step = CR_STEP_NONE;
    UiPrefSetNumber(PREF_CREATE_A, 1);
    UiPrefSetNumber(PREF_CREATE_C, 0);
    UiPrefSetNumber(PREF_CREATE_D, 0);
    context->profession = 1;
    context->deferredProfession = CR_PROFESSION_NONE;
    context->sex = RandUnsigned() & 1;
    TextSetPlayerGender(context->sex == 1);
    // Every combination gets its look up front, so switching campaign, sex or profession and back
    // shows the same look again, with the user's edits.
    for (uint32_t i = 0; i < CR_CAMPAIGN_INDEXES; ++i)
        for (uint32_t j = 0; j < CR_SEXES; ++j)
            for (uint32_t k = 0; k < CR_PROFESSIONS; ++k)
                context->appearance[WordIndex(i, j, k)] = CrAppearanceRandom(i, j, k);
    const uint32_t dye = ConstGetItemColorSlot(RandUnsigned() % CR_DYE_CHOICES);
    for (CrSlotDye & slot : context->slotDyes)
        slot.dye = dye;
    return context;
}

void CrContextDestroy(CCrContext * context) {
    delete context;
}

void CrContextStart(CCrContext * context, bool noCampaign) {
    // The option is settled before the step changes, so receivers of the step broadcast already
    // see the right mode.
    if (noCampaign)
        context->options |= CR_OPTION_NO_CAMPAIGN;
    else
        context->options &= ~CR_OPTION_NO_CAMPAIGN;
    UiPrefSetNumber(PREF_CREATE_NO_CAMPAIGN, noCampaign ? 1 : 0);
    CrContextSetStep(context, CR_STEP_CAMPAIGN);
}

void CrContextSetStep(CCrContext * context, uint32_t step) {
    // CR_STEP_NONE is refused: it is only the state before the start, and it makes the first real
    // step count as a change.
    ASSERT(step < CR_STEP_NONE);
    if (context->step == step)
        return;
    context->step = CrStep(step);
    Broadcast(CR_MSG_STEP_CHANGED, 0);
    UpdateMusic(context);
}

uint32_t CrContextGetStep(const CCrContext * context) {
    return context->step;
}

uint32_t CrContextGetSex(const CCrContext * context) {
    return context->sex;
}

uint32_t CrContextGetProfession(const CCrContext * context) {
    return context->profession;
}

uint32_t CrContextGetCampaign(const CCrContext * context) {
    return context->campaign;
}

uint32_t CrContextGetCampaignIndex(const CCrContext * context) {
    return context->campaignIndex;
}

FrameId CrContextGetPregameFrame(const CCrContext * context) {
    return context->pregameFrame;
}

uint32_t CrContextGetAppearance(const CCrContext * context) {
    return context->appearance[WordIndex(context->campaignIndex, context->sex, context->profession)];
}

uint32_t CrContextGetAppearanceForSex(const CCrContext * context, uint32_t sex) {
    return context->appearance[WordIndex(context->campaignIndex, sex, context->profession)];
}

uint32_t CrContextGetField(const CCrContext * context, uint32_t field) {
    return CharCliAppearanceGetField(field, CrContextGetAppearance(context));
}

void CrContextSetField(CCrContext * context, uint32_t field, uint32_t choice) {
    ASSERT(field <= CR_FIELD_HAIR_STYLE || field == CR_FIELD_BODY_SCALE || field == CR_FIELD_SKIN_COLOR);
    uint32_t & word = CurrentWord(context);
    // The option set comes from the word itself, since the same choice can be stored as different
    // values in different sets.
    const uint32_t set = CharCliAppearanceGetField(CR_FIELD_OPTION_SET, word);
    const uint32_t value = CrAppearanceChoiceToValue(field, choice, set, context->sex, context->profession);
    // A field made from all ones serves as its mask; clearing those bits first keeps the old value
    // from mixing with the new one.
    const uint32_t changed = (word & ~CharCliAppearanceMakeField(field, ~0u)) | CharCliAppearanceMakeField(field, value);
    if (changed == word)
        return;
    word = changed;
    Broadcast(CR_MSG_APPEARANCE_CHANGED, field);
}

void CrContextSetSex(CCrContext * context, uint32_t sex) {
    ASSERT(sex < CR_SEXES);
    if (context->sex == sex)
        return;
    context->sex = sex;
    TextSetPlayerGender(sex == 1);
    Broadcast(CR_MSG_SEX_CHANGED, 0);
}

void CrContextSetCampaign(CCrContext * context, uint32_t campaign) {
    // Campaigns count from 1 and indexes from 0, so campaign 3 selects index 2. Campaign 0 leaves
    // campaignIndex alone, so the appearance lookups stay valid.
    ASSERT(campaign <= CR_CAMPAIGN_INDEXES);
    context->campaign = campaign;
    if (campaign) {
        context->campaignIndex = campaign - 1;
        uint32_t & word = CurrentWord(context);
        // The set is written explicitly because a combination without a random look holds 0, which
        // would read as option set 0 even under index 2.
        word = (word & ~CharCliAppearanceMakeField(CR_FIELD_OPTION_SET, ~0u)) |
               CharCliAppearanceMakeField(CR_FIELD_OPTION_SET, context->campaignIndex);
        // context->campaign must already be updated here, as the offer is judged against it. A
        // profession the new campaign lacks falls back to 1.
        const uint32_t profession =
            CrContextIsProfessionOffered(context, context->profession) ? context->profession : 1;
        CrContextRequestOutfitNow(context, profession);
    } else {
        // With no campaign no outfit is requested, and one still waiting is dropped, which by
        // itself can make the context ready.
        const bool before = CrContextIsReady(context);
        context->deferredProfession = CR_PROFESSION_NONE;
        NotifyReadyFlip(context, before);
    }
    Broadcast(CR_MSG_CHAPTER_CHANGED, campaign);
}

void CrContextSetProfession(CCrContext * context, uint32_t profession) {
    // The value comes from outside and indexes the appearance and music tables, so it is checked
    // before it is stored.
    if (profession >= CR_PROFESSIONS) {
        LogPrintA(LOG_LEVEL_ERROR, "Creation: profession %u reported for the creation character", profession);
        return;
    }
    context->profession = profession;
    Broadcast(CR_MSG_PROFESSION_CHANGED, 0);
    // Another profession selects another appearance word, so the look changes even though no field
    // was edited.
    Broadcast(CR_MSG_APPEARANCE_CHANGED, CR_FIELD_PROFESSION);
    // The report answers the outfit request. Pending is cleared after the broadcasts, so receivers
    // see the new profession before the context can turn ready.
    SetPending(context, 0);
    UpdateMusic(context);
}

// Chapter 0 marks a profession offered with every campaign; one of chapter 2 is offered only while
// the campaign is 2.
bool CrContextIsProfessionOffered(const CCrContext * context, uint32_t profession) {
    const uint32_t chapter = ConstGetProfessionChapter(profession);
    return chapter == 0 || chapter == context->campaign;
}

void CrContextSetNameValid(CCrContext * context, uint32_t valid) {
    const bool before = CrContextIsReady(context);
    context->nameValid = valid;
    NotifyReadyFlip(context, before);
}

// Code that changes one of these four fields must go through NotifyReadyFlip, or the screens miss
// the change.
bool CrContextIsReady(const CCrContext * context) {
    return context->nameValid && !context->pending && !context->deferredSlots &&
           context->deferredProfession == CR_PROFESSION_NONE;
}

// From here on new requests are deferred and CrContextTick returns at once, so nothing more is
// sent.
void CrContextLock(CCrContext * context) {
    context->locked = 1;
}

void CrContextSetOptions(CCrContext * context, uint32_t bits) {
    const uint32_t options = context->options | bits;
    if (options == context->options)
        return;
    context->options = options;
    Broadcast(CR_MSG_OPTIONS_CHANGED, 0);
}

void CrContextClearOptions(CCrContext * context, uint32_t bits) {
    const uint32_t options = context->options & ~bits;
    if (options == context->options)
        return;
    context->options = options;
    Broadcast(CR_MSG_OPTIONS_CHANGED, 0);
}

// Returns the matching bits, not 0 or 1: testing CR_OPTION_NO_CAMPAIGN gives 2 when it is set.
uint32_t CrContextTestOptions(const CCrContext * context, uint32_t bits) {
    return context->options & bits;
}
