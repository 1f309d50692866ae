// Error texts: the generic table, each kind's special codes, the login and store texts and the
// addresses named, decoded by the generator's string files of language 0.
#include "UiErrorSupport.h"

#include "Exe/ExeAddr.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Session/GcGame.h"
#include "Text/Text.h"
#include "Ui/Shell/Errors/UiError.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using UiErrorText = CUiErrorTest;

// The tests keep addresses as raw 24-byte fields, read here as a NetAddress. A failed ASSERT
// leaves only this helper, so the calling test goes on and fails on its text as well.
void SetAddress(uint8_t out[24], const wchar_t text[]) {
    ASSERT_EQ(ExeAddrParse(reinterpret_cast<NetAddress *>(out), text, 6112), 1) << text;
}

// A reply of `kind` with `code` first, as the connection layer posts it (the largest record).
struct Reply {
    // The payloads share their memory, and each begins with the code. Setting login.result or the
    // first half of value therefore sets code too, and UiErrorGetText can be given the same
    // pointer for every kind.
    union {
        uint32_t               code;
        GcLoginResult          login;
        GcCreateAccountPayload create;
        GcChangeEmailPayload   changeEmail;
        GcEmailPayload         email;
        GcRedirectPayload      redirect;
        GcTravelPayload        travel;
        GcSelectPayload        select;
        GcRenamePayload        rename;
        GcValuePayload         value;
        GcPricesPayload        prices;
        GcPurchasePayload      purchase;
    };
};

// "#N", as the generator's string files decode text N without parameters.
std::string IdText(uint32_t id) {
    // "#", at most ten digits and the closing zero take 12 of the 16 bytes.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%u", id);
    return buffer;
}

// Passes the record untyped, so `kind` alone decides which payload is read from it. The text is
// decoded at once, and callers hold a string of their own.
std::string TextOf(uint32_t kind, const Reply & reply, uint32_t * code) {
    return CUiErrorTest::Decode(UiErrorGetText(kind, &reply, code));
}

// Covers the table that serves codes without a special text for their kind. Several codes may
// share a text, as 3, 127 and 241 do with 1262, and unlisted numbers up to 0xFFFFFFFF fall back to
// 1272.
TEST_F(UiErrorText, GenericTableByCode) {
    const std::pair<uint32_t, const char *> cases[] = {
        {3, "#1262"},   {241, "#1262"},   {127, "#1262"},   {5, "#1258"},   {17, "#1279"},  {26, "#1264"},
        {58, "#1253"},  {93, "#1284"},    {95, "#1300"},    {102, "#1244"}, {107, "#1254"}, {116, "#1288"},
        {125, "#1297"}, {133, "#1245"},   {165, "#1260"},   {180, "#61773"}, {247, "#99707"},
        {128, "#81872 #81862"},           {167, "#31413 #31412"},
        // No text of their own.
        {0, "#1272"},   {1, "#1272"},     {8, "#1272"},     {175, "#1272"}, {999, "#1272"}, {0xFFFFFFFF, "#1272"},
    };
    for (const auto & [code, expected] : cases) {
        // Starts as true so that the check for false proves the function wrote it.
        bool flag = true;
        EXPECT_EQ(Decode(UiErrorCodeText(code, &flag)), expected) << code;
        EXPECT_FALSE(flag) << code;
    }
    // The flag is optional: a null pointer must be accepted.
    EXPECT_EQ(Decode(UiErrorCodeText(126, nullptr)), "#1298");
}

// The same code can mean different things by kind. Code 22 names the entered text for account
// creation (1270) but is just the fallback 1272 for a deletion, and code 232 has a text of its own
// only for the paid rename. Codes special to no kind, such as 5, end in the generic table.
TEST_F(UiErrorText, EachKindsSpecialCodes) {
    struct Case {
        uint32_t kind, code;
        std::function<void(Reply &)> fill;
        const char * expected;
    };
    const auto name = [](Reply & r) { std::wcscpy(r.rename.name, L"Orin Vale"); };
    const Case cases[] = {
        {GC_APP_CREATE_ACCOUNT, 22, [](Reply & r) { std::wcscpy(r.create.text, L"Tamsin"); }, "#1270 Tamsin"},
        {GC_APP_CREATE_ACCOUNT, 5, nullptr, "#1258"},
        {GC_APP_CHANGE_EMAIL, 22, [](Reply & r) { std::wcscpy(r.changeEmail.newEmail, L"n@example.invalid"); },
         "#1270 n@example.invalid"},
        {GC_APP_CHANGE_EMAIL, 70, nullptr, "#1252"},
        {GC_APP_CHANGE_EMAIL, 21, nullptr, "#1272"},
        {GC_APP_EMAIL_REQUEST, 21, [](Reply & r) { std::wcscpy(r.email.email, L"e@example.invalid"); },
         "#1277 e@example.invalid"},
        {GC_APP_EMAIL_REQUEST, 67, [](Reply & r) { std::wcscpy(r.email.email, L"x"); }, "#1278 x"},
        {GC_APP_EMAIL_REQUEST, 68, nullptr, "#1269"},
        {GC_APP_REDIRECT, 19, nullptr, "#1289"},
        {GC_APP_REDIRECT, 19, [](Reply & r) { r.redirect.value = 3; }, "#1290"},
        {GC_APP_REDIRECT, 33, nullptr, "#1291"},
        {GC_APP_REDIRECT, 5, nullptr, "#1258"},
        {GC_APP_TRAVEL, 6, nullptr, "#1255"},
        {GC_APP_RENAMED, 25, name, "#1273 Orin Vale"},
        {GC_APP_RENAMED, 29, name, "#1274 Orin Vale"},
        {GC_APP_RENAMED, 31, name, "#1275 Orin Vale"},
        {GC_APP_RENAMED, 232, name, "#1272"},
        {GC_APP_RENAMED_PAID, 232, name, "#88054 Orin Vale"},
        {GC_APP_RENAMED_PAID, 235, name, "#87738 Orin Vale"},
        {GC_APP_RENAMED_PAID, 31, name, "#1275 Orin Vale"},
        {GC_APP_SELECTED, 9, nullptr, "#1283"},
        {GC_APP_STORE_SELECTION, 173, nullptr, "#40825"},
        {GC_APP_CHECKOUT, 174, nullptr, "#41252"},
        {GC_APP_PRICES, 176, nullptr, "#1272"},
        {GC_APP_DELETED, 22, nullptr, "#1272"},
        {12345, 43, nullptr, "#1267"},
        // A login reply's own codes.
        {GC_APP_LOGIN, 18, nullptr, "#1280"},
        {GC_APP_LOGIN, 21, [](Reply & r) { std::wcscpy(r.login.email, L"a@example.invalid"); },
         "#1277 a@example.invalid"},
        {GC_APP_LOGIN, 32, nullptr, "#1261"},
        {GC_APP_LOGIN, 128, nullptr, "#81872 #81862"},
        {GC_APP_LOGIN, 224, nullptr, "#81871"},
        {GC_APP_LOGIN, 225, nullptr, "#81873 #81864"},
        {GC_APP_LOGIN, 226, nullptr, "#82873"},
        {GC_APP_LOGIN, 227, nullptr, "#89055"},
        {GC_APP_LOGIN, 244, [](Reply & r) { std::wcscpy(r.login.email, L"b@example.invalid"); },
         "#99708 b@example.invalid"},
        {GC_APP_LOGIN, 249, nullptr, "#1272"},
        {GC_APP_LOGIN, 102, nullptr, "#1244"},
    };
    for (const Case & c : cases) {
        Reply reply{};
        // Cases without a field to fill carry an empty function, and calling that would throw.
        if (c.fill)
            c.fill(reply);
        reply.code = c.code;
        uint32_t code = 0;
        EXPECT_EQ(TextOf(c.kind, reply, &code), c.expected) << c.kind << " " << c.code;
        // Outside the store's sub-codes the number reported is the reply's code unchanged.
        EXPECT_EQ(code, c.code);
    }
}

// The name fills its whole field with no closing zero, and the field after it holds "NEXT". A
// reader that trusted the terminator would run on and show it.
TEST_F(UiErrorText, ReplyTextsStayInsideTheirFieldsAndCannotOpenTags) {
    Reply reply{};
    reply.code = 25;
    // Unterminated, with control characters and mark-up brackets; the next field must not show.
    for (wchar_t & c : reply.rename.name)
        c = L'q';
    reply.rename.name[1] = 1;
    // The bracket would open mark-up if it were passed on raw; it must come out as an ordinary
    // character.
    reply.rename.name[2] = L'[';
    std::wcscpy(reply.rename.newName, L"NEXT");
    uint32_t code = 0;
    const std::string text = TextOf(GC_APP_RENAMED, reply, &code);
    // The '?' for character 1 comes from the text code and not from Decode, which keeps characters
    // below 0x80 as they are.
    std::string expected = "#1273 q?[";
    // Three units are written out above, so the rest is GC_NAME_UNITS - 3: the name is shown to
    // its very last unit and no further.
    expected.append(GC_NAME_UNITS - 3, 'q');
    EXPECT_EQ(text, expected);
}

// Code 45 gives a text by length and reason. A limited suspension shows its hours, a long one gets
// a permanent text without a number, and a duration of zero falls back to 1271, the generic text
// of code 45.
TEST_F(UiErrorText, LoginSuspensionByDurationAndReason) {
    struct Case {
        uint32_t minutes, reason;
        const char * expected;
    };
    // Minutes are rounded up to hours: 60 gives 1, 61 gives 2 and 90 gives 2. 525540 minutes are
    // 8,759 hours and still counted, while 525541 round up to 8,760, a full 365 days, and count as
    // permanent. 0xFFFFFFC4 lies 60 below the 32-bit wrap, so a round-up that added 60 would turn
    // it into zero; it must stay permanent. Reasons without their own text share one, such as 3,
    // 11 and 20 with 1323.
    const Case cases[] = {
        {1, 7, "#1316 1"},           {60, 7, "#1316 1"},          {61, 7, "#1316 2"},
        {525540, 7, "#1316 8,759"},   {525541, 7, "#1307"},        {0, 7, "#1271"},
        {0, 99, "#1271"},            {0xFFFFFFFF, 7, "#1307"},    {0xFFFFFFC4, 4, "#1315"},
        {90, 1, "#1319 2"},          {90, 2, "#1321 2"},          {90, 4, "#1322 2"},
        {90, 5, "#1318 2"},          {90, 6, "#1317 2"},          {90, 10, "#1320 2"},
        {90, 12, "#1324 2"},         {90, 19, "#1331 2"},         {90, 21, "#1333 2"},
        {90, 22, "#1334 2"},         {90, 25, "#79423 #81877 2"}, {90, 28, "#85985 2"},
        // Shared with the permanent texts: the generator's text shows no number.
        {90, 29, "#88053"},          {90, 30, "#88053"},        {90, 3, "#1323 2"},
        {90, 11, "#1323 2"},         {90, 20, "#1323 2"},
        {600000, 5, "#1309"},        {600000, 6, "#1308"},        {600000, 16, "#1311"},
        {600000, 19, "#1314"},       {600000, 20, "#81870"},      {600000, 26, "#81875"},
        {600000, 27, "#81874"},      {600000, 29, "#88053"},      {600000, 30, "#88053"},
        {600000, 1, "#1310"},        {600000, 25, "#1310"},
    };
    for (const Case & c : cases) {
        Reply reply{};
        reply.login.result = 45;
        reply.login.banMinutes = c.minutes;
        reply.login.banReason = c.reason;
        uint32_t code = 0;
        EXPECT_EQ(TextOf(GC_APP_LOGIN, reply, &code), c.expected) << c.minutes << " " << c.reason;
    }
}

TEST_F(UiErrorText, LoginDiagnosticWordsFollowTheText) {
    Reply reply{};
    reply.login.result = 242;
    // The words are not all read alike: 0xFFFF in first place shows as -1 and 0x8000 in last place
    // as -32768, but the third keeps 65535 as an unsigned number.
    const uint16_t words[] = {0xFFFF, 2, 65535, 0x8000};
    std::memcpy(reply.login.portalWords, words, sizeof words);
    uint32_t code = 0;
    EXPECT_EQ(TextOf(GC_APP_LOGIN, reply, &code), "#1272\n\n[-1:2:65535:-32768]");
    // Only the first word decides.
    reply.login.portalWords[0] = 0;
    // The other three words are still set, yet the whole bracket goes once the first is zero.
    EXPECT_EQ(TextOf(GC_APP_LOGIN, reply, &code), "#1272");
}

// Sub-codes map to texts in runs with a constant distance, broken by single exceptions and holes.
// Checking the ends of each run catches a boundary that is off by one.
TEST_F(UiErrorText, StoreSubCodesByRunAndGap) {
    // Every run's first and last sub-code, and the sub-codes around the gaps.
    const std::pair<uint32_t, uint32_t> known[] = {
        {1001, 39379}, {1008, 39386}, {1009, 39388}, {1021, 39400}, {1022, 38529}, {1131, 38529},
        {1023, 39401}, {1032, 39410}, {1036, 39411}, {1049, 39424}, {1051, 39425}, {1071, 39445},
        {1072, 40463}, {1073, 39446}, {1078, 39451}, {1079, 38534}, {1080, 38535}, {1081, 39452},
        {1082, 39453}, {1083, 39372}, {1087, 39376}, {1088, 39454}, {1089, 39455}, {1090, 39377},
        {1091, 39456}, {1092, 39457}, {1093, 39378}, {1094, 39458}, {1110, 39474}, {1111, 39387},
        {1112, 39475}, {1125, 39488}, {1126, 40833}, {1129, 78168}, {1132, 77601}, {1133, 77643},
        {1175, 58887}, {1187, 68153}, {1188, 77602}, {1189, 81086}, {1190, 81326}, {1203, 81339},
        {1204, 81088}, {1205, 81340}, {1238, 81373}, {1239, 81089}, {1240, 81090}, {1241, 81374},
        {1252, 81385}, {1253, 81091}, {1254, 81386}, {1255, 81387}, {1256, 81092}, {1257, 81093},
        {1258, 81388}, {1288, 81418}, {1289, 81094}, {1290, 81419}, {1296, 81425}, {1297, 81095},
        {1298, 81426}, {1322, 81450}, {1323, 81096}, {1324, 81451}, {1338, 81465}, {1339, 81087},
        {1340, 81466}, {1346, 81472},
    };
    // These include the numbers just outside the runs, such as 1000 and 1347, and those within the
    // holes, such as 1033 and 1035.
    const uint32_t gaps[] = {0, 1000, 1033, 1035, 1050, 1127, 1128, 1130, 1134, 1174, 1176, 1186, 1347, 0xFFFFFFFF};
    for (const uint32_t kind : {GC_APP_STORE_SELECTION, GC_APP_CHECKOUT, GC_APP_PRICES}) {
        // Only these two store codes carry a sub-code, and for all three kinds they must give the
        // same texts.
        for (const uint32_t storeCode : {175u, 179u}) {
            for (const auto & [sub, text] : known) {
                Reply reply{};
                reply.value = {storeCode, sub};
                uint32_t code = 0;
                EXPECT_EQ(TextOf(kind, reply, &code), IdText(text)) << kind << " " << sub;
                // The reported number joins both parts: 175 with 1001 becomes 1751001.
                EXPECT_EQ(code, storeCode * 10000 + sub);
            }
            for (const uint32_t sub : gaps) {
                Reply reply{};
                reply.value = {storeCode, sub};
                uint32_t code = 0;
                EXPECT_EQ(TextOf(kind, reply, &code), "#1272") << kind << " " << sub;
                // An unknown sub-code is still reported, though its text is the fallback. The sum
                // is unsigned 32-bit, so for sub-code 0xFFFFFFFF it wraps: 1750000 becomes 1749999
                // on both sides.
                EXPECT_EQ(code, storeCode * 10000 + sub);
            }
        }
    }
    // The store's number shown in full with the code suffix.
    Reply reply{};
    // 1050 is one of the gaps, so the suffix is wrapped round the fallback text.
    reply.value = {175, 1050};
    uint32_t code = 0;
    const uint16_t * text = UiErrorGetText(GC_APP_STORE_SELECTION, &reply, &code);
    EXPECT_EQ(code, 1751050u);
    EXPECT_EQ(Decode(IUiError::WithCode(text, code)), "#1240 #1272 1751050");
}

// Short numbers are padded with zeros to three digits, 7 becoming 007, and longer ones are never
// cut. The largest needs ten digits.
TEST_F(UiErrorText, CodeSuffixHasThreeDigitsAndRoomForAnyNumber) {
    const std::pair<uint32_t, const char *> cases[] = {
        {7, "#1240 #1257 007"}, {0, "#1240 #1272 000"}, {45, "#1240 #1271 045"}, {241, "#1240 #1262 241"},
        {1799999, "#1240 #1272 1799999"}, {0xFFFFFFFF, "#1240 #1272 4294967295"},
    };
    for (const auto & [code, expected] : cases)
        EXPECT_EQ(Decode(IUiError::WithCode(UiErrorCodeText(code, nullptr), code)), expected) << code;
}

// WithAddresses picks its text by how many different addresses are given: none leaves the base
// text as it was, one uses 1241, and two use 38864.
TEST_F(UiErrorText, AddressesNamedAfterTheText) {
    uint8_t a[24] = {}, b[24] = {}, none[24] = {};
    SetAddress(a, L"10.1.2.3:6112");
    SetAddress(b, L"192.0.2.7:9000");
    const uint16_t * base = UiErrorCodeText(7, nullptr);
    EXPECT_EQ(Decode(IUiError::WithAddresses(base, none, b)), "#1241 #1257 192.0.2.7:9000");
    // A null pointer and an all-zero address both count as no address.
    EXPECT_EQ(Decode(IUiError::WithAddresses(base, nullptr, b)), "#1241 #1257 192.0.2.7:9000");
    EXPECT_EQ(Decode(IUiError::WithAddresses(base, a, b)), "#38864 #1257 10.1.2.3:6112 192.0.2.7:9000");
    // Equal addresses are named once, with the text for a single one.
    EXPECT_EQ(Decode(IUiError::WithAddresses(base, a, a)), "#1241 #1257 10.1.2.3:6112");
    EXPECT_EQ(Decode(IUiError::WithAddresses(base, a, none)), "#1241 #1257 10.1.2.3:6112");
    EXPECT_EQ(Decode(IUiError::WithAddresses(base, none, none)), "#1257");

    // Through the replies: the kinds that name their address, and those that do not.
    Reply reply{};
    reply.code = 7;
    // The travel reply names its address, so code 7 comes out wrapped in 1241 round its own text
    // 1257.
    SetAddress(reinterpret_cast<uint8_t *>(&reply.travel.address), L"10.1.2.3:6112");
    uint32_t code = 0;
    // No resume record in the tests' archive: only the reply's address.
    EXPECT_EQ(TextOf(GC_APP_TRAVEL, reply, &code), "#1241 #1257 10.1.2.3:6112");
    Reply select{};
    select.code = 5;
    SetAddress(select.select.address, L"10.1.2.3:6112");
    EXPECT_EQ(TextOf(GC_APP_SELECTED, select, &code), "#1241 #1258 10.1.2.3:6112");
    Reply rename{};
    rename.code = 5;
    // A rename reply has no address to name, so the generic text stays bare.
    EXPECT_EQ(TextOf(GC_APP_RENAMED, rename, &code), "#1258");
    Reply store{};
    // 7 is not a store code with sub-codes, so the generic text for 7 is used, again without an
    // address.
    store.value = {7, 0};
    EXPECT_EQ(TextOf(GC_APP_STORE_SELECTION, store, &code), "#1257");
}

// Code 8 of a login has two texts: 1295 with the territory alone and 1296 with the address between
// its parameters. As 1296 already holds the address, the usual 1241 must not be put round it.
TEST_F(UiErrorText, TerritoryTextNamesItsAddressOnce) {
    Reply reply{};
    reply.login.result = 8;
    // Territory 2 appears in the text as the name with id 2578.
    reply.login.addressTerritory = 2;
    uint32_t code = 0;
    EXPECT_EQ(TextOf(GC_APP_LOGIN, reply, &code), "#1295 #2578 #17");
    SetAddress(reply.login.address, L"10.1.2.3:6112");
    EXPECT_EQ(TextOf(GC_APP_LOGIN, reply, &code), "#1296 #2578 10.1.2.3:6112 #17");
    // A territory nobody knows: the "no text" id, still a text.
    reply.login.addressTerritory = 77;
    EXPECT_NE(TextOf(GC_APP_LOGIN, reply, &code), "(none)");
    // The other codes of a login name the address after their text.
    reply.login.result = 5;
    // The address from above is still in the reply. Code 5 ignores the territory and takes the
    // ordinary road, with the address added by 1241.
    EXPECT_EQ(TextOf(GC_APP_LOGIN, reply, &code), "#1241 #1258 10.1.2.3:6112");
}

} // namespace
