// The mission group (channel 0): the server's messages go straight to the mission client's handlers.
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// Holds the layouts of the mission messages and the lists that put them to use. Requests appear in
// kOutgoing by layout alone; server messages appear in kIncoming as a layout and the function that
// takes them, mostly mission handlers with one from the party client. MsMsgProtocolTables returns
// both lists with their lengths. The layouts are constant data and depend on position: the first
// word is the message number, and the codes after it must be in the order the sender or handler
// uses.
constexpr uint32_t kMsOut142[] = {142};
constexpr uint32_t kMsOut143[] = {143};
constexpr uint32_t kMsOut144[] = {144};
// MsCliSendCreateCode145 appends a text of at most 20 and then 8 raw bytes, in this order and with
// these same limits.
constexpr uint32_t kMsOut145[] = {145, Str(20), Blob(8)};
constexpr uint32_t kMsOut146[] = {146};
constexpr uint32_t kMsOut147[] = {147, U16, U8};
constexpr uint32_t kMsOut148[] = {148, U32};
// Number 149 is skipped, so this layout is at index 7 of kOutgoing although 150 minus 142 is 8.
// Look a message up by its first word, not by its offset.
constexpr uint32_t kMsOut150[] = {150};
constexpr uint32_t kMsOut151[] = {151, Blob(16)};
constexpr uint32_t kMsOut152[] = {152, U8, U8};
// The one list among these requests. Its capacity of 112 bytes is the bound MsCliSendManifestMask
// asserts.
constexpr uint32_t kMsOut153[] = {153, U8List(112), LIST};
constexpr uint32_t kMsOut154[] = {154, U16};
constexpr uint32_t kMsOut155[] = {155, U8};
constexpr uint32_t kMsOut156[] = {156, U8};
// The three fields shrink from U32 to U16 to U8, while MsCliSendTourn157 takes all of them as
// uint32_t; value2 fits up to 65535 and value3 up to 255.
constexpr uint32_t kMsOut157[] = {157, U32, U16, U8};

constexpr uint32_t kMsIn371[] = {371, U8};
constexpr uint32_t kMsIn372[] = {372};
constexpr uint32_t kMsIn373[] = {373};
// With 23 fields this layout is easy to break by a miscount. 377 lists exactly the same fields for
// another handler, so compare the two after any edit.
constexpr uint32_t kMsIn374[] = {374, U32, U8, U32, U32, U32, U32, U32, U32, U8, U8, U8, U8, U8, U16, U16, U16, U16,
                                 U16, U32, U8, U8, U32, U8};
constexpr uint32_t kMsIn375[] = {375, U32};
constexpr uint32_t kMsIn376[] = {376, U32};
constexpr uint32_t kMsIn377[] = {377, U32, U8, U32, U32, U32, U32, U32, U32, U8, U8, U8, U8, U8, U16, U16, U16, U16,
                                 U16, U32, U8, U8, U32, U8};
// 380 has these same four fields, and 379 has just the first two.
constexpr uint32_t kMsIn378[] = {378, U32, U16, U8, Str(64)};
constexpr uint32_t kMsIn379[] = {379, U32, U16};
constexpr uint32_t kMsIn380[] = {380, U32, U16, U8, Str(64)};
constexpr uint32_t kMsIn381[] = {381, U16, Str(64), Str(6), U16, U8, U8, U8, U8, U16, U16, U8, U8, U8, U8, U16, U16,
                                 U32, U32, U32, U8};
constexpr uint32_t kMsIn382[] = {382, U32, U16, U8};
constexpr uint32_t kMsIn383[] = {383, U8};
constexpr uint32_t kMsIn384[] = {384};
// Stands alone between two gaps, as neither 385 nor 387 is in the table.
constexpr uint32_t kMsIn386[] = {386, Str(20)};
constexpr uint32_t kMsIn388[] = {388};
constexpr uint32_t kMsIn389[] = {389, U32};
constexpr uint32_t kMsIn390[] = {390, Str(122), U8, U32, U32};
constexpr uint32_t kMsIn391[] = {391, U32};
constexpr uint32_t kMsIn392[] = {392, Str(122), U8};
constexpr uint32_t kMsIn393[] = {393, Str(128), U32};
constexpr uint32_t kMsIn394[] = {394, Str(128), Str(256)};
constexpr uint32_t kMsIn395[] = {395, Str(128), U32};
constexpr uint32_t kMsIn396[] = {396, U32};
// The list of up to 1024 bytes comes last, after three other fields. 411 carries a list of the
// same capacity with nothing before it.
constexpr uint32_t kMsIn397[] = {397, Blob(16), Str(20), U16, U8List(1024), LIST};
constexpr uint32_t kMsIn398[] = {398};
constexpr uint32_t kMsIn399[] = {399};
constexpr uint32_t kMsIn400[] = {400, U32};
constexpr uint32_t kMsIn401[] = {401, U8};
constexpr uint32_t kMsIn402[] = {402, U16};
constexpr uint32_t kMsIn403[] = {403};
constexpr uint32_t kMsIn404[] = {404, U16, U16, U32};
constexpr uint32_t kMsIn405[] = {405, U8, U32};
constexpr uint32_t kMsIn406[] = {406, U16};
constexpr uint32_t kMsIn407[] = {407, U16, U8, U8, U8, U32, Str(64), Group(8), Str(20)};
constexpr uint32_t kMsIn408[] = {408, U16, U8};
constexpr uint32_t kMsIn409[] = {409, U8};
constexpr uint32_t kMsIn410[] = {410, U32, POINT, U16, U8, U8, Blob(8)};
constexpr uint32_t kMsIn411[] = {411, U8List(1024), LIST};
constexpr uint32_t kMsIn412[] = {412, U8, U16, U32};
constexpr uint32_t kMsIn413[] = {413, U8};
// These six fields also open 425, in the same order.
constexpr uint32_t kMsIn414[] = {414, RAW32_5, U16, U8, U32, U8, U8};
constexpr uint32_t kMsIn415[] = {415, U32};
constexpr uint32_t kMsIn416[] = {416, U16};
constexpr uint32_t kMsIn417[] = {417, Str(122)};
constexpr uint32_t kMsIn418[] = {418, U32, U16, U16, U8, U8, U8, Group(2), U8, U8, U8, U8, U8, U8, U8, U16, U8,
                                 Str(48)};
constexpr uint32_t kMsIn419[] = {419};
constexpr uint32_t kMsIn420[] = {420, Group(16), U16, U32};
constexpr uint32_t kMsIn421[] = {421, U8, Str(122), Str(122), U8, U32, U32, U32, U32};
constexpr uint32_t kMsIn422[] = {422, U8};
constexpr uint32_t kMsIn423[] = {423, U8, U8, U32, U32, U32, U32};
constexpr uint32_t kMsIn424[] = {424, U8, Str(122), Str(122)};
// Joins two other messages: first the six fields of 414, then the five that open 410, and finally
// a Str(20) placed before the Blob(8) that closes 410. A change to either of those layouts should
// be checked against this one.
constexpr uint32_t kMsIn425[] = {425, RAW32_5, U16, U8, U32, U8, U8, U32, POINT, U16, U8, U8, Str(20), Blob(8)};
constexpr uint32_t kMsIn426[] = {426, Blob(24), U32, U8, U16, U8, U32};
constexpr uint32_t kMsIn427[] = {427, U8, U8, U32, Str(122), U32, Str(122), U32, U8, U8};
constexpr uint32_t kMsIn428[] = {428, U8};
constexpr uint32_t kMsIn429[] = {429, U8, U32};
constexpr uint32_t kMsIn430[] = {430, U8, U32};
constexpr uint32_t kMsIn431[] = {431, U8};
constexpr uint32_t kMsIn432[] = {432, U32};
constexpr uint32_t kMsIn433[] = {433, U16, U32, U32, Str(20)};
constexpr uint32_t kMsIn434[] = {434, U16, U32, U8, U8, U8, Str(20)};
constexpr uint32_t kMsIn435[] = {435, U16, U8, U8, U8, U8, U8, U16, U8, U32, U32, Str(32), Str(6)};
constexpr uint32_t kMsIn436[] = {436, Str(122)};
constexpr uint32_t kMsIn437[] = {437, U32};
constexpr uint32_t kMsIn438[] = {438, U16, U8, U32};

// Accepted; nothing depends on it.
int MsMsgRecv402(const void *, void *) {
    // The U16 that kMsIn402 describes is never looked at. Both parameters are unnamed, and the
    // signature is there to fit the handler slot in kIncoming.
    return 1;
}

// Holds the same name as the list in ItMsgTables.cpp without a clash, because the unnamed
// namespace keeps each one local to its own source file.
const MsgOutEntry kOutgoing[] = {
    GC_OUT(kMsOut142),
    GC_OUT(kMsOut143),
    GC_OUT(kMsOut144),
    GC_OUT(kMsOut145),
    GC_OUT(kMsOut146),
    GC_OUT(kMsOut147),
    GC_OUT(kMsOut148),
    GC_OUT(kMsOut150),
    GC_OUT(kMsOut151),
    GC_OUT(kMsOut152),
    GC_OUT(kMsOut153),
    GC_OUT(kMsOut154),
    GC_OUT(kMsOut155),
    GC_OUT(kMsOut156),
    GC_OUT(kMsOut157),
};

// Handler names are no guide to the message number: 417 goes to PyCliOnMsg473 and 406 to
// OnErrorRedirect. The layout on the left decides which message a line is about, so search by that
// when tracing one.
const MsgInEntry kIncoming[] = {
    GC_IN(kMsIn371, MsCliOnMapFlags),
    GC_IN(kMsIn372, MsCliOnMsg372),
    GC_IN(kMsIn373, MsCliOnMsg373),
    GC_IN(kMsIn374, MsCliOnMsg374),
    GC_IN(kMsIn375, MsCliOnMsg375),
    GC_IN(kMsIn376, MsCliOnMsg376),
    GC_IN(kMsIn377, MsCliOnMsg377),
    GC_IN(kMsIn378, MsCliOnMsg378),
    GC_IN(kMsIn379, MsCliOnMsg379),
    GC_IN(kMsIn380, MsCliOnMsg380),
    GC_IN(kMsIn381, MsCliOnMsg381),
    GC_IN(kMsIn382, MsCliOnMsg382),
    GC_IN(kMsIn383, MsCliOnMsg383),
    GC_IN(kMsIn384, MsCliOnMsg384),
    GC_IN(kMsIn386, MsCliOnInstanceName),
    GC_IN(kMsIn388, MsCliOnMsg388),
    GC_IN(kMsIn389, MsCliOnMsg389),
    GC_IN(kMsIn390, MsCliOnMsg390),
    GC_IN(kMsIn391, MsCliOnMsg391),
    GC_IN(kMsIn392, MsCliOnMsg392),
    GC_IN(kMsIn393, MsCliOnMsg393),
    GC_IN(kMsIn394, MsCliOnMsg394),
    GC_IN(kMsIn395, MsCliOnMsg395),
    GC_IN(kMsIn396, MsCliOnMsg396),
    GC_IN(kMsIn397, MsCliOnMsg397),
    GC_IN(kMsIn398, MsCliOnMsg398),
    GC_IN(kMsIn399, MsCliOnObserveStart),
    GC_IN(kMsIn400, MsCliOnMsg400),
    GC_IN(kMsIn401, MsCliOnMsg401),
    GC_IN(kMsIn402, MsMsgRecv402),
    GC_IN(kMsIn403, MsCliOnMsg403),
    GC_IN(kMsIn404, MsCliOnEnvFade),
    GC_IN(kMsIn405, MsCliOnMsg405),
    GC_IN(kMsIn406, OnErrorRedirect),
    GC_IN(kMsIn407, MsCliOnFeatList),
    GC_IN(kMsIn408, MsCliOnFeatListClosed),
    GC_IN(kMsIn409, MsCliOnMsg409),
    GC_IN(kMsIn410, MsCliOnMsg410),
    GC_IN(kMsIn411, MsCliOnMsg411),
    GC_IN(kMsIn412, MsCliOnMsg412),
    GC_IN(kMsIn413, MsCliOnMsg413),
    GC_IN(kMsIn414, MsCliOnInstanceInfo),
    GC_IN(kMsIn415, MsCliOnServerLoad),
    GC_IN(kMsIn416, MsCliOnRegionMusic),
    GC_IN(kMsIn417, PyCliOnMsg473),
    GC_IN(kMsIn418, MsCliOnMsg418),
    GC_IN(kMsIn419, MsCliOnObserveListDone),
    GC_IN(kMsIn420, MsCliOnMsg420),
    GC_IN(kMsIn421, MsCliOnMsg421),
    GC_IN(kMsIn422, MsCliOnMsg422),
    GC_IN(kMsIn423, MsCliOnMsg423),
    GC_IN(kMsIn424, MsCliOnMsg424),
    GC_IN(kMsIn425, MsCliOnInstanceLoad),
    GC_IN(kMsIn426, MsCliOnTerritory),
    GC_IN(kMsIn427, MsCliOnMsg427),
    GC_IN(kMsIn428, MsCliOnMsg428),
    GC_IN(kMsIn429, MsCliOnMsg429),
    GC_IN(kMsIn430, MsCliOnMsg430),
    GC_IN(kMsIn431, MsCliOnSky),
    GC_IN(kMsIn432, MsCliOnMsg432),
    GC_IN(kMsIn433, MsCliOnMsg433),
    GC_IN(kMsIn434, MsCliOnMsg434),
    GC_IN(kMsIn435, MsCliOnMsg435),
    GC_IN(kMsIn436, MsCliOnMsg436),
    GC_IN(kMsIn437, MsCliOnDistrict),
    GC_IN(kMsIn438, MsCliOnMsg438),
};

} // namespace

// Returns 15 outgoing and 66 incoming entries, both counted by sizeof from the arrays. The
// division by the size of one element matters, since sizeof alone would give bytes.
GcProtocolTables MsMsgProtocolTables() {
    return {kOutgoing, sizeof(kOutgoing) / sizeof(kOutgoing[0]), kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}
