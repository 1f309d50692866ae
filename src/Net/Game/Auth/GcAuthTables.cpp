// The auth group (channel 3): the requests and notices the client sends to the
// authentication server and what that server sends back.
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// A row starts with its message number, followed by one descriptor per field in wire order. The
// number in brackets is the field's room, and every list descriptor is followed by LIST. Numbers
// 19, 21, 28, 30, 36 and 47 have no outgoing row.
constexpr uint32_t kAuthOut0[] = {0, U32};
constexpr uint32_t kAuthOut1[] = {1, Str(32), Str(32)};
constexpr uint32_t kAuthOut2[] = {2, U32, Blob(16)};
constexpr uint32_t kAuthOut3[] = {3, U32, Str(64), Blob2(20), Str(26)};
constexpr uint32_t kAuthOut4[] = {4, U32, U32, Blob2(20), Str(64), Str(20), Str(20)};
constexpr uint32_t kAuthOut5[] = {5, U32, U32, Blob2(20), Blob2(20), Str(64)};
constexpr uint32_t kAuthOut6[] = {6, U32, U32};
constexpr uint32_t kAuthOut7[] = {7, U32, Str(20)};
constexpr uint32_t kAuthOut8[] = {8, U32, Str(20)};
constexpr uint32_t kAuthOut9[] = {9, U32, Str(20), U8List(64), LIST};
constexpr uint32_t kAuthOut10[] = {10, U32, Str(20)};
constexpr uint32_t kAuthOut11[] = {11, U32, U32, U32, U32};
constexpr uint32_t kAuthOut12[] = {12, U32, U32, Blob(16)};
constexpr uint32_t kAuthOut13[] = {13, U32};
constexpr uint32_t kAuthOut14[] = {14, U32};
constexpr uint32_t kAuthOut15[] = {15, U8List(92), LIST, Blob(16)};
constexpr uint32_t kAuthOut16[] = {16, U32};
constexpr uint32_t kAuthOut17[] = {17, Str(256)};
constexpr uint32_t kAuthOut18[] = {18, U32, U32, Blob2(20), Str(64), Str(104), Str(20), Str(20)};
constexpr uint32_t kAuthOut20[] = {20, U32, U32, Str(64), Str(64), Str(256)};
constexpr uint32_t kAuthOut22[] = {22, U32};
constexpr uint32_t kAuthOut23[] = {23, U32};
constexpr uint32_t kAuthOut24[] = {24, U32, Str(64)};
constexpr uint32_t kAuthOut25[] = {25, U32, U32, Blob2(20), Blob2(20)};
constexpr uint32_t kAuthOut26[] = {26, U32, U32, Str(20), Str(20)};
constexpr uint32_t kAuthOut27[] = {27, U32, Blob(16), Str(20)};
constexpr uint32_t kAuthOut29[] = {29, U32, U32};
// The 16 string sizes are repeated in UNITS in GcStorePurchaseWithAddress, in the same order, so a
// change to one must be made in the other. That function supplies the last five of the six words.
constexpr uint32_t kAuthOut31[] = {31, U32, U32, U32, U32, U32, U32, Str(64), Str(16), Str(256), Str(32), Str(28), Str(28), Str(32), Str(32), Str(28), Str(4), Str(32), Str(4), Str(28), Str(12), Str(20), Str(64)};
constexpr uint32_t kAuthOut32[] = {32, U32, U8List(512), LIST};
constexpr uint32_t kAuthOut33[] = {33, U32, U32};
constexpr uint32_t kAuthOut34[] = {34, U32};
constexpr uint32_t kAuthOut35[] = {35, U32};
constexpr uint32_t kAuthOut37[] = {37, U32, U32, U32, U32, U32, Blob(16)};
constexpr uint32_t kAuthOut38[] = {38, U8};
// Rows 39 and 48 have the same shape, which lets one function, Catalog, send either.
constexpr uint32_t kAuthOut39[] = {39, U32};
constexpr uint32_t kAuthOut40[] = {40, U32, Str(28), Str(28), Str(32), Str(32), Str(12), Str(28), Str(28)};
constexpr uint32_t kAuthOut41[] = {41, U32, U32, U32, U32, U32, U32};
constexpr uint32_t kAuthOut42[] = {42, U32, Str(20), Str(20)};
// Both lists have room for 128 entries, and GcStoreRequestPrices fills them with the same count.
constexpr uint32_t kAuthOut43[] = {43, U32, U32List(128), LIST, U32List(128), LIST};
// Nearly the layout of 54: this row has no Blob(256) after the words and carries one more string,
// Str(6), before the lists.
constexpr uint32_t kAuthOut44[] = {44, U32, U32, U32, U32, U32, U32, Str(32), Str(64), Str(64), Str(28), Str(4), Str(4), Str(12), Str(8), Str(32), Str(28), Str(64), Str(64), Str(10), Str(6), U32List(128), LIST, U32List(128), LIST};
constexpr uint32_t kAuthOut45[] = {45, U32};
// The one outgoing message that is only a number, with no fields.
constexpr uint32_t kAuthOut46[] = {46};
constexpr uint32_t kAuthOut48[] = {48, U32};
constexpr uint32_t kAuthOut49[] = {49, U32};
constexpr uint32_t kAuthOut50[] = {50, U32, Str(10)};
// GcStorePhonePurchase fills the last three words and the string, and checks the phone text
// against the same 18.
constexpr uint32_t kAuthOut51[] = {51, U32, U32, U32, U32, Str(18)};
constexpr uint32_t kAuthOut52[] = {52, U32, U32, U32};
constexpr uint32_t kAuthOut53[] = {53, U32};
// Filled by GcStoreCheckout: Blob(256) takes the encrypted block and the first of the two Str(4)
// fields the two-character tail. The other twelve strings match that function's UNITS, so sizes
// and order must change together.
constexpr uint32_t kAuthOut54[] = {54, U32, U32, U32, U32, U32, U32, Blob(256), Str(32), Str(64), Str(64), Str(28), Str(4), Str(4), Str(12), Str(8), Str(32), Str(28), Str(64), Str(64), Str(10), U32List(128), LIST, U32List(128), LIST};
constexpr uint32_t kAuthOut55[] = {55, U32, Str(20), Str(20)};
constexpr uint32_t kAuthOut56[] = {56, U32, Blob(16), Blob(16), Str(20), Str(20)};

// Incoming rows use the same form with their own numbering, so row 31 here is unrelated to
// outgoing row 31. Numbers 6, 14, 15, 21, 24, 25 and 37 are absent.
constexpr uint32_t kAuthIn0[] = {0, U32};
constexpr uint32_t kAuthIn1[] = {1, U32, U32, U32, U32};
constexpr uint32_t kAuthIn2[] = {2, U32, U32};
constexpr uint32_t kAuthIn3[] = {3, U32, U32};
constexpr uint32_t kAuthIn4[] = {4, U32, Str(2048)};
constexpr uint32_t kAuthIn5[] = {5, U32, Str(28), Str(28), Str(32), Str(32), Str(12), Str(28), Str(28)};
constexpr uint32_t kAuthIn7[] = {7, U32, Blob(16), U32, Str(20), U8List(64), LIST};
constexpr uint32_t kAuthIn8[] = {8, U32, U32, Blob(24), U32};
constexpr uint32_t kAuthIn9[] = {9, U32, U32, U32, Blob(24), U32};
constexpr uint32_t kAuthIn10[] = {10, U32, U32, Blob(16), Str(20)};
constexpr uint32_t kAuthIn11[] = {11, U32, Blob(16), Str(20), Str(20)};
constexpr uint32_t kAuthIn12[] = {12, U32, Str(20), Str(256)};
constexpr uint32_t kAuthIn13[] = {13, U32, U32, Str(256), Str(256)};
constexpr uint32_t kAuthIn16[] = {16, U32, U32, Blob(16), Str(20), Str(20), Str(256)};
constexpr uint32_t kAuthIn17[] = {17, U32, U32, U32, Blob(8), Blob(8), Blob(16), Blob(16), U32, U8List(200), LIST, U8, U32};
constexpr uint32_t kAuthIn18[] = {18, U32, U32, Blob(16), Str(20), Str(20), Str(256)};
constexpr uint32_t kAuthIn19[] = {19, U32};
constexpr uint32_t kAuthIn20[] = {20, U32, U32};
constexpr uint32_t kAuthIn22[] = {22, U32, U8List(2048), LIST};
// The only incoming row that does not begin with a U32 field.
constexpr uint32_t kAuthIn23[] = {23, U8List(4096), LIST};
constexpr uint32_t kAuthIn26[] = {26, U32, Group(11), U8, U8};
constexpr uint32_t kAuthIn27[] = {27, U32, U32, U32, U32};
// Read through ValueReply: the first U32 is the sequence, the second the value. Row 38 has the
// same shape, and OnValue takes both.
constexpr uint32_t kAuthIn28[] = {28, U32, U32};
constexpr uint32_t kAuthIn29[] = {29, U32, U32, U32};
// Nine words: the sequence, then the eight values of PurchaseReply.
constexpr uint32_t kAuthIn30[] = {30, U32, U32, U32, U32, U32, U32, U32, U32, U32};
// The room of 16 must equal the array length in ListsReply; another size would shift countB and
// the list after it.
constexpr uint32_t kAuthIn31[] = {31, U32, U32List(16), LIST, U32List(16), LIST};
constexpr uint32_t kAuthIn32[] = {32, U32, U16, U8, U8, Str(20)};
constexpr uint32_t kAuthIn33[] = {33, U32, U16, U8, U8, Str(20)};
constexpr uint32_t kAuthIn34[] = {34, U32, Blob(12)};
// After the sequence, these fields must match GcCatalogEntry, which the catalog handler copies
// whole.
constexpr uint32_t kAuthIn35[] = {35, U32, U32, Blob(16), Blob(16), Blob(16), Str(16)};
// ConfirmReply reads this row as the sequence, two values, then the strings a, b and c.
constexpr uint32_t kAuthIn36[] = {36, U32, U32, U32, Str(4), Str(20), Str(16)};
constexpr uint32_t kAuthIn38[] = {38, U32, U32};

// A row has to be listed here to be registered. Because of the gaps a position is not a message
// number: entry 19 is already message 20.
const MsgOutEntry kOutgoing[] = {
    GC_OUT(kAuthOut0),
    GC_OUT(kAuthOut1),
    GC_OUT(kAuthOut2),
    GC_OUT(kAuthOut3),
    GC_OUT(kAuthOut4),
    GC_OUT(kAuthOut5),
    GC_OUT(kAuthOut6),
    GC_OUT(kAuthOut7),
    GC_OUT(kAuthOut8),
    GC_OUT(kAuthOut9),
    GC_OUT(kAuthOut10),
    GC_OUT(kAuthOut11),
    GC_OUT(kAuthOut12),
    GC_OUT(kAuthOut13),
    GC_OUT(kAuthOut14),
    GC_OUT(kAuthOut15),
    GC_OUT(kAuthOut16),
    GC_OUT(kAuthOut17),
    GC_OUT(kAuthOut18),
    GC_OUT(kAuthOut20),
    GC_OUT(kAuthOut22),
    GC_OUT(kAuthOut23),
    GC_OUT(kAuthOut24),
    GC_OUT(kAuthOut25),
    GC_OUT(kAuthOut26),
    GC_OUT(kAuthOut27),
    GC_OUT(kAuthOut29),
    GC_OUT(kAuthOut31),
    GC_OUT(kAuthOut32),
    GC_OUT(kAuthOut33),
    GC_OUT(kAuthOut34),
    GC_OUT(kAuthOut35),
    GC_OUT(kAuthOut37),
    GC_OUT(kAuthOut38),
    GC_OUT(kAuthOut39),
    GC_OUT(kAuthOut40),
    GC_OUT(kAuthOut41),
    GC_OUT(kAuthOut42),
    GC_OUT(kAuthOut43),
    GC_OUT(kAuthOut44),
    GC_OUT(kAuthOut45),
    GC_OUT(kAuthOut46),
    GC_OUT(kAuthOut48),
    GC_OUT(kAuthOut49),
    GC_OUT(kAuthOut50),
    GC_OUT(kAuthOut51),
    GC_OUT(kAuthOut52),
    GC_OUT(kAuthOut53),
    GC_OUT(kAuthOut54),
    GC_OUT(kAuthOut55),
    GC_OUT(kAuthOut56),
};

// Every incoming row shares one handler, so telling the messages apart is left to GcAuthOnMessage.
// Positions and numbers part here too: entry 6 is message 7.
const MsgInEntry kIncoming[] = {
    GC_IN(kAuthIn0, GcAuthOnMessage),
    GC_IN(kAuthIn1, GcAuthOnMessage),
    GC_IN(kAuthIn2, GcAuthOnMessage),
    GC_IN(kAuthIn3, GcAuthOnMessage),
    GC_IN(kAuthIn4, GcAuthOnMessage),
    GC_IN(kAuthIn5, GcAuthOnMessage),
    GC_IN(kAuthIn7, GcAuthOnMessage),
    GC_IN(kAuthIn8, GcAuthOnMessage),
    GC_IN(kAuthIn9, GcAuthOnMessage),
    GC_IN(kAuthIn10, GcAuthOnMessage),
    GC_IN(kAuthIn11, GcAuthOnMessage),
    GC_IN(kAuthIn12, GcAuthOnMessage),
    GC_IN(kAuthIn13, GcAuthOnMessage),
    GC_IN(kAuthIn16, GcAuthOnMessage),
    GC_IN(kAuthIn17, GcAuthOnMessage),
    GC_IN(kAuthIn18, GcAuthOnMessage),
    GC_IN(kAuthIn19, GcAuthOnMessage),
    GC_IN(kAuthIn20, GcAuthOnMessage),
    GC_IN(kAuthIn22, GcAuthOnMessage),
    GC_IN(kAuthIn23, GcAuthOnMessage),
    GC_IN(kAuthIn26, GcAuthOnMessage),
    GC_IN(kAuthIn27, GcAuthOnMessage),
    GC_IN(kAuthIn28, GcAuthOnMessage),
    GC_IN(kAuthIn29, GcAuthOnMessage),
    GC_IN(kAuthIn30, GcAuthOnMessage),
    GC_IN(kAuthIn31, GcAuthOnMessage),
    GC_IN(kAuthIn32, GcAuthOnMessage),
    GC_IN(kAuthIn33, GcAuthOnMessage),
    GC_IN(kAuthIn34, GcAuthOnMessage),
    GC_IN(kAuthIn35, GcAuthOnMessage),
    GC_IN(kAuthIn36, GcAuthOnMessage),
    GC_IN(kAuthIn38, GcAuthOnMessage),
};

// Numbers 0 to 56 less the six gaps make 51. Adding or dropping an entry means changing this count
// as well.
static_assert(sizeof(kOutgoing) / sizeof(kOutgoing[0]) == 51);
// Numbers 0 to 38 less the seven gaps make 32.
static_assert(sizeof(kIncoming) / sizeof(kIncoming[0]) == 32);

} // namespace

// The result points into the constant tables above, which live as long as the program, so the
// caller has nothing to free.
GcProtocolTables GcAuthProtocolTables() {
    return {kOutgoing, sizeof(kOutgoing) / sizeof(kOutgoing[0]), kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}

// GcUnregisterAuthProtocol names the same channel and the same 0, and the two calls must stay in
// step.
void GcRegisterAuthProtocol() {
    const GcProtocolTables t = GcAuthProtocolTables();
    MsgRegisterProtocol(GC_AUTH_CHANNEL, 0, t.outgoing, t.outCount, t.incoming, t.inCount);
}

void GcUnregisterAuthProtocol() {
    MsgUnregisterProtocol(GC_AUTH_CHANNEL, 0);
}
