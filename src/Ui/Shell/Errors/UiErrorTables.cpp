// The error texts' tables: the generic text of each code, the store's sub-code texts, the
// suspension texts and the web pages of the texts' links.
#include "Ui/Shell/Errors/UiError.h"

#include "Text/Text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace IUiError {
namespace {

// Searched from the start with the first match winning, so the order is free but a code listed
// twice would keep its first text.
struct CodeText {
    uint32_t code;
    TextId   text;
};

constexpr TextId TEXT_UNKNOWN_CODE = 1272;
constexpr TextId TEXT_GENERAL = 1262;

// A code missing here yields TEXT_ID_NONE from CodeTextId, and UiErrorCodeText turns that into
// 1272. Codes 128 and 167 are left to the embedding table.
constexpr CodeText CODE_TEXTS[] = {
    {3, TEXT_GENERAL}, {4, TEXT_GENERAL}, {10, TEXT_GENERAL}, {13, TEXT_GENERAL}, {15, TEXT_GENERAL},
    {16, TEXT_GENERAL}, {19, TEXT_GENERAL}, {20, TEXT_GENERAL}, {24, TEXT_GENERAL}, {40, TEXT_GENERAL},
    {42, TEXT_GENERAL}, {46, TEXT_GENERAL}, {48, TEXT_GENERAL}, {50, TEXT_GENERAL}, {56, TEXT_GENERAL},
    {57, TEXT_GENERAL}, {72, TEXT_GENERAL}, {109, TEXT_GENERAL}, {127, TEXT_GENERAL}, {241, TEXT_GENERAL},
    {5, 1258}, {6, 1255}, {7, 1257}, {9, 1283}, {11, 1265}, {12, 1256}, {17, 1279},
    {26, 1264}, {34, 1302}, {35, 1282}, {41, 1266}, {43, 1267}, {44, 1268}, {45, 1271}, {47, 1281},
    {49, 1263}, {58, 1253},
    {93, 1284}, {94, 1299}, {95, 1300},
    {102, 1244}, {103, 1243}, {104, 1246}, {105, 1247}, {107, 1254},
    {116, 1288}, {119, 1250}, {120, 1248}, {121, 1249}, {122, 1251}, {125, 1297}, {126, 1298},
    {133, 1245}, {140, 1306}, {141, 1305}, {164, 1259}, {165, 1260},
    {180, 61773}, {181, 41983}, {186, 47358}, {207, 59815}, {223, 81475}, {247, 99707},
};

// Codes whose text embeds another.
struct EmbeddingText {
    uint32_t code;
    TextId   text, embedded;
};
// Consulted before CODE_TEXTS, so an entry here would win over one for the same code there.
constexpr EmbeddingText EMBEDDING_TEXTS[] = {{128, 81872, 81862}, {167, 31413, 31412}};

// Runs of sub-codes whose texts rise with them.
struct SubCodeRun {
    // Both ends are inclusive, and text belongs to first: in the run from 1009, sub-code 1010
    // gives 39388 + 1 = 39389.
    uint32_t first, last;
    TextId   text;
};
// The runs do not overlap, but they are not sorted (1131 stands after 1022), so a binary search
// would not work. There are gaps, such as 1033 to 1035, which yield no text.
constexpr SubCodeRun SUB_CODE_RUNS[] = {
    {1001, 1008, 39379}, {1009, 1021, 39388}, {1022, 1022, 38529}, {1131, 1131, 38529},
    {1023, 1032, 39401}, {1036, 1049, 39411}, {1051, 1071, 39425}, {1072, 1072, 40463},
    {1073, 1078, 39446}, {1079, 1080, 38534}, {1081, 1082, 39452}, {1083, 1087, 39372},
    {1088, 1089, 39454}, {1090, 1090, 39377}, {1091, 1092, 39456}, {1093, 1093, 39378},
    {1094, 1110, 39458}, {1111, 1111, 39387}, {1112, 1125, 39475}, {1126, 1126, 40833},
    {1129, 1129, 78168}, {1132, 1132, 77601}, {1133, 1133, 77643}, {1175, 1175, 58887},
    {1187, 1187, 68153}, {1188, 1188, 77602}, {1189, 1189, 81086}, {1190, 1203, 81326},
    {1204, 1204, 81088}, {1205, 1238, 81340}, {1239, 1240, 81089}, {1241, 1252, 81374},
    {1253, 1253, 81091}, {1254, 1255, 81386}, {1256, 1257, 81092}, {1258, 1288, 81388},
    {1289, 1289, 81094}, {1290, 1296, 81419}, {1297, 1297, 81095}, {1298, 1322, 81426},
    {1323, 1323, 81096}, {1324, 1338, 81451}, {1339, 1339, 81087}, {1340, 1346, 81466},
};

// Suspensions of a year or more count as permanent.
constexpr uint64_t PERMANENT_HOURS = 8760;

// Runs of reasons whose texts rise with them.
struct ReasonText {
    uint32_t first, last;
    TextId   text;
};
// Reason 17 gives 1311 + 1 = 1312. Reasons 29 and 30 share a text and so need an entry each; a
// single run would give 88054 for 30.
constexpr ReasonText PERMANENT_TEXTS[] = {
    {4, 4, 1315}, {5, 5, 1309}, {6, 6, 1308}, {7, 7, 1307}, {16, 19, 1311}, {20, 20, 81870},
    {26, 26, 81875}, {27, 27, 81874}, {29, 29, 88053}, {30, 30, 88053},
};
constexpr TextId PERMANENT_OTHER = 1310;
// Read for suspensions shorter than PERMANENT_HOURS. Reason 25 is missing because BanText handles
// it before the lookup.
constexpr ReasonText TIMED_TEXTS[] = {
    {1, 1, 1319}, {2, 2, 1321}, {4, 4, 1322}, {5, 5, 1318}, {6, 6, 1317}, {7, 7, 1316}, {10, 10, 1320},
    {12, 19, 1324}, {21, 21, 1333}, {22, 22, 1334}, {28, 28, 85985}, {29, 29, 88053}, {30, 30, 88053},
};
constexpr TextId TIMED_OTHER = 1323;
// Reason 25 names its cause (text 81877) before the hours.
constexpr uint32_t REASON_CAUSED = 25;
constexpr TextId   TEXT_CAUSED = 79423, TEXT_CAUSE = 81877;
// The same text CODE_TEXTS gives for code 45, so a suspension with no minutes left reads like the
// bare code.
constexpr TextId   TEXT_NOT_SUSPENDED = 1271;

// The array is taken by reference so that its length is deduced and both reason tables share one
// search; other is the text for a reason in no run.
template <size_t N>
uint32_t ReasonTextId(const ReasonText (&table)[N], uint32_t reason, uint32_t other) {
    for (const ReasonText & entry : table)
        if (reason >= entry.first && reason <= entry.last)
            return entry.text + (reason - entry.first);
    return other;
}

// Indexed by link number minus one; the order must follow the link numbers used in the texts.
constexpr uint32_t LINK_PAGES[] = {17, 8, 37, 13, 14, 16, 18, 11, 12};

} // namespace

uint32_t CodeTextId(uint32_t code) {
    for (const CodeText & entry : CODE_TEXTS)
        if (entry.code == code)
            return entry.text;
    return TEXT_ID_NONE;
}

uint32_t StoreSubCodeTextId(uint32_t subCode) {
    for (const SubCodeRun & run : SUB_CODE_RUNS)
        if (subCode >= run.first && subCode <= run.last)
            return run.text + (subCode - run.first);
    return TEXT_ID_NONE;
}

// Link 0 is refused before the subtraction, which would wrap around. Link 3 gives page 37, and
// link 10 gives 0.
uint32_t LinkPage(uint32_t link) {
    return link >= 1 && link <= std::size(LINK_PAGES) ? LINK_PAGES[link - 1] : 0;
}

const uint16_t * BanText(uint32_t minutes, uint32_t reason) {
    if (minutes == 0)
        return TextEncodeId(TEXT_NOT_SUSPENDED);
    // In 64 bits: a duration near 2^32 minutes is "forever", not one hour.
    const uint64_t hours = std::max<uint64_t>((uint64_t(minutes) + 59) / 60, 1);
    // Hours are rounded up first, so 61 minutes count as 2 hours, and the permanent text begins at
    // 525541 minutes, which round up to 8760 hours. This test precedes the one for reason 25, so a
    // permanent suspension for that reason gets PERMANENT_OTHER.
    if (hours >= PERMANENT_HOURS)
        return TextEncodeId(ReasonTextId(PERMANENT_TEXTS, reason, PERMANENT_OTHER));
    // Cannot lose bits, since the value is below 8760 here.
    const uint32_t h = uint32_t(hours);
    if (reason == REASON_CAUSED)
        return TextEncodeIdParams(TEXT_CAUSED, TEXT_PARAM_TEXT1, TextEncodeId(TEXT_CAUSE), TEXT_PARAM_NUM1, h,
                                  TEXT_PARAM_END);
    return TextEncodeIdParams(ReasonTextId(TIMED_TEXTS, reason, TIMED_OTHER), TEXT_PARAM_NUM1, h, TEXT_PARAM_END);
}

} // namespace IUiError

const uint16_t * UiErrorCodeText(uint32_t code, bool * flag) {
    using namespace IUiError;
    // Cleared before any lookup, so the flag ends up false for every code.
    if (flag)
        *flag = false;
    for (const EmbeddingText & entry : EMBEDDING_TEXTS) {
        if (entry.code == code)
            return TextEncodeIdParams(entry.text, TEXT_PARAM_TEXT1, TextEncodeId(entry.embedded), TEXT_PARAM_END);
    }
    // TEXT_ID_NONE must not reach the encoder from here, so a code of no table is swapped for the
    // unknown-code text.
    const uint32_t text = CodeTextId(code);
    return TextEncodeId(text == TEXT_ID_NONE ? TEXT_UNKNOWN_CODE : text);
}
