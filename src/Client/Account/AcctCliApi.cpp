// The handlers of the account messages. PvP upgrades beyond the constant table are refused:
// logged, nothing changes.
#include "Base/rtl/Log.h"
#include "Client/Account/AcctCliModel.h"
#include "Const/ConstItem.h"

#include <cstddef>

using namespace AccountClient;

// Applies decoded account messages to the model held in the client's context. A handler views the
// raw record through the struct laid out for its message code, changes the feature table or an
// unlock set, and only then broadcasts, so a listener that queries the model finds the new state.
// PvP messages pass an upgrade range check first and are carried out by the AcctCliPvp functions.
// Every handler returns 1, so even a refused message keeps the connection.
void AcctCliSetFeature(uint32_t feature, uint32_t value, uint32_t used);

namespace IAcctCliApi {

// The decoded records: the code, one word per integer field, texts in place, counted lists as
// their count and words.
struct RecWord {        // 17, 18, 19
    // The value is a hero, an upgrade or a skill, depending on which removal message carries it.
    uint32_t code, value;
};
struct RecFeature {     // 16
    uint32_t code, id, value, used;
};
struct RecText {        // 23
    uint32_t code;
    uint16_t text[ACCTCLI_TEXT_UNITS];
};
struct RecHero {        // 24
    uint32_t code, hero, value, first, second, quiet;
};
struct RecHeroes {      // 25
    uint32_t code, count, words[8];
};
struct RecPvpAdd {      // 26
    // The count says how many of the 64 words are filled; the words start at byte 16, after four
    // integers.
    uint32_t code, upgrade, quiet, count, words[64];
};
struct RecPvpPending {  // 27
    // Has no quiet word, so its words start at byte 12: 12 + 64 * 4 = 268 bytes.
    uint32_t code, upgrade, count, words[64];
};
struct RecSkill {       // 29
    uint32_t code, skill, quiet;
};
struct RecSkills {      // 30
    // 128 words give room for 4096 skill bits.
    uint32_t code, count, words[128];
};
// The records are reached by a plain cast, so a changed field must stop the build here rather than
// shift every later field.
static_assert(sizeof(RecFeature) == 16 && sizeof(RecText) == 248 && sizeof(RecHero) == 24);
static_assert(sizeof(RecHeroes) == 40 && sizeof(RecPvpAdd) == 272 && offsetof(RecPvpAdd, words) == 16);
static_assert(sizeof(RecPvpPending) == 268 && sizeof(RecSkill) == 12 && sizeof(RecSkills) == 520);

// Nothing checks the type: the caller must name the struct of the message it handles. The
// reference points into the record and lives no longer than it.
template <class T>
const T & Rec(const void * record) {
    return *static_cast<const T *>(record);
}

bool KnownUpgrade(uint32_t code, uint32_t upgrade) {
    if (upgrade < CONST_PVP_UPGRADES)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "Account client: message %u (%u) refused: no such PvP upgrade", code, upgrade);
    return false;
}

// Replaces the whole set, so bits absent from the message are lost and a count of 0 empties it. A
// count of 3 covers bits 0-95.
void SetAll(BitSet * set, uint32_t count, const uint32_t * words) {
    set->assign(words, words + count);
}

} // namespace IAcctCliApi

using namespace IAcctCliApi;

int AcctCliOnFeatureSet(const void * record, void *) {
    const auto & r = Rec<RecFeature>(record);
    AcctCliSetFeature(r.id, r.value, r.used);
    // The order id, value, used is what listeners of this message read; the array ends with the
    // handler.
    const uint32_t payload[] = {r.id, r.value, r.used};
    AcctCliPost(UI_MSG_ACCOUNT_FEATURE_CHANGED, payload);
    return 1;
}

int AcctCliOnHeroUnlockRemoved(const void * record, void *) {
    const uint32_t hero = Rec<RecWord>(record).value;
    AcctCliBitClear(&AcctCliGetContext()->unlocks.heroes, hero);
    AcctCliPost(UI_MSG_ACCOUNT_HERO_UNLOCK_REMOVED, hero);
    return 1;
}

int AcctCliOnPvpUnlockRemoved(const void * record, void *) {
    const auto & r = Rec<RecWord>(record);
    if (KnownUpgrade(r.code, r.value))
        AcctCliPvpRemove(r.value);
    return 1;
}

int AcctCliOnSkillUnlockRemoved(const void * record, void *) {
    const uint32_t skill = Rec<RecWord>(record).value;
    AcctCliBitClear(&AcctCliGetContext()->unlocks.skills, skill);
    AcctCliPost(UI_MSG_ACCOUNT_SKILL_UNLOCK_REMOVED, skill);
    return 1;
}

int AcctCliOnText(const void * record, void *) {
    // The decoder ends the text inside its field.
    const auto * text = reinterpret_cast<const wchar_t *>(Rec<RecText>(record).text);
    // The post passes the address of its argument, so listeners get the address of a pointer to
    // the text, not the text itself.
    AcctCliPost(UI_MSG_ACCOUNT_TEXT, text);
    return 1;
}

int AcctCliOnHeroUnlocked(const void * record, void *) {
    const auto & r = Rec<RecHero>(record);
    AcctCliBitSet(&AcctCliGetContext()->unlocks.heroes, r.hero);
    // Quiet holds back only the notification; the bit is set either way.
    if (!r.quiet) {
        const uint32_t payload[] = {r.hero, r.value, r.first, r.second};
        AcctCliPost(UI_MSG_ACCOUNT_HERO_UNLOCKED, payload);
    }
    return 1;
}

int AcctCliOnHeroUnlocksSet(const void * record, void *) {
    const auto & r = Rec<RecHeroes>(record);
    SetAll(&AcctCliGetContext()->unlocks.heroes, r.count, r.words);
    // Carries no payload: listeners read the set anew.
    FrBroadcastMessage(UI_MSG_ACCOUNT_HERO_UNLOCKS_SET, nullptr, 0);
    return 1;
}

int AcctCliOnPvpUnlockAdded(const void * record, void *) {
    const auto & r = Rec<RecPvpAdd>(record);
    if (KnownUpgrade(r.code, r.upgrade))
        AcctCliPvpAdd(r.upgrade, r.quiet, r.count, r.words);
    return 1;
}

int AcctCliOnPvpUnlockPending(const void * record, void *) {
    const auto & r = Rec<RecPvpPending>(record);
    if (KnownUpgrade(r.code, r.upgrade))
        AcctCliPvpPending(r.upgrade, r.count, r.words);
    return 1;
}

int AcctCliOnPvpUnlocksCommit(const void *, void *) {
    // The record is not read; the commit works on what the pending messages left in the context.
    AcctCliPvpCommit();
    return 1;
}

int AcctCliOnSkillUnlocked(const void * record, void *) {
    const auto & r = Rec<RecSkill>(record);
    AcctCliBitSet(&AcctCliGetContext()->unlocks.skills, r.skill);
    if (!r.quiet)
        AcctCliPost(UI_MSG_ACCOUNT_SKILL_UNLOCKED, r.skill);
    return 1;
}

int AcctCliOnSkillUnlocksSet(const void * record, void *) {
    const auto & r = Rec<RecSkills>(record);
    SetAll(&AcctCliGetContext()->unlocks.skills, r.count, r.words);
    FrBroadcastMessage(UI_MSG_ACCOUNT_SKILL_UNLOCKS_SET, nullptr, 0);
    return 1;
}
