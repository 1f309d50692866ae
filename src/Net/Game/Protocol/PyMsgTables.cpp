// The party group (channel 0): the server's messages go straight to the party client's handlers.
#include "Client/Party/PyCli.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// Describes each party message as an array of words: the message number first, then its field
// descriptors in order. The outgoing layouts are gathered in kOutgoing, and the incoming ones are
// paired in kIncoming with the handler that takes them. PyMsgProtocolTables hands both tables and
// their row counts to the layer, which registers them on channel 0 at the start and asks for them
// again at shutdown to unregister them. A new message needs a layout and a row, since a layout
// without a row is never registered.
constexpr uint32_t kPyOut159[] = {159};
constexpr uint32_t kPyOut160[] = {160};
constexpr uint32_t kPyOut161[] = {161};
constexpr uint32_t kPyOut162[] = {162, U8};
constexpr uint32_t kPyOut163[] = {163, U16};
constexpr uint32_t kPyOut164[] = {164, U16};
constexpr uint32_t kPyOut165[] = {165, U16};
constexpr uint32_t kPyOut166[] = {166, U16};
constexpr uint32_t kPyOut167[] = {167, U16};
constexpr uint32_t kPyOut168[] = {168, Str(20)};
constexpr uint32_t kPyOut169[] = {169};
constexpr uint32_t kPyOut170[] = {170};
constexpr uint32_t kPyOut171[] = {171, U8, Str(64)};
constexpr uint32_t kPyOut172[] = {172, U8};
constexpr uint32_t kPyOut173[] = {173, U16, U32, U8};
constexpr uint32_t kPyOut174[] = {174};
constexpr uint32_t kPyOut175[] = {175, U16};
constexpr uint32_t kPyOut176[] = {176, U16};
constexpr uint32_t kPyOut177[] = {177, U8, Str(32), U16};
constexpr uint32_t kPyOut178[] = {178};
constexpr uint32_t kPyOut179[] = {179, U16};
constexpr uint32_t kPyOut180[] = {180, U16};
constexpr uint32_t kPyOut181[] = {181, U8};
constexpr uint32_t kPyOut182[] = {182, U8};
constexpr uint32_t kPyOut183[] = {183, Blob(16), U8};
constexpr uint32_t kPyOut184[] = {184, U16, U8, U16, U8, U8};
constexpr uint32_t kPyOut185[] = {185, U8};

// A handler knows its record only by this layout: the number comes first and the values follow in
// the order given here. A changed layout therefore needs the same change in its handler.
constexpr uint32_t kPyIn439[] = {439, U16, U8};
constexpr uint32_t kPyIn440[] = {440, U8, U8, Str(32), U32, U8, U32};
constexpr uint32_t kPyIn441[] = {441};
// Field for field the same as 440. Only the number, and through it the row in kIncoming, decides
// whether an entry goes to PyCliOnPartyListAdd or to PyCliOnPartyListAddQuiet.
constexpr uint32_t kPyIn442[] = {442, U8, U8, Str(32), U32, U8, U32};
constexpr uint32_t kPyIn443[] = {443};
constexpr uint32_t kPyIn444[] = {444, U8};
constexpr uint32_t kPyIn445[] = {445, U8};
constexpr uint32_t kPyIn446[] = {446};
constexpr uint32_t kPyIn447[] = {447};
// Str counts 16-bit units, not bytes. The server notice's two Str(256) fields are read as 2 * 256
// * 2 = 1024 bytes, so this text takes 122 * 2 = 244 bytes of the record.
constexpr uint32_t kPyIn448[] = {448, U16, U8, Str(122)};
constexpr uint32_t kPyIn449[] = {449, U8};
constexpr uint32_t kPyIn450[] = {450, U32};
constexpr uint32_t kPyIn451[] = {451, U8};
constexpr uint32_t kPyIn452[] = {452, U16, U16, Str(20), U8, U8};
constexpr uint32_t kPyIn453[] = {453, U16, U16};
constexpr uint32_t kPyIn454[] = {454, U16};
constexpr uint32_t kPyIn455[] = {455, U16, U16, U16, U8, U8};
constexpr uint32_t kPyIn456[] = {456, U16, U16, U16};
constexpr uint32_t kPyIn457[] = {457, U16};
constexpr uint32_t kPyIn458[] = {458, U16};
constexpr uint32_t kPyIn459[] = {459, U16};
constexpr uint32_t kPyIn460[] = {460, U16};
constexpr uint32_t kPyIn461[] = {461, U16};
constexpr uint32_t kPyIn462[] = {462, U16};
constexpr uint32_t kPyIn463[] = {463, U8};
constexpr uint32_t kPyIn464[] = {464, U16, U16, U8};
// 465 to 469 share one layout of two U16, so a handler swapped among their rows would still get a
// well-formed record and the tables would not show the mistake.
constexpr uint32_t kPyIn465[] = {465, U16, U16};
constexpr uint32_t kPyIn466[] = {466, U16, U16};
constexpr uint32_t kPyIn467[] = {467, U16, U16};
constexpr uint32_t kPyIn468[] = {468, U16, U16};
constexpr uint32_t kPyIn469[] = {469, U16, U16};
constexpr uint32_t kPyIn470[] = {470, U16, U16, U8};
constexpr uint32_t kPyIn471[] = {471, U16};
constexpr uint32_t kPyIn472[] = {472, U16};
constexpr uint32_t kPyIn473[] = {473, Str(122)};
constexpr uint32_t kPyIn474[] = {474};
constexpr uint32_t kPyIn475[] = {475, U8};
// The one party layout built from lists. Descriptors have no names and are told apart by their
// place, so the order of the list, the group and the three U32 after it must stay as it is.
constexpr uint32_t kPyIn476[] = {476, U16List(16), LIST, Group(16), U32, U32, U32};
constexpr uint32_t kPyIn477[] = {477};
constexpr uint32_t kPyIn478[] = {478, U8, U8, Str(122)};
constexpr uint32_t kPyIn479[] = {479, U16, U8};
constexpr uint32_t kPyIn480[] = {480, U16, U16};
constexpr uint32_t kPyIn481[] = {481, U16, U16};
// Thirteen fields after the number. One inserted in the middle moves every later value, including
// both texts, away from where the handler expects it.
constexpr uint32_t kPyIn482[] = {482, U16, U16, U8, U8, U8, U8, U8, Str(32), Str(20), U8, U8, U8, U32};
constexpr uint32_t kPyIn483[] = {483, U16};
constexpr uint32_t kPyIn484[] = {484, U16};
constexpr uint32_t kPyIn485[] = {485, U16, U8, U8};
// The numbers skip 486, so from here on a row's index is no longer its number minus 439: 485 is at
// index 46, but 487 is at 47, not 48.
constexpr uint32_t kPyIn487[] = {487, U16, U8, U8};
constexpr uint32_t kPyIn488[] = {488, U8};
constexpr uint32_t kPyIn489[] = {489, Str(122)};
constexpr uint32_t kPyIn490[] = {490, U8};
constexpr uint32_t kPyIn491[] = {491, U8};

// One row for each number from 159 to 185, 27 in all. The count is taken from the array's size, so
// a row can be added without changing a number elsewhere.
const MsgOutEntry kOutgoing[] = {
    GC_OUT(kPyOut159),
    GC_OUT(kPyOut160),
    GC_OUT(kPyOut161),
    GC_OUT(kPyOut162),
    GC_OUT(kPyOut163),
    GC_OUT(kPyOut164),
    GC_OUT(kPyOut165),
    GC_OUT(kPyOut166),
    GC_OUT(kPyOut167),
    GC_OUT(kPyOut168),
    GC_OUT(kPyOut169),
    GC_OUT(kPyOut170),
    GC_OUT(kPyOut171),
    GC_OUT(kPyOut172),
    GC_OUT(kPyOut173),
    GC_OUT(kPyOut174),
    GC_OUT(kPyOut175),
    GC_OUT(kPyOut176),
    GC_OUT(kPyOut177),
    GC_OUT(kPyOut178),
    GC_OUT(kPyOut179),
    GC_OUT(kPyOut180),
    GC_OUT(kPyOut181),
    GC_OUT(kPyOut182),
    GC_OUT(kPyOut183),
    GC_OUT(kPyOut184),
    GC_OUT(kPyOut185),
};

const MsgInEntry kIncoming[] = {
    GC_IN(kPyIn439, PyCliOnOwnPartySet),
    GC_IN(kPyIn440, PyCliOnPartyListAdd),
    GC_IN(kPyIn441, PyCliOnPartyListClear),
    GC_IN(kPyIn442, PyCliOnPartyListAddQuiet),
    GC_IN(kPyIn443, PyCliOnPartyListRefresh),
    GC_IN(kPyIn444, PyCliOnPartyListRemove),
    GC_IN(kPyIn445, PyCliOnRequestRefused),
    GC_IN(kPyIn446, PyCliOnStateFlag40Set),
    GC_IN(kPyIn447, PyCliOnStateFlag40Clear),
    GC_IN(kPyIn448, PyCliOnMsg448),
    GC_IN(kPyIn449, PyCliOnRequestRefusedB),
    GC_IN(kPyIn450, PyCliOnMsg450),
    GC_IN(kPyIn451, PyCliOnMsg451),
    GC_IN(kPyIn452, PyCliOnMsg452),
    GC_IN(kPyIn453, PyCliOnMsg453),
    GC_IN(kPyIn454, PyCliOnMsg454),
    GC_IN(kPyIn455, PyCliOnMsg455),
    GC_IN(kPyIn456, PyCliOnMsg456),
    GC_IN(kPyIn457, PyCliOnMsg457),
    GC_IN(kPyIn458, PyCliOnMsg458),
    GC_IN(kPyIn459, PyCliOnMsg459),
    GC_IN(kPyIn460, PyCliOnMsg460),
    GC_IN(kPyIn461, PyCliOnMsg461),
    GC_IN(kPyIn462, PyCliOnMsg462),
    GC_IN(kPyIn463, PyCliOnMsg463),
    GC_IN(kPyIn464, PyCliOnMsg464),
    GC_IN(kPyIn465, PyCliOnMsg465),
    GC_IN(kPyIn466, PyCliOnMsg466),
    GC_IN(kPyIn467, PyCliOnMsg467),
    GC_IN(kPyIn468, PyCliOnMsg468),
    GC_IN(kPyIn469, PyCliOnMsg469),
    GC_IN(kPyIn470, PyCliOnMsg470),
    GC_IN(kPyIn471, PyCliOnMsg471),
    GC_IN(kPyIn472, PyCliOnMsg472),
    GC_IN(kPyIn473, PyCliOnMsg473),
    GC_IN(kPyIn474, PyCliOnMsg474),
    GC_IN(kPyIn475, PyCliOnMsg475),
    GC_IN(kPyIn476, PyCliOnMsg476),
    GC_IN(kPyIn477, PyCliOnMsg477),
    GC_IN(kPyIn478, PyCliOnMsg478),
    GC_IN(kPyIn479, PyCliOnMsg479),
    GC_IN(kPyIn480, PyCliOnMsg480),
    GC_IN(kPyIn481, PyCliOnMsg481),
    GC_IN(kPyIn482, PyCliOnMsg482),
    GC_IN(kPyIn483, PyCliOnMsg483),
    GC_IN(kPyIn484, PyCliOnMsg484),
    GC_IN(kPyIn485, PyCliOnMsg485),
    GC_IN(kPyIn487, PyCliOnMsg487),
    GC_IN(kPyIn488, PyCliOnMsg488),
    GC_IN(kPyIn489, PyCliOnMsg489),
    GC_IN(kPyIn490, PyCliOnMsg490),
    GC_IN(kPyIn491, PyCliOnMsg491),
};

} // namespace

// The division must stay in this file, where the arrays' full types are visible; on a pointer it
// would give a wrong count. Here it yields 27 outgoing and 52 incoming rows. The arrays have
// static storage, so the returned pointers stay valid and are the same for registering and
// unregistering.
GcProtocolTables PyMsgProtocolTables() {
    return {kOutgoing, sizeof(kOutgoing) / sizeof(kOutgoing[0]), kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}
