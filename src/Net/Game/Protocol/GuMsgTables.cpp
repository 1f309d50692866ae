// The guild group (channel 0): the server's messages go straight to the guild client's handlers.
#include "Client/Guild/GuCli.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// Describes the guild messages in both directions and gives the tables to the protocol layer.
// Outgoing layouts match the records built by the guild senders; incoming ones are joined directly
// to the guild client's handlers, with no glue routine between, so those handlers take the record
// itself. A field changed here therefore has to be changed in the sender or handler as well.
constexpr uint32_t kGuOut186[] = {186, U32, Str(20)};
constexpr uint32_t kGuOut187[] = {187, U32, Str(20)};
constexpr uint32_t kGuOut188[] = {188, U32, Str(32), U8};
// Accept and decline, 189 and 190, have the same fields, so the number alone tells them apart.
constexpr uint32_t kGuOut189[] = {189, U32, Blob(16), U8};
constexpr uint32_t kGuOut190[] = {190, U32, Blob(16), U8};
constexpr uint32_t kGuOut191[] = {191, U32, Str(20)};
constexpr uint32_t kGuOut192[] = {192, U32, U16};
constexpr uint32_t kGuOut193[] = {193, U32, Str(20)};
constexpr uint32_t kGuOut194[] = {194, U32};
constexpr uint32_t kGuOut195[] = {195, U32};
constexpr uint32_t kGuOut196[] = {196, U32, Str(20)};
constexpr uint32_t kGuOut197[] = {197, U32, Str(256)};
constexpr uint32_t kGuOut198[] = {198, U32, U8, Str(32)};

// Message 283 begins with the same three fields; this one adds a U32 at the end.
constexpr uint32_t kGuIn281[] = {281, U16, Blob(16), U8, U32};
constexpr uint32_t kGuIn282[] = {282, Blob(16)};
constexpr uint32_t kGuIn283[] = {283, U16, Blob(16), U8};
constexpr uint32_t kGuIn284[] = {284};
// With a 4-byte word per number and 2 bytes per text unit, as in the gadget glue, Str(32) starts
// at 20, Str(6) at 84 and the next U8 at 96.
constexpr uint32_t kGuIn285[] = {285, U16, U8, U8, U32, Str(32), Str(6), U8, U8, U8, U8, U8, U16, U8};
constexpr uint32_t kGuIn286[] = {286, U32, U8};
constexpr uint32_t kGuIn287[] = {287};
constexpr uint32_t kGuIn288[] = {288, U8};
constexpr uint32_t kGuIn289[] = {289, U16, U32};
constexpr uint32_t kGuIn290[] = {290, U32, Str(64)};
constexpr uint32_t kGuIn291[] = {291, U16, Blob(16), Str(32), Str(6), U8, U8, U8, U8, U8, U8, U16, U8, U8, U32, U8};
// The first ten fields equal those of 291. Then a seventh U8 comes before the U16, and three more
// U32 before the last U8, so the offsets of 291 do not fit beyond that point.
constexpr uint32_t kGuIn292[] = {292, U16, Blob(16), Str(32), Str(6), U8, U8, U8, U8, U8, U8, U8, U16, U8, U8, U32,
                                 U32, U32, U32, U8};
constexpr uint32_t kGuIn293[] = {293, U16, U8, U32};
constexpr uint32_t kGuIn294[] = {294, Blob(16), Str(32), Str(6), Str(20), U32, U32, U8};
constexpr uint32_t kGuIn295[] = {295, Blob(16), U8};
constexpr uint32_t kGuIn296[] = {296, U16, U32};
constexpr uint32_t kGuIn297[] = {297, U16, U8};
// By the same spacing the three Str(20) take 40 bytes each from 4 on, so Str(64) starts at 124 and
// the first U32 at 252.
constexpr uint32_t kGuIn298[] = {298, Str(20), Str(20), Str(20), Str(64), U32, U32, U32, U32, U8};
// Messages 299, 300 and 301 share one layout, so a handler attached to the wrong one would still
// read a valid text.
constexpr uint32_t kGuIn299[] = {299, Str(20)};
constexpr uint32_t kGuIn300[] = {300, Str(20)};
constexpr uint32_t kGuIn301[] = {301, Str(20)};
constexpr uint32_t kGuIn302[] = {302, U32, Str(64)};
constexpr uint32_t kGuIn303[] = {303, U32, U32};
constexpr uint32_t kGuIn304[] = {304, U8};
constexpr uint32_t kGuIn305[] = {305, U16};
// The long text comes first: its 512 bytes put the Str(20) at 516.
constexpr uint32_t kGuIn306[] = {306, Str(256), Str(20)};
constexpr uint32_t kGuIn307[] = {307, U16, U32};
constexpr uint32_t kGuIn308[] = {308};
constexpr uint32_t kGuIn309[] = {309, U32, U8};
constexpr uint32_t kGuIn310[] = {310, U32};
constexpr uint32_t kGuIn311[] = {311};

// A new request needs both its layout above and a row here.
const MsgOutEntry kOutgoing[] = {
    GC_OUT(kGuOut186),
    GC_OUT(kGuOut187),
    GC_OUT(kGuOut188),
    GC_OUT(kGuOut189),
    GC_OUT(kGuOut190),
    GC_OUT(kGuOut191),
    GC_OUT(kGuOut192),
    GC_OUT(kGuOut193),
    GC_OUT(kGuOut194),
    GC_OUT(kGuOut195),
    GC_OUT(kGuOut196),
    GC_OUT(kGuOut197),
    GC_OUT(kGuOut198),
};

// Messages 284 and 308 both carry no fields but have separate handlers, so their rows are not
// interchangeable.
const MsgInEntry kIncoming[] = {
    GC_IN(kGuIn281, GuCliOnAllianceGuildAdd),
    GC_IN(kGuIn282, GuCliOnAllianceGuildUpdate),
    GC_IN(kGuIn283, GuCliOnGuildSet),
    GC_IN(kGuIn284, GuCliOnGuildLeft),
    GC_IN(kGuIn285, GuCliOnGuildHallAdd),
    GC_IN(kGuIn286, GuCliOnGuildHallsUpdated),
    GC_IN(kGuIn287, GuCliOnMsg287),
    GC_IN(kGuIn288, GuCliOnMsg288),
    GC_IN(kGuIn289, GuCliOnMsg289),
    GC_IN(kGuIn290, GuCliOnEventAdd),
    GC_IN(kGuIn291, GuCliOnGuildInfo),
    GC_IN(kGuIn292, GuCliOnGuildInfoFull),
    GC_IN(kGuIn293, GuCliOnMsg293),
    GC_IN(kGuIn294, GuCliOnInvitationAdd),
    GC_IN(kGuIn295, GuCliOnInvitationRemove),
    GC_IN(kGuIn296, GuCliOnMsg296),
    GC_IN(kGuIn297, GuCliOnMsg297),
    GC_IN(kGuIn298, GuCliOnMemberAdd),
    GC_IN(kGuIn299, GuCliOnMemberRemove),
    GC_IN(kGuIn300, GuCliOnMsg300),
    GC_IN(kGuIn301, GuCliOnMemberUpdate),
    GC_IN(kGuIn302, GuCliOnMsg302),
    GC_IN(kGuIn303, GuCliOnMsg303),
    GC_IN(kGuIn304, GuCliOnMsg304),
    GC_IN(kGuIn305, GuCliOnMsg305),
    GC_IN(kGuIn306, GuCliOnGuildText),
    GC_IN(kGuIn307, GuCliOnMsg307),
    GC_IN(kGuIn308, GuCliOnGuildLeftB),
    GC_IN(kGuIn309, GuCliOnError),
    GC_IN(kGuIn310, GuCliOnMsg310),
    GC_IN(kGuIn311, GuCliOnMsg311),
};

} // namespace

// The counts come from the array sizes, so added rows are included without another edit.
GcProtocolTables GuMsgProtocolTables() {
    return {kOutgoing, sizeof(kOutgoing) / sizeof(kOutgoing[0]), kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}
