// The character group (channel 0): the character client's requests and the server's
// messages, each handled by its receive glue.
#include "Net/Game/Protocol/CharMsgRecv.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// Declares the field layouts of the character requests and messages as constant word arrays and
// gathers them into two tables that CharMsgProtocolTables hands out. A template starts with its
// number and continues with descriptors in field order. The outgoing ones have to agree with the
// records built in CharMsgSend.cpp, both in order and in limits, while each incoming one is paired
// with a receive function in kIncoming. All of it is constant data; the accessor at the end is the
// one function and needs no earlier set-up call.
constexpr uint32_t kCharOut14[] = {14, AGENT, U32, U32};
// Has the same fields as request 14, so the number in the first word is all that tells the two
// apart. When a template is copied for a new request, that word must change too.
constexpr uint32_t kCharOut15[] = {15, AGENT, U32, U32};
// A list takes two descriptors: U32List with its upper limit, then LIST. They belong together and
// are filled by one List call of the builder, so CharMsgSend16 makes two such calls for these four
// entries.
constexpr uint32_t kCharOut16[] = {16, AGENT, U32List(16), LIST, U32List(16), LIST};
constexpr uint32_t kCharOut18[] = {18, U32};
constexpr uint32_t kCharOut19[] = {19, U32};
// A request with no fields is described by its number alone.
constexpr uint32_t kCharOut20[] = {20};
// U8 gives the width of the field, not of its slot in the record: CharMsgSend22 passes three full
// words, 12 bytes, for the three entries of this template.
constexpr uint32_t kCharOut22[] = {22, U32, U8};
constexpr uint32_t kCharOut23[] = {23, AGENT, U32};
// Two agents in a row have the same descriptor, so nothing in the template tells their roles
// apart; their order is the argument order of CharMsgSend24.
constexpr uint32_t kCharOut24[] = {24, AGENT, AGENT};
constexpr uint32_t kCharOut25[] = {25, AGENT};
constexpr uint32_t kCharOut27[] = {27, U32};
constexpr uint32_t kCharOut28[] = {28, AGENT, U32};
// The POINT and the U32 after it are supplied together by the builder's Position call.
constexpr uint32_t kCharOut30[] = {30, AGENT, POINT, U32};
constexpr uint32_t kCharOut31[] = {31, POINT, U32};
// The second agent stands at the end, after two plain words, so it is value4 of CharMsgSend32 that
// fills it.
constexpr uint32_t kCharOut32[] = {32, AGENT, U32, U32, AGENT};
constexpr uint32_t kCharOut33[] = {33, AGENT, U32, U32};
// Same shape as request 36, a single U16.
constexpr uint32_t kCharOut35[] = {35, U16};
constexpr uint32_t kCharOut36[] = {36, U16};
constexpr uint32_t kCharOut37[] = {37, U8};
constexpr uint32_t kCharOut38[] = {38, AGENT, U32};
constexpr uint32_t kCharOut39[] = {39, AGENT, U32};
// The U8 leads and the agent follows; request 44 has them the other way round.
constexpr uint32_t kCharOut40[] = {40, U8, AGENT};
constexpr uint32_t kCharOut42[] = {42, AGENT, U32};
constexpr uint32_t kCharOut43[] = {43, AGENT, U32, U32};
constexpr uint32_t kCharOut44[] = {44, AGENT, U8};
constexpr uint32_t kCharOut45[] = {45, AGENT, U32, U32, U8};
constexpr uint32_t kCharOut46[] = {46};
constexpr uint32_t kCharOut47[] = {47, U32};
constexpr uint32_t kCharOut48[] = {48, U32};
// The 16 is a count of list words. CharMsgSend49 packs two 16-bit numbers into each, so a full
// list carries 32 numbers.
constexpr uint32_t kCharOut49[] = {49, U32, U32List(16), LIST};
constexpr uint32_t kCharOut50[] = {50, U32, U8};
constexpr uint32_t kCharOut52[] = {52};
constexpr uint32_t kCharOut53[] = {53, U32};
constexpr uint32_t kCharOut54[] = {54, U32};
constexpr uint32_t kCharOut55[] = {55, AGENT, U32};
constexpr uint32_t kCharOut56[] = {56, U8};
constexpr uint32_t kCharOut57[] = {57, AGENT};
// The order is the wide value and then the narrow one, although CharMsgSend58 takes its arguments
// the other way round and swaps them when it builds the record.
constexpr uint32_t kCharOut58[] = {58, U32, U8, U32List(4), LIST};
constexpr uint32_t kCharOut59[] = {59, U32, U8, U32};
// The string sizes repeat the limits that CharMsgSend60 passes to Text. A limit raised on one side
// alone would let the two disagree.
constexpr uint32_t kCharOut60[] = {60, U32, Str(32), Str(6)};
constexpr uint32_t kCharOut61[] = {61, U32, U32List(4), LIST};
// Eight fields follow the number: one U32, five U8, one U16 and one U8. The last seven come from
// the fields array of CharMsgSend62, so moving the U16 here changes the meaning of fields[5].
constexpr uint32_t kCharOut62[] = {62, U32, U8, U8, U8, U8, U8, U16, U8};
constexpr uint32_t kCharOut63[] = {63, AGENT, U8};
constexpr uint32_t kCharOut64[] = {64, U32, U32List(4), LIST};
constexpr uint32_t kCharOut65[] = {65, U32};
constexpr uint32_t kCharOut66[] = {66, U32};
// Holds two POINT and U32 pairs, but they are filled in two ways: the first pair by Position, the
// second by Point and a separate Word.
constexpr uint32_t kCharOut67[] = {67, POINT, U32, POINT, U32};
constexpr uint32_t kCharOut68[] = {68, POINT, U32};
constexpr uint32_t kCharOut69[] = {69, AGENT, U8};
constexpr uint32_t kCharOut70[] = {70, U32, U32};
constexpr uint32_t kCharOut71[] = {71, AGENT, U8};
constexpr uint32_t kCharOut72[] = {72, AGENT};
constexpr uint32_t kCharOut73[] = {73, U8};
constexpr uint32_t kCharOut74[] = {74, U32};
// A list of bytes uses the same pair of descriptors as a list of words, with U8List in place of
// U32List.
constexpr uint32_t kCharOut75[] = {75, U8List(256), LIST};
constexpr uint32_t kCharOut76[] = {76, U32, U32, AGENT, U8};
constexpr uint32_t kCharOut77[] = {77, POINT, U32};
constexpr uint32_t kCharOut78[] = {78, POINT, U32};
constexpr uint32_t kCharOut79[] = {79, AGENT};
// Each of the two lists has its own limit and its own count, with a U32 between them, so the lists
// may differ in length.
constexpr uint32_t kCharOut80[] = {80, U8, U32, U32List(16), LIST, U32, U32List(16), LIST};
constexpr uint32_t kCharOut81[] = {81, U8};
// Request 80 with one more U8 in second place. CharMsgSend82 fills it with 0 or 1.
constexpr uint32_t kCharOut82[] = {82, U8, U8, U32, U32List(16), LIST, U32, U32List(16), LIST};
// Request 80 with a byte list after each word list. It is sent by CharMsgSend80 when the caller
// gives flags, so a change to the common fields has to be made in both templates and in both
// branches of that function.
constexpr uint32_t kCharOut83[] = {83, U8, U32, U32List(16), LIST, U8List(16), LIST, U32, U32List(16), LIST,
                                   U8List(16), LIST};
constexpr uint32_t kCharOut84[] = {84, U8, Str(122)};
constexpr uint32_t kCharOut85[] = {85, U8, U16, U8};
// Request 85 with an agent in front.
constexpr uint32_t kCharOut86[] = {86, AGENT, U8, U16, U8};
constexpr uint32_t kCharOut87[] = {87, AGENT, U8};
constexpr uint32_t kCharOut88[] = {88, AGENT, U32};
constexpr uint32_t kCharOut89[] = {89, U32};
constexpr uint32_t kCharOut90[] = {90, U32, U32, U8, U8, U8, U8, U8};
constexpr uint32_t kCharOut91[] = {91, U32};
constexpr uint32_t kCharOut92[] = {92, U16, U32};
constexpr uint32_t kCharOut93[] = {93, U32, U32};
constexpr uint32_t kCharOut94[] = {94, U32};
constexpr uint32_t kCharOut95[] = {95};
// Like 95 just before it, this carries nothing but its number.
constexpr uint32_t kCharOut96[] = {96};
constexpr uint32_t kCharOut97[] = {97, U32};
constexpr uint32_t kCharOut98[] = {98, AGENT, U32, U32, U32};
constexpr uint32_t kCharOut99[] = {99, AGENT, U32List(8), LIST};
// Requests 98 and 101 share one shape, an agent and three words; this one has a fourth word.
constexpr uint32_t kCharOut100[] = {100, AGENT, U32, U32, U32, U32};
constexpr uint32_t kCharOut101[] = {101, AGENT, U32, U32, U32};
// Both arguments of CharMsgSend102 are narrow fields, though each still takes a full word in the
// record.
constexpr uint32_t kCharOut102[] = {102, U8, U8};
constexpr uint32_t kCharOut103[] = {103, Str(32)};
constexpr uint32_t kCharOut104[] = {104, Str(32), U8};
// Same shape as request 104, a text of up to 32 and a U8. The numbers jump from 104 to 199, so
// numbers in this group are not a dense range.
constexpr uint32_t kCharOut199[] = {199, Str(32), U8};

// Incoming numbers are separate from outgoing ones: request 49 holds a word and a list, while
// message 49 holds a text and six words. A number has a meaning only together with its direction.
constexpr uint32_t kCharIn49[] = {49, Str(32), U32, U32, U32, U32, U32, U32};
constexpr uint32_t kCharIn50[] = {50, Str(32)};
// The same six words as message 49, without the text in front.
constexpr uint32_t kCharIn51[] = {51, U32, U32, U32, U32, U32, U32};
constexpr uint32_t kCharIn52[] = {52, Str(64)};
constexpr uint32_t kCharIn53[] = {53, U16, AGENT};
constexpr uint32_t kCharIn54[] = {54, AGENT, U32, U32};
constexpr uint32_t kCharIn55[] = {55, AGENT, U32};
constexpr uint32_t kCharIn56[] = {56, AGENT, U8, U8};
constexpr uint32_t kCharIn57[] = {57, AGENT, U8};
constexpr uint32_t kCharIn58[] = {58, AGENT, U8};
// The list is limited to 48 entries, a size that no other template here uses.
constexpr uint32_t kCharIn59[] = {59, AGENT, U32List(48), LIST};
constexpr uint32_t kCharIn60[] = {60, AGENT, U8, U8, U8};
constexpr uint32_t kCharIn61[] = {61, Str(8), Str(128), U8, U32};
constexpr uint32_t kCharIn62[] = {62, AGENT};
// Has the same fields as message 65, but each has a receive function of its own, so a change to
// this layout does not carry over to the other.
constexpr uint32_t kCharIn63[] = {63, AGENT, AGENT, U16, U32, U32};
constexpr uint32_t kCharIn64[] = {64, AGENT, U32};
constexpr uint32_t kCharIn65[] = {65, AGENT, AGENT, U16, U32, U32};
// One agent and three words after the U16, where messages 63 and 65 have two agents and two words.
constexpr uint32_t kCharIn66[] = {66, AGENT, U16, U32, U32, U32};
constexpr uint32_t kCharIn67[] = {67, AGENT, U32, U32, U32};
constexpr uint32_t kCharIn68[] = {68, AGENT, U32};
constexpr uint32_t kCharIn69[] = {69, U32, U32};
constexpr uint32_t kCharIn70[] = {70, U32, U32, AGENT};
// In the incoming templates a POINT is followed by a U16, except in message 137, where it is the
// last field. The requests have a U32 or another pair's start there, so the POINT part of a
// request cannot simply be copied into a message.
constexpr uint32_t kCharIn71[] = {71, U32, U32, POINT, U16};
constexpr uint32_t kCharIn72[] = {72, AGENT, U8};
// The three short strings and the U16 behind them also close message 80, which has no POINT.
constexpr uint32_t kCharIn73[] = {73, U32, POINT, U16, U16, U32, Str(8), Str(8), Str(8), U16};
constexpr uint32_t kCharIn74[] = {74, U32};
constexpr uint32_t kCharIn75[] = {75, U32List(64), LIST};
constexpr uint32_t kCharIn76[] = {76, U32, Str(128), Str(128)};
// Messages 77, 81 and 83 have identical fields; the number alone decides which of the three
// receive functions gets the record.
constexpr uint32_t kCharIn77[] = {77, U32, POINT, U16, U16};
constexpr uint32_t kCharIn78[] = {78, U32, U32, U32};
// Number 79 has no template, so from here on a message's place in the table is no longer its
// number minus 49.
constexpr uint32_t kCharIn80[] = {80, U32, U32, Str(8), Str(8), Str(8), U16};
constexpr uint32_t kCharIn81[] = {81, U32, POINT, U16, U16};
constexpr uint32_t kCharIn82[] = {82, U32};
constexpr uint32_t kCharIn83[] = {83, U32, POINT, U16, U16};
constexpr uint32_t kCharIn84[] = {84, U32, Str(128)};
// The next number without a template is 85, just before this one.
constexpr uint32_t kCharIn86[] = {86, U32, U32, U32, U32, U32, U32, U8, U8, Str(8)};
constexpr uint32_t kCharIn87[] = {87, U32, U32List(8), LIST};
constexpr uint32_t kCharIn88[] = {88, U32, Str(32)};
constexpr uint32_t kCharIn89[] = {89, U32, AGENT, U32, U8, U32, U32, Str(32)};
constexpr uint32_t kCharIn90[] = {90, U32};
constexpr uint32_t kCharIn91[] = {91, U32};
constexpr uint32_t kCharIn92[] = {92, AGENT, AGENT, U32};
constexpr uint32_t kCharIn93[] = {93, Str(122)};
constexpr uint32_t kCharIn94[] = {94, U16, U8};
constexpr uint32_t kCharIn95[] = {95, AGENT, U8, Str(8)};
constexpr uint32_t kCharIn96[] = {96, U8, Str(32), Str(6)};
constexpr uint32_t kCharIn97[] = {97, U16, U8};
constexpr uint32_t kCharIn98[] = {98, AGENT, U32};
constexpr uint32_t kCharIn99[] = {99, AGENT, AGENT};
constexpr uint32_t kCharIn100[] = {100, AGENT, U8, U8};
constexpr uint32_t kCharIn101[] = {101, AGENT, U8};
constexpr uint32_t kCharIn102[] = {102, AGENT, POINT, U16};
constexpr uint32_t kCharIn103[] = {103, POINT, U16};
constexpr uint32_t kCharIn104[] = {104, AGENT, U16, U32};
constexpr uint32_t kCharIn105[] = {105, AGENT};
constexpr uint32_t kCharIn106[] = {106, U32};
constexpr uint32_t kCharIn107[] = {107, U8, U32};
constexpr uint32_t kCharIn108[] = {108, U32, U32, U32};
constexpr uint32_t kCharIn109[] = {109, AGENT, U32, U32};
// An agent followed by nine plain words. Nothing but their order tells them apart, so a word
// inserted in the middle shifts the meaning of those after it.
constexpr uint32_t kCharIn110[] = {110, AGENT, U32, U32, U32, U32, U32, U32, U32, U32, U32};
constexpr uint32_t kCharIn111[] = {111, AGENT, U32, U32};
constexpr uint32_t kCharIn112[] = {112, U8};
constexpr uint32_t kCharIn113[] = {113, AGENT};
constexpr uint32_t kCharIn114[] = {114, U16, AGENT, U32, U32};
constexpr uint32_t kCharIn115[] = {115, U16, U8, U8, U8, U32, U32, U8, U8};
// Begins with the same eight fields as message 115 and adds eleven words and a text. A change to
// the shared beginning should be weighed for both templates.
constexpr uint32_t kCharIn116[] = {116, U16, U8, U8, U8, U32, U32, U8, U8, U32, U32, U32, U32, U32, U32, U32, U32,
                                   U32, U32, U32, Str(32)};
constexpr uint32_t kCharIn117[] = {117, AGENT};
constexpr uint32_t kCharIn118[] = {118, U16};
constexpr uint32_t kCharIn119[] = {119, U16};
// The one template that uses a Group descriptor. It stands second, with five more fields behind
// it, and those must keep their place after it.
constexpr uint32_t kCharIn120[] = {120, U8, Group(32), U16, U8, U32, U32, U8};
constexpr uint32_t kCharIn121[] = {121, U16, U32};
constexpr uint32_t kCharIn122[] = {122, U32, Str(8), U32, U32, U32};
constexpr uint32_t kCharIn123[] = {123, U32};
constexpr uint32_t kCharIn124[] = {124, U32};
constexpr uint32_t kCharIn125[] = {125, U32};
constexpr uint32_t kCharIn126[] = {126, U8, Str(128), U32, U32};
// Number 127 has no template, so the numbers pass from 126 to 128.
constexpr uint32_t kCharIn128[] = {128, Str(122)};
constexpr uint32_t kCharIn129[] = {129, AGENT};
constexpr uint32_t kCharIn130[] = {130, AGENT, U16};
constexpr uint32_t kCharIn131[] = {131, AGENT, U8, U32};
// One list of at most 16 words. Its receive function also serves message 216, whose list is
// limited to 8, so a change to the fields here has to be repeated there.
constexpr uint32_t kCharIn132[] = {132, U32List(16), LIST};
constexpr uint32_t kCharIn133[] = {133, U8};
constexpr uint32_t kCharIn134[] = {134, U8};
// Eighteen fields, grouped by width: one U8, seven U32, five U16 and five U8.
constexpr uint32_t kCharIn135[] = {135, U8, U32, U32, U32, U32, U32, U32, U32, U16, U16, U16, U16, U16, U8, U8, U8,
                                   U8, U8};
constexpr uint32_t kCharIn136[] = {136, U8};
// The one template with a DWORD3 descriptor, and the one message whose POINT has no field after
// it.
constexpr uint32_t kCharIn137[] = {137, U8, DWORD3, POINT};
constexpr uint32_t kCharIn138[] = {138, U32List(64), LIST};
constexpr uint32_t kCharIn139[] = {139, U32, U32, U32};
constexpr uint32_t kCharIn140[] = {140, U32, U32};
constexpr uint32_t kCharIn141[] = {141, U32, POINT, U16, U8, U32, U32, Str(8)};
// Number 142 has no template; it is the last gap, and from here the messages run without a break
// to 254.
constexpr uint32_t kCharIn143[] = {143, U32};
constexpr uint32_t kCharIn144[] = {144, U32, U8};
constexpr uint32_t kCharIn145[] = {145, U32, U32};
constexpr uint32_t kCharIn146[] = {146, U16, U32, U32List(16), LIST};
constexpr uint32_t kCharIn147[] = {147, U32, U32};
constexpr uint32_t kCharIn148[] = {148, AGENT, U32};
// Five lists in a row, each with a limit of 32 and its own count. As they all look alike, only
// their position tells the receiver which is which.
constexpr uint32_t kCharIn149[] = {149, U32List(32), LIST, U32List(32), LIST, U32List(32), LIST, U32List(32), LIST,
                                   U32List(32), LIST};
constexpr uint32_t kCharIn150[] = {150, U16, U32};
constexpr uint32_t kCharIn151[] = {151, U32, U32, U32, U32, U32};
constexpr uint32_t kCharIn152[] = {152, U8, Str(128)};
constexpr uint32_t kCharIn153[] = {153, U8, U32, U32, U32};
constexpr uint32_t kCharIn154[] = {154, U16, U8};
constexpr uint32_t kCharIn155[] = {155, AGENT, U32};
constexpr uint32_t kCharIn156[] = {156, AGENT, Str(32)};
constexpr uint32_t kCharIn157[] = {157, AGENT, U32};
constexpr uint32_t kCharIn158[] = {158, AGENT, U32, U32};
// Holds two texts of different limits, 32 and 122, with a U8 between them.
constexpr uint32_t kCharIn159[] = {159, AGENT, Str(32), U8, Str(122)};
constexpr uint32_t kCharIn160[] = {160, U32, AGENT, U32};
// Message 161 is message 160 with a second agent. The same step is repeated by 163 and 164, which
// have the fields of 160 and 161.
constexpr uint32_t kCharIn161[] = {161, U32, AGENT, AGENT, U32};
constexpr uint32_t kCharIn162[] = {162, POINT, U16, AGENT, U16, U8, U8};
constexpr uint32_t kCharIn163[] = {163, U32, AGENT, U32};
constexpr uint32_t kCharIn164[] = {164, U32, AGENT, AGENT, U32};
// The U16 after the POINT is followed by three words and then a U8, so the narrow fields are not
// next to each other here.
constexpr uint32_t kCharIn165[] = {165, AGENT, POINT, U16, U32, U32, U32, U8};
constexpr uint32_t kCharIn166[] = {166, AGENT, Str(122)};
constexpr uint32_t kCharIn167[] = {167, AGENT, U8, U8};
constexpr uint32_t kCharIn168[] = {168, AGENT, U32, U32};
constexpr uint32_t kCharIn169[] = {169, POINT, U16, U32};
constexpr uint32_t kCharIn170[] = {170, AGENT, U32};
constexpr uint32_t kCharIn171[] = {171, AGENT, U32, U32};
// Carries no fields, as do messages 185, 187, 213 and 214. The arrival of the number is the whole
// content.
constexpr uint32_t kCharIn172[] = {172};
constexpr uint32_t kCharIn173[] = {173, AGENT, U8};
constexpr uint32_t kCharIn174[] = {174, U32, U8};
constexpr uint32_t kCharIn175[] = {175, AGENT, U32};
constexpr uint32_t kCharIn176[] = {176, Str(32)};
constexpr uint32_t kCharIn177[] = {177, U16, U8};
constexpr uint32_t kCharIn178[] = {178, U16, U16};
constexpr uint32_t kCharIn179[] = {179, AGENT, AGENT, Str(32), U32, U32, U32};
constexpr uint32_t kCharIn180[] = {180, AGENT};
constexpr uint32_t kCharIn181[] = {181, AGENT, Str(32)};
// Mirrors request 75: one byte list with the same limit of 256.
constexpr uint32_t kCharIn182[] = {182, U8List(256), LIST};
constexpr uint32_t kCharIn183[] = {183, AGENT, U32};
constexpr uint32_t kCharIn184[] = {184, AGENT, U8, U8, U8};
constexpr uint32_t kCharIn185[] = {185};
constexpr uint32_t kCharIn186[] = {186, Str(128), U32};
constexpr uint32_t kCharIn187[] = {187};
constexpr uint32_t kCharIn188[] = {188, U32, U32, Str(128)};
constexpr uint32_t kCharIn189[] = {189, U32};
constexpr uint32_t kCharIn190[] = {190, U32, Str(128)};
constexpr uint32_t kCharIn191[] = {191, AGENT};
// Shares its shape, one list of up to 64 words, with messages 75 and 138.
constexpr uint32_t kCharIn192[] = {192, U32List(64), LIST};
constexpr uint32_t kCharIn193[] = {193, U32, U32, U32, Str(128), Str(128)};
constexpr uint32_t kCharIn194[] = {194, U32, U32};
constexpr uint32_t kCharIn195[] = {195, U32, U32};
constexpr uint32_t kCharIn196[] = {196, U8, U32};
constexpr uint32_t kCharIn197[] = {197, AGENT};
constexpr uint32_t kCharIn198[] = {198, U8, Str(122)};
constexpr uint32_t kCharIn199[] = {199, U8, U32};
constexpr uint32_t kCharIn200[] = {200, U8, U32, U32List(16), LIST};
constexpr uint32_t kCharIn201[] = {201, U8, U32, U32};
constexpr uint32_t kCharIn202[] = {202, U8, U8};
constexpr uint32_t kCharIn203[] = {203, U8, U32};
constexpr uint32_t kCharIn204[] = {204, U8};
constexpr uint32_t kCharIn205[] = {205, U8};
constexpr uint32_t kCharIn206[] = {206, U8, U32, U8, U8};
constexpr uint32_t kCharIn207[] = {207, U32, U32};
constexpr uint32_t kCharIn208[] = {208, AGENT, U32};
constexpr uint32_t kCharIn209[] = {209, AGENT};
constexpr uint32_t kCharIn210[] = {210, AGENT, U16, U32, U32};
constexpr uint32_t kCharIn211[] = {211, AGENT, U16, U32};
// The limit of 128, also used by message 220, is the largest of the word lists in this file.
constexpr uint32_t kCharIn212[] = {212, U32List(128), LIST};
constexpr uint32_t kCharIn213[] = {213};
constexpr uint32_t kCharIn214[] = {214};
constexpr uint32_t kCharIn215[] = {215, U16, U16, U32};
// Handled by CharMsgRecv132, not by a function with its own number. The two layouts differ in the
// list limit alone, 8 here and 16 there.
constexpr uint32_t kCharIn216[] = {216, U32List(8), LIST};
// Shares its receive function with message 250, where the same single list may hold 16 words
// instead of 4. That function therefore has to cope with up to 16 entries.
constexpr uint32_t kCharIn217[] = {217, U32List(4), LIST};
constexpr uint32_t kCharIn218[] = {218, AGENT, U8, U16, U32};
// Two lists with separate counts come before the closing U8, so both lists must be passed over to
// reach it.
constexpr uint32_t kCharIn219[] = {219, AGENT, U32List(8), LIST, U32List(8), LIST, U8};
constexpr uint32_t kCharIn220[] = {220, U32List(128), LIST};
constexpr uint32_t kCharIn221[] = {221, U16, U32};
constexpr uint32_t kCharIn222[] = {222, U16, U32};
constexpr uint32_t kCharIn223[] = {223, U16};
constexpr uint32_t kCharIn224[] = {224, AGENT, U32};
constexpr uint32_t kCharIn225[] = {225, U8, U32List(16), LIST};
constexpr uint32_t kCharIn226[] = {226, U8};
constexpr uint32_t kCharIn227[] = {227, AGENT, U16, U32};
// Has the fields of message 227 and goes to the same function, CharMsgRecv227. Messages 229, 231
// and 232 also look like this but have functions of their own.
constexpr uint32_t kCharIn228[] = {228, AGENT, U16, U32};
constexpr uint32_t kCharIn229[] = {229, AGENT, U16, U32};
constexpr uint32_t kCharIn230[] = {230, AGENT, U16, U32, U32};
constexpr uint32_t kCharIn231[] = {231, AGENT, U16, U32};
constexpr uint32_t kCharIn232[] = {232, AGENT, U16, U32};
constexpr uint32_t kCharIn233[] = {233, AGENT, U16, U32, U32, U32};
// Plain words from start to end, so a mistaken order shows up neither in the types nor in the
// field widths.
constexpr uint32_t kCharIn234[] = {234, U32, U32, U32, U32, U32, U32, U32, U32, U32, U32, U32, U32, U32, U32, U32};
constexpr uint32_t kCharIn235[] = {235, U32};
constexpr uint32_t kCharIn236[] = {236, U32};
constexpr uint32_t kCharIn237[] = {237, U32};
constexpr uint32_t kCharIn238[] = {238, U32};
constexpr uint32_t kCharIn239[] = {239, U32, U32};
constexpr uint32_t kCharIn240[] = {240, U32, U32};
constexpr uint32_t kCharIn241[] = {241, AGENT, U32};
constexpr uint32_t kCharIn242[] = {242, AGENT, U32};
constexpr uint32_t kCharIn243[] = {243, U32};
constexpr uint32_t kCharIn244[] = {244, U32, U32, U32, Str(8)};
constexpr uint32_t kCharIn245[] = {245, U16, U32};
constexpr uint32_t kCharIn246[] = {246, U32, U32};
// A run of plain words closed by two short strings, each limited to 8.
constexpr uint32_t kCharIn247[] = {247, U32, U32, U32, U32, U32, U32, U32, U32, U32, Str(8), Str(8)};
constexpr uint32_t kCharIn248[] = {248, U32, U32};
constexpr uint32_t kCharIn249[] = {249, AGENT};
// Goes to CharMsgRecv217. Any field added here must also be added to message 217, since one
// function receives both.
constexpr uint32_t kCharIn250[] = {250, U32List(16), LIST};
// Also a single word list, but with a limit of 32 and its own receive function, unlike messages
// 217 and 250.
constexpr uint32_t kCharIn251[] = {251, U32List(32), LIST};
constexpr uint32_t kCharIn252[] = {252, U16, U32, U32};
constexpr uint32_t kCharIn253[] = {253, U32, U32};
// Same shape as requests 104 and 199, a text of up to 32 and a U8.
constexpr uint32_t kCharIn254[] = {254, Str(32), U8};

// The requests of the group, 85 rows. The templates are private to this file, so a request becomes
// known outside through its row here alone. Rows are in rising order of number, but an index is
// not a number: row 0 is request 14 and row 3 is request 18, because 17 has no template. The
// number has to be taken from the template's first word.
const MsgOutEntry kOutgoing[] = {
    GC_OUT(kCharOut14),
    GC_OUT(kCharOut15),
    GC_OUT(kCharOut16),
    GC_OUT(kCharOut18),
    GC_OUT(kCharOut19),
    GC_OUT(kCharOut20),
    GC_OUT(kCharOut22),
    GC_OUT(kCharOut23),
    GC_OUT(kCharOut24),
    GC_OUT(kCharOut25),
    GC_OUT(kCharOut27),
    GC_OUT(kCharOut28),
    GC_OUT(kCharOut30),
    GC_OUT(kCharOut31),
    GC_OUT(kCharOut32),
    GC_OUT(kCharOut33),
    GC_OUT(kCharOut35),
    GC_OUT(kCharOut36),
    GC_OUT(kCharOut37),
    GC_OUT(kCharOut38),
    GC_OUT(kCharOut39),
    GC_OUT(kCharOut40),
    GC_OUT(kCharOut42),
    GC_OUT(kCharOut43),
    GC_OUT(kCharOut44),
    GC_OUT(kCharOut45),
    GC_OUT(kCharOut46),
    GC_OUT(kCharOut47),
    GC_OUT(kCharOut48),
    GC_OUT(kCharOut49),
    GC_OUT(kCharOut50),
    GC_OUT(kCharOut52),
    GC_OUT(kCharOut53),
    GC_OUT(kCharOut54),
    GC_OUT(kCharOut55),
    GC_OUT(kCharOut56),
    GC_OUT(kCharOut57),
    GC_OUT(kCharOut58),
    GC_OUT(kCharOut59),
    GC_OUT(kCharOut60),
    GC_OUT(kCharOut61),
    GC_OUT(kCharOut62),
    GC_OUT(kCharOut63),
    GC_OUT(kCharOut64),
    GC_OUT(kCharOut65),
    GC_OUT(kCharOut66),
    GC_OUT(kCharOut67),
    GC_OUT(kCharOut68),
    GC_OUT(kCharOut69),
    GC_OUT(kCharOut70),
    GC_OUT(kCharOut71),
    GC_OUT(kCharOut72),
    GC_OUT(kCharOut73),
    GC_OUT(kCharOut74),
    GC_OUT(kCharOut75),
    GC_OUT(kCharOut76),
    GC_OUT(kCharOut77),
    GC_OUT(kCharOut78),
    GC_OUT(kCharOut79),
    GC_OUT(kCharOut80),
    GC_OUT(kCharOut81),
    GC_OUT(kCharOut82),
    GC_OUT(kCharOut83),
    GC_OUT(kCharOut84),
    GC_OUT(kCharOut85),
    GC_OUT(kCharOut86),
    GC_OUT(kCharOut87),
    GC_OUT(kCharOut88),
    GC_OUT(kCharOut89),
    GC_OUT(kCharOut90),
    GC_OUT(kCharOut91),
    GC_OUT(kCharOut92),
    GC_OUT(kCharOut93),
    GC_OUT(kCharOut94),
    GC_OUT(kCharOut95),
    GC_OUT(kCharOut96),
    GC_OUT(kCharOut97),
    GC_OUT(kCharOut98),
    GC_OUT(kCharOut99),
    GC_OUT(kCharOut100),
    GC_OUT(kCharOut101),
    GC_OUT(kCharOut102),
    GC_OUT(kCharOut103),
    GC_OUT(kCharOut104),
    GC_OUT(kCharOut199),
};

// Pairs each of the 202 incoming templates with the function that receives it. The function
// normally has the number of the message, with three exceptions: 216 goes to CharMsgRecv132, 228
// to CharMsgRecv227 and 250 to CharMsgRecv217. When a template changes, the function named in its
// row has to change with it, and for a shared function the other message's template as well.
const MsgInEntry kIncoming[] = {
    GC_IN(kCharIn49, CharMsgRecv49),
    GC_IN(kCharIn50, CharMsgRecv50),
    GC_IN(kCharIn51, CharMsgRecv51),
    GC_IN(kCharIn52, CharMsgRecv52),
    GC_IN(kCharIn53, CharMsgRecv53),
    GC_IN(kCharIn54, CharMsgRecv54),
    GC_IN(kCharIn55, CharMsgRecv55),
    GC_IN(kCharIn56, CharMsgRecv56),
    GC_IN(kCharIn57, CharMsgRecv57),
    GC_IN(kCharIn58, CharMsgRecv58),
    GC_IN(kCharIn59, CharMsgRecv59),
    GC_IN(kCharIn60, CharMsgRecv60),
    GC_IN(kCharIn61, CharMsgRecv61),
    GC_IN(kCharIn62, CharMsgRecv62),
    GC_IN(kCharIn63, CharMsgRecv63),
    GC_IN(kCharIn64, CharMsgRecv64),
    GC_IN(kCharIn65, CharMsgRecv65),
    GC_IN(kCharIn66, CharMsgRecv66),
    GC_IN(kCharIn67, CharMsgRecv67),
    GC_IN(kCharIn68, CharMsgRecv68),
    GC_IN(kCharIn69, CharMsgRecv69),
    GC_IN(kCharIn70, CharMsgRecv70),
    GC_IN(kCharIn71, CharMsgRecv71),
    GC_IN(kCharIn72, CharMsgRecv72),
    GC_IN(kCharIn73, CharMsgRecv73),
    GC_IN(kCharIn74, CharMsgRecv74),
    GC_IN(kCharIn75, CharMsgRecv75),
    GC_IN(kCharIn76, CharMsgRecv76),
    GC_IN(kCharIn77, CharMsgRecv77),
    GC_IN(kCharIn78, CharMsgRecv78),
    GC_IN(kCharIn80, CharMsgRecv80),
    GC_IN(kCharIn81, CharMsgRecv81),
    GC_IN(kCharIn82, CharMsgRecv82),
    GC_IN(kCharIn83, CharMsgRecv83),
    GC_IN(kCharIn84, CharMsgRecv84),
    GC_IN(kCharIn86, CharMsgRecv86),
    GC_IN(kCharIn87, CharMsgRecv87),
    GC_IN(kCharIn88, CharMsgRecv88),
    GC_IN(kCharIn89, CharMsgRecv89),
    GC_IN(kCharIn90, CharMsgRecv90),
    GC_IN(kCharIn91, CharMsgRecv91),
    GC_IN(kCharIn92, CharMsgRecv92),
    GC_IN(kCharIn93, CharMsgRecv93),
    GC_IN(kCharIn94, CharMsgRecv94),
    GC_IN(kCharIn95, CharMsgRecv95),
    GC_IN(kCharIn96, CharMsgRecv96),
    GC_IN(kCharIn97, CharMsgRecv97),
    GC_IN(kCharIn98, CharMsgRecv98),
    GC_IN(kCharIn99, CharMsgRecv99),
    GC_IN(kCharIn100, CharMsgRecv100),
    GC_IN(kCharIn101, CharMsgRecv101),
    GC_IN(kCharIn102, CharMsgRecv102),
    GC_IN(kCharIn103, CharMsgRecv103),
    GC_IN(kCharIn104, CharMsgRecv104),
    GC_IN(kCharIn105, CharMsgRecv105),
    GC_IN(kCharIn106, CharMsgRecv106),
    GC_IN(kCharIn107, CharMsgRecv107),
    GC_IN(kCharIn108, CharMsgRecv108),
    GC_IN(kCharIn109, CharMsgRecv109),
    GC_IN(kCharIn110, CharMsgRecv110),
    GC_IN(kCharIn111, CharMsgRecv111),
    GC_IN(kCharIn112, CharMsgRecv112),
    GC_IN(kCharIn113, CharMsgRecv113),
    GC_IN(kCharIn114, CharMsgRecv114),
    GC_IN(kCharIn115, CharMsgRecv115),
    GC_IN(kCharIn116, CharMsgRecv116),
    GC_IN(kCharIn117, CharMsgRecv117),
    GC_IN(kCharIn118, CharMsgRecv118),
    GC_IN(kCharIn119, CharMsgRecv119),
    GC_IN(kCharIn120, CharMsgRecv120),
    GC_IN(kCharIn121, CharMsgRecv121),
    GC_IN(kCharIn122, CharMsgRecv122),
    GC_IN(kCharIn123, CharMsgRecv123),
    GC_IN(kCharIn124, CharMsgRecv124),
    GC_IN(kCharIn125, CharMsgRecv125),
    GC_IN(kCharIn126, CharMsgRecv126),
    GC_IN(kCharIn128, CharMsgRecv128),
    GC_IN(kCharIn129, CharMsgRecv129),
    GC_IN(kCharIn130, CharMsgRecv130),
    GC_IN(kCharIn131, CharMsgRecv131),
    GC_IN(kCharIn132, CharMsgRecv132),
    GC_IN(kCharIn133, CharMsgRecv133),
    GC_IN(kCharIn134, CharMsgRecv134),
    GC_IN(kCharIn135, CharMsgRecv135),
    GC_IN(kCharIn136, CharMsgRecv136),
    GC_IN(kCharIn137, CharMsgRecv137),
    GC_IN(kCharIn138, CharMsgRecv138),
    GC_IN(kCharIn139, CharMsgRecv139),
    GC_IN(kCharIn140, CharMsgRecv140),
    GC_IN(kCharIn141, CharMsgRecv141),
    GC_IN(kCharIn143, CharMsgRecv143),
    GC_IN(kCharIn144, CharMsgRecv144),
    GC_IN(kCharIn145, CharMsgRecv145),
    GC_IN(kCharIn146, CharMsgRecv146),
    GC_IN(kCharIn147, CharMsgRecv147),
    GC_IN(kCharIn148, CharMsgRecv148),
    GC_IN(kCharIn149, CharMsgRecv149),
    GC_IN(kCharIn150, CharMsgRecv150),
    GC_IN(kCharIn151, CharMsgRecv151),
    GC_IN(kCharIn152, CharMsgRecv152),
    GC_IN(kCharIn153, CharMsgRecv153),
    GC_IN(kCharIn154, CharMsgRecv154),
    GC_IN(kCharIn155, CharMsgRecv155),
    GC_IN(kCharIn156, CharMsgRecv156),
    GC_IN(kCharIn157, CharMsgRecv157),
    GC_IN(kCharIn158, CharMsgRecv158),
    GC_IN(kCharIn159, CharMsgRecv159),
    GC_IN(kCharIn160, CharMsgRecv160),
    GC_IN(kCharIn161, CharMsgRecv161),
    GC_IN(kCharIn162, CharMsgRecv162),
    GC_IN(kCharIn163, CharMsgRecv163),
    GC_IN(kCharIn164, CharMsgRecv164),
    GC_IN(kCharIn165, CharMsgRecv165),
    GC_IN(kCharIn166, CharMsgRecv166),
    GC_IN(kCharIn167, CharMsgRecv167),
    GC_IN(kCharIn168, CharMsgRecv168),
    GC_IN(kCharIn169, CharMsgRecv169),
    GC_IN(kCharIn170, CharMsgRecv170),
    GC_IN(kCharIn171, CharMsgRecv171),
    GC_IN(kCharIn172, CharMsgRecv172),
    GC_IN(kCharIn173, CharMsgRecv173),
    GC_IN(kCharIn174, CharMsgRecv174),
    GC_IN(kCharIn175, CharMsgRecv175),
    GC_IN(kCharIn176, CharMsgRecv176),
    GC_IN(kCharIn177, CharMsgRecv177),
    GC_IN(kCharIn178, CharMsgRecv178),
    GC_IN(kCharIn179, CharMsgRecv179),
    GC_IN(kCharIn180, CharMsgRecv180),
    GC_IN(kCharIn181, CharMsgRecv181),
    GC_IN(kCharIn182, CharMsgRecv182),
    GC_IN(kCharIn183, CharMsgRecv183),
    GC_IN(kCharIn184, CharMsgRecv184),
    GC_IN(kCharIn185, CharMsgRecv185),
    GC_IN(kCharIn186, CharMsgRecv186),
    GC_IN(kCharIn187, CharMsgRecv187),
    GC_IN(kCharIn188, CharMsgRecv188),
    GC_IN(kCharIn189, CharMsgRecv189),
    GC_IN(kCharIn190, CharMsgRecv190),
    GC_IN(kCharIn191, CharMsgRecv191),
    GC_IN(kCharIn192, CharMsgRecv192),
    GC_IN(kCharIn193, CharMsgRecv193),
    GC_IN(kCharIn194, CharMsgRecv194),
    GC_IN(kCharIn195, CharMsgRecv195),
    GC_IN(kCharIn196, CharMsgRecv196),
    GC_IN(kCharIn197, CharMsgRecv197),
    GC_IN(kCharIn198, CharMsgRecv198),
    GC_IN(kCharIn199, CharMsgRecv199),
    GC_IN(kCharIn200, CharMsgRecv200),
    GC_IN(kCharIn201, CharMsgRecv201),
    GC_IN(kCharIn202, CharMsgRecv202),
    GC_IN(kCharIn203, CharMsgRecv203),
    GC_IN(kCharIn204, CharMsgRecv204),
    GC_IN(kCharIn205, CharMsgRecv205),
    GC_IN(kCharIn206, CharMsgRecv206),
    GC_IN(kCharIn207, CharMsgRecv207),
    GC_IN(kCharIn208, CharMsgRecv208),
    GC_IN(kCharIn209, CharMsgRecv209),
    GC_IN(kCharIn210, CharMsgRecv210),
    GC_IN(kCharIn211, CharMsgRecv211),
    GC_IN(kCharIn212, CharMsgRecv212),
    GC_IN(kCharIn213, CharMsgRecv213),
    GC_IN(kCharIn214, CharMsgRecv214),
    GC_IN(kCharIn215, CharMsgRecv215),
    GC_IN(kCharIn216, CharMsgRecv132),
    GC_IN(kCharIn217, CharMsgRecv217),
    GC_IN(kCharIn218, CharMsgRecv218),
    GC_IN(kCharIn219, CharMsgRecv219),
    GC_IN(kCharIn220, CharMsgRecv220),
    GC_IN(kCharIn221, CharMsgRecv221),
    GC_IN(kCharIn222, CharMsgRecv222),
    GC_IN(kCharIn223, CharMsgRecv223),
    GC_IN(kCharIn224, CharMsgRecv224),
    GC_IN(kCharIn225, CharMsgRecv225),
    GC_IN(kCharIn226, CharMsgRecv226),
    GC_IN(kCharIn227, CharMsgRecv227),
    GC_IN(kCharIn228, CharMsgRecv227),
    GC_IN(kCharIn229, CharMsgRecv229),
    GC_IN(kCharIn230, CharMsgRecv230),
    GC_IN(kCharIn231, CharMsgRecv231),
    GC_IN(kCharIn232, CharMsgRecv232),
    GC_IN(kCharIn233, CharMsgRecv233),
    GC_IN(kCharIn234, CharMsgRecv234),
    GC_IN(kCharIn235, CharMsgRecv235),
    GC_IN(kCharIn236, CharMsgRecv236),
    GC_IN(kCharIn237, CharMsgRecv237),
    GC_IN(kCharIn238, CharMsgRecv238),
    GC_IN(kCharIn239, CharMsgRecv239),
    GC_IN(kCharIn240, CharMsgRecv240),
    GC_IN(kCharIn241, CharMsgRecv241),
    GC_IN(kCharIn242, CharMsgRecv242),
    GC_IN(kCharIn243, CharMsgRecv243),
    GC_IN(kCharIn244, CharMsgRecv244),
    GC_IN(kCharIn245, CharMsgRecv245),
    GC_IN(kCharIn246, CharMsgRecv246),
    GC_IN(kCharIn247, CharMsgRecv247),
    GC_IN(kCharIn248, CharMsgRecv248),
    GC_IN(kCharIn249, CharMsgRecv249),
    GC_IN(kCharIn250, CharMsgRecv217),
    GC_IN(kCharIn251, CharMsgRecv251),
    GC_IN(kCharIn252, CharMsgRecv252),
    GC_IN(kCharIn253, CharMsgRecv253),
    GC_IN(kCharIn254, CharMsgRecv254),
};

} // namespace

// The one way into this file from outside. The tables have static storage, so their addresses stay
// valid after the return and the caller has nothing to release.
GcProtocolTables CharMsgProtocolTables() {
    // Outgoing table and row count come first, then incoming table and row count; the braces fill
    // the result by position, so this order matters. The counts, now 85 and 202, are worked out
    // from the array sizes and follow by themselves when a row is added or removed.
    return {kOutgoing, sizeof(kOutgoing) / sizeof(kOutgoing[0]), kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}
