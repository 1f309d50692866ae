// The account group (channel 0): server messages only, handled by the account client.
#include "Client/Account/AcctCli.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// The first number of each list is the message code; the entries after it describe the fields in
// their order in the message.
constexpr uint32_t kAcctIn16[] = {16, U16, U16, U16};
constexpr uint32_t kAcctIn17[] = {17, U8};
constexpr uint32_t kAcctIn18[] = {18, U16};
constexpr uint32_t kAcctIn19[] = {19, U16};
constexpr uint32_t kAcctIn20[] = {20, U8};
constexpr uint32_t kAcctIn21[] = {21, U8, U32, U32};
constexpr uint32_t kAcctIn22[] = {22, U8, U32};
// The 122 is the size given for the text field.
constexpr uint32_t kAcctIn23[] = {23, Str(122)};
constexpr uint32_t kAcctIn24[] = {24, U8, U8, U32, U32, U8};
constexpr uint32_t kAcctIn25[] = {25, U32List(8), LIST};
// Same shape as message 25, with 128 in place of 8.
constexpr uint32_t kAcctIn26[] = {26, U16, U8, Group(64), U32};
// Differs from message 27 by the U8 between the U16 and the group, so the two lists cannot be
// shared.
constexpr uint32_t kAcctIn27[] = {27, U16, Group(64), U32};
// A code with no fields behind it.
constexpr uint32_t kAcctIn28[] = {28};
constexpr uint32_t kAcctIn29[] = {29, U16, U8};
constexpr uint32_t kAcctIn30[] = {30, U32List(128), LIST};

// Each row ties a field list to the handler of that message. The handler relies on that layout, so
// the two must change together.
const MsgInEntry kIncoming[] = {
    GC_IN(kAcctIn16, AcctCliOnFeatureSet),
    GC_IN(kAcctIn17, AcctCliOnHeroUnlockRemoved),
    GC_IN(kAcctIn18, AcctCliOnPvpUnlockRemoved),
    GC_IN(kAcctIn19, AcctCliOnSkillUnlockRemoved),
    GC_IN(kAcctIn20, AcctCliOnTimedEntryRemoved),
    GC_IN(kAcctIn21, AcctCliOnTimedEntrySet),
    GC_IN(kAcctIn22, AcctCliOnTimedEntryTime),
    GC_IN(kAcctIn23, AcctCliOnText),
    GC_IN(kAcctIn24, AcctCliOnHeroUnlocked),
    GC_IN(kAcctIn25, AcctCliOnHeroUnlocksSet),
    GC_IN(kAcctIn26, AcctCliOnPvpUnlockAdded),
    GC_IN(kAcctIn27, AcctCliOnPvpUnlockPending),
    GC_IN(kAcctIn28, AcctCliOnPvpUnlocksCommit),
    GC_IN(kAcctIn29, AcctCliOnSkillUnlocked),
    GC_IN(kAcctIn30, AcctCliOnSkillUnlocksSet),
};

} // namespace

GcProtocolTables AcctMsgProtocolTables() {
    // No outgoing table, hence null and 0. The incoming count comes from the array, so an added
    // row is counted without further edits.
    return {nullptr, 0, kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}
