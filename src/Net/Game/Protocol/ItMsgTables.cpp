// The item group (channel 0): the server's messages go straight to the item client's handlers.
#include "Client/Item/ItCli.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// Describes the item messages in both directions and binds the incoming ones to functions. A
// layout is an array of 32-bit words, the message number first and the field codes after it.
// kOutgoing lists the layouts of requests, while kIncoming pairs each server layout with the
// handler that receives it, and ItMsgProtocolTables returns both lists with their lengths. Adding
// a message takes a layout, a line in the matching list, and a sender or handler that uses the
// same field order.
constexpr uint32_t kItOut107[] = {107, U32};
// The field codes are narrower than what ItCliSendUseItemOnItem passes: it fills three full words,
// but the last field is a U8, so value3 has to stay within 0 to 255.
constexpr uint32_t kItOut108[] = {108, U32, U32, U8};
constexpr uint32_t kItOut109[] = {109, U32, U8, U16, U8};
constexpr uint32_t kItOut110[] = {110, U16};
constexpr uint32_t kItOut111[] = {111, U32};
// A list takes two codes, the element type with its capacity and then LIST, so the array has four
// words for a message of two fields. The capacity of 4 is the same one ItCliSendApplyItems gives
// to List.
constexpr uint32_t kItOut112[] = {112, U32, U32List(4), LIST};
constexpr uint32_t kItOut113[] = {113, U32, U8};
constexpr uint32_t kItOut114[] = {114, U32, U32};
constexpr uint32_t kItOut115[] = {115, U32, U32};
constexpr uint32_t kItOut116[] = {116, U32, U32};
constexpr uint32_t kItOut117[] = {117, U32, U32};
constexpr uint32_t kItOut118[] = {118, U32};
constexpr uint32_t kItOut119[] = {119, U8, Group(6), U8, U32};
constexpr uint32_t kItOut120[] = {120, U32, U16, U8};
constexpr uint32_t kItOut121[] = {121, U16};
constexpr uint32_t kItOut122[] = {122, U8, U8};
constexpr uint32_t kItOut123[] = {123, U32, U32, U16, U8};
// Follows 123 directly, as the numbers have gaps. A position in the list is therefore not the
// number minus 107: this layout stands at index 17, not 18.
constexpr uint32_t kItOut125[] = {125, U16, U32, U32};
constexpr uint32_t kItOut126[] = {126};
constexpr uint32_t kItOut127[] = {127};
constexpr uint32_t kItOut128[] = {128};
constexpr uint32_t kItOut129[] = {129, U8};
constexpr uint32_t kItOut130[] = {130, U32, U32};
constexpr uint32_t kItOut131[] = {131, U32, U16, U8};
constexpr uint32_t kItOut132[] = {132, U32};
constexpr uint32_t kItOut133[] = {133, U8, U32};
constexpr uint32_t kItOut134[] = {134, U16, U32};
constexpr uint32_t kItOut135[] = {135};
constexpr uint32_t kItOut136[] = {136};
constexpr uint32_t kItOut137[] = {137, U8};
constexpr uint32_t kItOut138[] = {138, U8, U8};
constexpr uint32_t kItOut139[] = {139, U16};
// The list sits in the middle here, and three U8 fields follow its LIST code.
// ItCliSendAgentSetEquipment appends in the same order, with its three last words after the Halves
// call.
constexpr uint32_t kItOut140[] = {140, U16, U16, U16List(4), LIST, U8, U8, U8};
constexpr uint32_t kItOut141[] = {141, U8, U8, U8};

// Server messages are numbered apart from the requests, from 312 on. The fields come in the order
// the handler named beside this layout in kIncoming must expect, so reordering them here means
// changing that handler as well.
constexpr uint32_t kItIn312[] = {312, U32, U16, U32};
constexpr uint32_t kItIn313[] = {313, U32};
constexpr uint32_t kItIn314[] = {314, U32, U32};
constexpr uint32_t kItIn315[] = {315, U32, U8, Str(8), Str(8), Str(8), Str(8)};
constexpr uint32_t kItIn316[] = {316, U32, U32};
constexpr uint32_t kItIn317[] = {317, U32, Str(32)};
constexpr uint32_t kItIn318[] = {318, U32, U32};
constexpr uint32_t kItIn319[] = {319, U8, U32};
constexpr uint32_t kItIn320[] = {320, U32, U16, U8};
constexpr uint32_t kItIn321[] = {321, U16, U32, U16, U8};
constexpr uint32_t kItIn322[] = {322, U16, U8, U8, U16, U8, U32};
constexpr uint32_t kItIn323[] = {323, U16, U32};
constexpr uint32_t kItIn324[] = {324, U16, U32};
constexpr uint32_t kItIn325[] = {325, U16};
constexpr uint32_t kItIn326[] = {326, U16, U16};
constexpr uint32_t kItIn327[] = {327, U16, U8};
constexpr uint32_t kItIn328[] = {328, U16};
constexpr uint32_t kItIn329[] = {329, U16, U8, U16, U8, U32};
constexpr uint32_t kItIn330[] = {330, U16, U8, U32, U32};
constexpr uint32_t kItIn331[] = {331, U16, U8};
constexpr uint32_t kItIn332[] = {332, U16, U16, U8};
// The incoming numbers have gaps too: 332 is followed by 334, and 341 by 343.
constexpr uint32_t kItIn334[] = {334, U16, U32, U16, U8};
constexpr uint32_t kItIn335[] = {335, U16, U8, U8};
constexpr uint32_t kItIn336[] = {336, U16, U32};
constexpr uint32_t kItIn337[] = {337, U16, U16};
constexpr uint32_t kItIn338[] = {338, U16, U32};
constexpr uint32_t kItIn339[] = {339, U16, U32};
constexpr uint32_t kItIn340[] = {340, U16, U32};
constexpr uint32_t kItIn341[] = {341, U16, U32, U32};
constexpr uint32_t kItIn343[] = {343, U16, U32, U16, U8};
constexpr uint32_t kItIn344[] = {344, U32, U8, U8};
constexpr uint32_t kItIn345[] = {345, U32, U32};
constexpr uint32_t kItIn346[] = {346, U32};
constexpr uint32_t kItIn347[] = {347, U32, U32, U32, U32};
constexpr uint32_t kItIn348[] = {348, U8, U8};
constexpr uint32_t kItIn349[] = {349, U32, U16};
constexpr uint32_t kItIn350[] = {350, U32, U8};
constexpr uint32_t kItIn351[] = {351, U32, U32};
constexpr uint32_t kItIn352[] = {352, U16, Group(7), U8, U16, U8, U16, U16, U16, U16};
constexpr uint32_t kItIn353[] = {353, U32, U32};
// Has the same fields as 355. They stay separate layouts because the number is part of the array
// and each one leads to its own handler.
constexpr uint32_t kItIn354[] = {354, U32, U32, U8, U8, U16, U16, U8, U32, U32};
constexpr uint32_t kItIn355[] = {355, U32, U32, U8, U8, U16, U16, U8, U32, U32};
constexpr uint32_t kItIn356[] = {356, U32, U32, U32, Str(64), Group(64), U32};
// Begins with the nine fields of 354 and adds two U32, a Str(64), a Group(64) and a closing U32.
// 358 repeats this layout, so a change to the common part touches 354, 355, 357 and 358.
constexpr uint32_t kItIn357[] = {357, U32, U32, U8, U8, U16, U16, U8, U32, U32, U32, U32, Str(64), Group(64), U32};
constexpr uint32_t kItIn358[] = {358, U32, U32, U8, U8, U16, U16, U8, U32, U32, U32, U32, Str(64), Group(64), U32};
// At most three list elements after the two leading fields; 366 has the same shape under its own
// number.
constexpr uint32_t kItIn359[] = {359, U16, U32, U32List(3), LIST};
constexpr uint32_t kItIn360[] = {360};
constexpr uint32_t kItIn361[] = {361};
constexpr uint32_t kItIn362[] = {362};
constexpr uint32_t kItIn363[] = {363, U8};
constexpr uint32_t kItIn364[] = {364, U16, U16};
constexpr uint32_t kItIn365[] = {365, U8, U32};
constexpr uint32_t kItIn366[] = {366, U16, U32, U32List(3), LIST};
constexpr uint32_t kItIn367[] = {367};
constexpr uint32_t kItIn368[] = {368};
constexpr uint32_t kItIn369[] = {369, U8};

// Accepted; nothing depends on it.
int ItMsgRecv320(const void *, void *) {
    // Neither argument is read, so the three fields of kItIn320 are dropped. The function exists
    // because an entry in kIncoming names a handler next to its layout; the result is the same for
    // any content.
    return 1;
}

// Only layouts named here reach the caller of ItMsgProtocolTables; declaring an array above is not
// enough. The entries keep ascending number order, which makes an omission easy to spot against
// the declarations.
const MsgOutEntry kOutgoing[] = {
    GC_OUT(kItOut107),
    GC_OUT(kItOut108),
    GC_OUT(kItOut109),
    GC_OUT(kItOut110),
    GC_OUT(kItOut111),
    GC_OUT(kItOut112),
    GC_OUT(kItOut113),
    GC_OUT(kItOut114),
    GC_OUT(kItOut115),
    GC_OUT(kItOut116),
    GC_OUT(kItOut117),
    GC_OUT(kItOut118),
    GC_OUT(kItOut119),
    GC_OUT(kItOut120),
    GC_OUT(kItOut121),
    GC_OUT(kItOut122),
    GC_OUT(kItOut123),
    GC_OUT(kItOut125),
    GC_OUT(kItOut126),
    GC_OUT(kItOut127),
    GC_OUT(kItOut128),
    GC_OUT(kItOut129),
    GC_OUT(kItOut130),
    GC_OUT(kItOut131),
    GC_OUT(kItOut132),
    GC_OUT(kItOut133),
    GC_OUT(kItOut134),
    GC_OUT(kItOut135),
    GC_OUT(kItOut136),
    GC_OUT(kItOut137),
    GC_OUT(kItOut138),
    GC_OUT(kItOut139),
    GC_OUT(kItOut140),
    GC_OUT(kItOut141),
};

// Each line ties one layout to one function, and the pairing is by hand: nothing in the names
// enforces it, as kItIn321 goes to ItCliOnItemPlaced. A layout set beside the wrong handler would
// feed it fields in an order it doesn't expect.
const MsgInEntry kIncoming[] = {
    GC_IN(kItIn312, ItCliOnMsg312),
    GC_IN(kItIn313, ItCliOnMsg313),
    GC_IN(kItIn314, ItCliOnMsg314),
    GC_IN(kItIn315, ItCliOnMsg315),
    GC_IN(kItIn316, ItCliOnMsg316),
    GC_IN(kItIn317, ItCliOnMsg317),
    GC_IN(kItIn318, ItCliOnFileTable),
    GC_IN(kItIn319, ItCliOnMsg319),
    GC_IN(kItIn320, ItMsgRecv320),
    GC_IN(kItIn321, ItCliOnItemPlaced),
    GC_IN(kItIn322, ItCliOnBagCreated),
    GC_IN(kItIn323, ItCliOnGoldDelta),
    GC_IN(kItIn324, ItCliOnStorageGoldDelta),
    GC_IN(kItIn325, ItCliOnInventoryRemoved),
    GC_IN(kItIn326, ItCliOnMsg326),
    GC_IN(kItIn327, ItCliOnInventoryCreated),
    GC_IN(kItIn328, ItCliOnInventoryRemovedB),
    GC_IN(kItIn329, ItCliOnBagAdded),
    GC_IN(kItIn330, ItCliOnWeaponSetChanged),
    GC_IN(kItIn331, ItCliOnActiveWeaponSet),
    GC_IN(kItIn332, ItCliOnBagResized),
    GC_IN(kItIn334, ItCliOnItemMoved),
    GC_IN(kItIn335, ItCliOnBagsSwapped),
    GC_IN(kItIn336, ItCliOnItemRemoved),
    GC_IN(kItIn337, ItCliOnMsg337),
    GC_IN(kItIn338, ItCliOnGoldDeltaB),
    GC_IN(kItIn339, ItCliOnStorageGoldDeltaB),
    GC_IN(kItIn340, ItCliOnMsg340),
    GC_IN(kItIn341, ItCliOnItemsSwapped),
    GC_IN(kItIn343, ItCliOnContainerPlaced),
    GC_IN(kItIn344, ItCliOnMsg344),
    GC_IN(kItIn345, ItCliOnMsg345),
    GC_IN(kItIn346, ItCliOnMsg346),
    GC_IN(kItIn347, ItCliOnMsg347),
    GC_IN(kItIn348, ItCliOnMsg348),
    GC_IN(kItIn349, ItCliOnMsg349),
    GC_IN(kItIn350, ItCliOnMsg350),
    GC_IN(kItIn351, ItCliOnMsg351),
    GC_IN(kItIn352, ItCliOnMsg352),
    GC_IN(kItIn353, ItCliOnMsg353),
    GC_IN(kItIn354, ItCliOnMsg354),
    GC_IN(kItIn355, ItCliOnMsg355),
    GC_IN(kItIn356, ItCliOnMsg356),
    GC_IN(kItIn357, ItCliOnMsg357),
    GC_IN(kItIn358, ItCliOnMsg358),
    GC_IN(kItIn359, ItCliOnMsg359),
    GC_IN(kItIn360, ItCliOnMsg360),
    GC_IN(kItIn361, ItCliOnMsg361),
    GC_IN(kItIn362, ItCliOnMsg362),
    GC_IN(kItIn363, ItCliOnMsg363),
    GC_IN(kItIn364, ItCliOnMsg364),
    GC_IN(kItIn365, ItCliOnMsg365),
    GC_IN(kItIn366, ItCliOnMsg366),
    GC_IN(kItIn367, ItCliOnMsg367),
    GC_IN(kItIn368, ItCliOnMsg368),
    GC_IN(kItIn369, ItCliOnMsg369),
};

} // namespace

// The lengths come from the arrays themselves, 34 outgoing and 56 incoming entries, so they follow
// when a line is added. Both arrays have static storage, so the pointers stay valid after the
// return.
GcProtocolTables ItMsgProtocolTables() {
    return {kOutgoing, sizeof(kOutgoing) / sizeof(kOutgoing[0]), kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}
