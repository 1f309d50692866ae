// The account client: the account's feature counters and what the account unlocked through play
// (heroes, skills, PvP upgrades). Fed by the game server's account messages; every change is
// announced with a notification.
#pragma once
#include <cstdint>
#include <string>

// Handlers of the account messages: each takes the decoded record and the parser's user value and
// returns non-zero to keep the connection.
int AcctCliOnFeatureSet(const void * record, void * user);
int AcctCliOnHeroUnlockRemoved(const void * record, void * user);
int AcctCliOnPvpUnlockRemoved(const void * record, void * user);
int AcctCliOnSkillUnlockRemoved(const void * record, void * user);
int AcctCliOnTimedEntryRemoved(const void * record, void * user);
int AcctCliOnTimedEntrySet(const void * record, void * user);
int AcctCliOnTimedEntryTime(const void * record, void * user);
int AcctCliOnText(const void * record, void * user);
int AcctCliOnHeroUnlocked(const void * record, void * user);
int AcctCliOnHeroUnlocksSet(const void * record, void * user);
int AcctCliOnPvpUnlockAdded(const void * record, void * user);
int AcctCliOnPvpUnlockPending(const void * record, void * user);
int AcctCliOnPvpUnlocksCommit(const void * record, void * user);
int AcctCliOnSkillUnlocked(const void * record, void * user);
int AcctCliOnSkillUnlocksSet(const void * record, void * user);

constexpr unsigned ACCTCLI_PROP_SLOT = 10;
constexpr uint32_t ACCTCLI_TEXT_UNITS = 122;

enum : uint32_t {
    UI_MSG_ACCOUNT_FEATURE_CHANGED      = 0x10000001,  // {id, value, used count}
    UI_MSG_ACCOUNT_HERO_UNLOCK_REMOVED  = 0x100000a5,  // the hero
    UI_MSG_ACCOUNT_PVP_UNLOCK_REMOVED   = 0x100000a6,  // the upgrade
    UI_MSG_ACCOUNT_SKILL_UNLOCK_REMOVED = 0x100000a7,  // the skill
    UI_MSG_ACCOUNT_HERO_UNLOCKED        = 0x100000bc,  // {hero, value, first, second}
    UI_MSG_ACCOUNT_HERO_UNLOCKS_SET     = 0x100000bd,
    UI_MSG_ACCOUNT_PVP_UNLOCK_ADDED     = 0x100000be,  // AcctCliPvpUnlockNotice
    UI_MSG_ACCOUNT_SKILL_UNLOCKED       = 0x100000c1,  // the skill
    UI_MSG_ACCOUNT_SKILL_UNLOCKS_SET    = 0x100000c2,
    UI_MSG_ACCOUNT_TEXT                 = 0x100000c4,  // the address of the text
    UI_MSG_ACCOUNT_UNLOCKS_COMMITTED    = 0x100000fa,
};

struct AcctCliPvpUnlockNotice {
    uint32_t         upgrade;
    const uint16_t * name;
    const uint16_t * description;
    uint32_t         image;   // FileId
};

bool   AcctCliRegisterContextSlot();
void * AcctCliContextCreate();
void   AcctCliContextDestroy(void * context);

uint32_t AcctCliGetFeatureValue(uint32_t feature);
uint32_t AcctCliGetFeatureRemaining(uint32_t feature);
// Empties the feature table and the pending PvP unlocks; the unlocks stay.
void     AcctCliReset();
void     AcctCliForwardGameHelper();

// Bit sets: bit n in word n / 32; the words and their count.
const uint32_t * AcctCliGetUnlockedSkills(uint32_t * count);
const uint32_t * AcctCliGetUnlockedPvpItems(uint32_t * count);
bool             AcctCliPvpUnlocksCommitted();
// The upgrade's name and description from the account's words when it is unlocked, else from the table.
void AcctCliUnlockGetItemName(uint32_t upgrade, uint32_t nameFlags, const uint16_t ** name,
                              const uint16_t ** description);

#ifdef OV_DEV
// The model as text, for tests.
std::string AcctCliDevDump();
#endif
