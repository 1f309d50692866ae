// Every account request kind against tools/auth_server.py, run by tools/gc_auth_check.py
// (scenario "requests"), which checks the messages the server received in order. The test
// checks each completion's message id, size and result; all are queued at once, so they also
// show that requests complete one after another in the order they were made.
#include "Exe/ExeTestSupport.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Net/Game/Conn/GcRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The checkout's twelve plain texts; the 8-unit date gets its "0".
const wchar_t * const kCheckoutTexts[12] = {L"Card Holder", L"1 Main St", L"Flat 2", L"Townsville", L"US",
                                            L"12345", L"1/29", L"Region", L"Country", L"a@example.invalid",
                                            L"Line", L"555"};

const uint8_t kUserId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const uint8_t kKey[16] = {0x4b, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint8_t kAdaRecord[16] = {0xc1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

struct Case {
    const char * name;
    void (*make)();
    uint32_t id, bytes, result;
};

// Waits for `count` more screen messages whose ids are among the cases' and checks them.
std::vector<GcPosted> Completions(size_t from, size_t count) {
    std::vector<GcPosted> & app = GcTestApp();
    std::vector<GcPosted> out;
    EXPECT_TRUE(ExeTestWaitFor([&] {
        GcTestPump(0);
        return app.size() >= from + count;
    }));
    out.assign(app.begin() + std::ptrdiff_t(from), app.end());
    return out;
}

void Login() {
    const size_t from = GcTestApp().size();
    ASSERT_TRUE(GcCreateLoginRequest(kUserId, kUserId, L"Ada Quill", L"", L"player@example.invalid"));
    ASSERT_GE(GcTestWaitApp(GC_APP_LOGIN, from), 0);
}

std::vector<GcPosted> Only(const std::vector<GcPosted> & all, const std::vector<uint32_t> & ids) {
    std::vector<GcPosted> out;
    for (const GcPosted & m : all)
        for (uint32_t id : ids)
            if (m.id == id) {
                out.push_back(m);
                break;
            }
    return out;
}

void Check(const Case cases[], size_t count, const std::vector<GcPosted> & got) {
    ASSERT_EQ(got.size(), count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(got[i].id, cases[i].id);
        EXPECT_EQ(got[i].data.size(), cases[i].bytes);
        EXPECT_EQ(GcTestWord(got[i]), cases[i].result);
    }
}

} // namespace

TEST(GcAuthRequests, EveryKindAgainstTheServer) {
    if (!GcTestConnectLoopback())
        GTEST_SKIP() << "run through tools/gc_auth_check.py requests";
    Login();
    std::vector<GcPosted> & app = GcTestApp();

    // Refused before anything is queued: text too long for its field.
    EXPECT_FALSE(GcDeleteCharacter(std::wstring(20, L'x').c_str()));
    EXPECT_FALSE(GcStorePhonePurchase(1, 2, 3, L"012345678901234567"));
    const wchar_t * longDetails[7] = {L"fifteen chars!!", L"", L"", L"", L"", L"", L""};
    EXPECT_FALSE(GcSendAccountDetails(longDetails));
    // A date of 7 units with "/" second has no room for its "0"; secrets past what one block holds.
    static const wchar_t * const kLongDate[12] = {L"", L"", L"", L"", L"", L"", L"1/34567"};
    const uint32_t none[5] = {};
    EXPECT_FALSE(GcStoreCheckout(none, L"1", L"2", kLongDate, 0, nullptr, nullptr));
    EXPECT_FALSE(GcStoreCheckout(none, std::wstring(200, L'1').c_str(), std::wstring(14, L'2').c_str(),
                                 kCheckoutTexts, 0, nullptr, nullptr));

    static const std::vector<uint8_t> blob(1000, 0x5a);
    static const wchar_t * const details[7] = {L"a", L"b", L"c", L"d", L"e", L"f", L"g"};
    static const wchar_t * const address[16] = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8",
                                                L"9", L"10", L"11", L"12", L"13", L"14", L"15", L"16"};
    const Case cases[] = {
        {"create account", [] { EXPECT_TRUE(GcCreateAccount(L"New.Player@Example.invalid", L"pw123456", L"text")); },
         GC_APP_CREATE_ACCOUNT, 208, 0},
        {"change password", [] { EXPECT_TRUE(GcChangePassword(L"correct horse", L"battery staple")); },
         GC_APP_CHANGE_PASSWORD, 132, 0},
        {"wrong password", [] { EXPECT_TRUE(GcChangePassword(L"wrong horse", L"x")); }, GC_APP_CHANGE_PASSWORD, 132, 13},
        {"change e-mail", [] { EXPECT_TRUE(GcChangeEmail(L"PLAYER@example.invalid", L"battery staple")); },
         GC_APP_CHANGE_EMAIL, 260, 0},
        // The server sends its notices before answering; one is a friend notice for this request.
        {"request 23 with notices", [] { GcAuthRequest23(); }, GC_APP_FRIEND, 104, 0},
        {"request 23", nullptr, GC_APP_REQUEST_23, 4, 0},
        {"e-mail request", [] { EXPECT_TRUE(GcSendEmailRequest(L"a@example.invalid")); }, GC_APP_EMAIL_REQUEST, 132, 0},
        {"preferences", [] { EXPECT_EQ(GcUploadPrefs(uint32_t(blob.size()), blob.data()), 1); },
         GC_APP_PREFS_UPLOADED, 4, 0},
        {"account details", [] { EXPECT_TRUE(GcSendAccountDetails(details)); }, GC_APP_DETAILS_SENT, 4, 0},
        {"request 34", [] { GcAuthRequest34(); }, GC_APP_DETAILS, 380, 0},
        {"delete", [] { EXPECT_TRUE(GcDeleteCharacter(L"Tovik Oakes")); }, GC_APP_DELETED, 44, 0},
        // Each redirect cancels the district counts and redirects still queued.
        {"districts", [] { GcRequestDistrictCounts(1, 2, 99); }, GC_APP_DISTRICTS, 64, 1},
        {"redirect", [] { GcRedirectDefault(); }, GC_APP_REDIRECT, 84, 1},
        {"redirect with a record",
         [] { EXPECT_TRUE(GcRedirectMission(2, 5, 6, 1, L"Ada Quill", kAdaRecord, kKey, 7)); }, GC_APP_REDIRECT, 84, 0},
        {"select", [] { EXPECT_TRUE(GcSelectCharacter(L"Ada Quill")); }, GC_APP_SELECTED, 88, 0},
        {"play", [] { EXPECT_TRUE(GcPlayCharacter(L"Ada Quill", kAdaRecord, 3, kKey)); }, GC_APP_PLAY, 112, 0},
        {"rename", [] { EXPECT_TRUE(GcRenameCharacter(L"Ada Quill", L"Ada Pen")); }, GC_APP_RENAMED, 84, 0},
        {"paid rename", [] { EXPECT_TRUE(GcRenameCharacterPaid(L"Ada Pen", L"Ada Quill")); }, GC_APP_RENAMED_PAID, 84, 0},
        {"friend by id", [] { GcFriendSetById(1, kKey, nullptr); }, GC_APP_FRIEND, 104, 0},
        {"friend by name", [] { EXPECT_TRUE(GcFriendSetByName(2, L"Pal", L"")); }, GC_APP_FRIEND, 104, 0},
        {"friend rename", [] { EXPECT_TRUE(GcFriendRename(kKey, L"Old Pal")); }, GC_APP_FRIEND_RENAMED, 60, 0},
        {"store selection", [] { GcStoreSendSelection(7); }, GC_APP_STORE_SELECTION, 8, 0},
        {"catalog", [] { GcStoreRequestCatalog(); }, GC_APP_CATALOG, 10768, 0},
        {"catalog retry", [] { GcStoreRequestCatalogRetry(); }, GC_APP_CATALOG, 10768, 0},
        {"purchase", [] {
             const uint32_t values[5] = {1, 2, 3, 4, 5};
             EXPECT_TRUE(GcStorePurchaseWithAddress(values, address));
         }, GC_APP_STORE_SELECTION, 8, 0},
        // The server decrypts the block with the test key and checks the texts.
        {"checkout", [] {
             const uint32_t values[5] = {1, 2, 3, 4, 5}, ids[2] = {10, 11}, amounts[2] = {20, 21};
             EXPECT_TRUE(GcStoreCheckout(values, L"4000123412345678", L"321", kCheckoutTexts, 2, ids, amounts));
         }, GC_APP_CHECKOUT, 36, 0},
        {"phone purchase", [] { EXPECT_TRUE(GcStorePhonePurchase(1, 2, 3, L"01234567890123456")); },
         GC_APP_PHONE_PURCHASE, 36, 0},
        {"phone confirm", [] { GcStorePhoneConfirm(4, 5); }, GC_APP_PHONE_CONFIRM, 92, 0},
        {"prices", [] {
             const uint32_t ids[2] = {10, 11}, values[2] = {20, 21};
             GcStoreRequestPrices(2, ids, values);
         }, GC_APP_PRICES, 168, 0},
        {"store close", [] { GcStoreClose(); }, GC_APP_STORE_CLOSED, 4, 0},
        {"request 53", [] { GcAuthRequest53(); }, GC_APP_REQUEST_53, 8, 0},
        {"request 50", [] { EXPECT_TRUE(GcAuthRequest50(L"nine char")); }, GC_APP_REQUEST_50, 4, 0},
    };
    std::vector<uint32_t> ids;
    for (const Case & c : cases) {
        if (c.make)
            c.make();
        ids.push_back(c.id);
    }
    size_t from = app.size();
    const std::vector<GcPosted> all = Completions(from, std::size(cases) + 8);  // and the notices
    Check(cases, std::size(cases), Only(all, ids));

    // What the replies left.
    const GcPosted * catalog = nullptr;
    const GcPosted * friendByName = nullptr;
    const GcPosted * checkout = nullptr;
    for (const GcPosted & m : all) {
        if (m.id == GC_APP_CATALOG && !catalog)
            catalog = &m;
        if (m.id == GC_APP_CHECKOUT)
            checkout = &m;
        if (m.id == GC_APP_FRIEND && GcTestWord(m, 4) == 2)  // the type asked for
            friendByName = &m;
    }
    ASSERT_TRUE(catalog && friendByName && checkout);
    EXPECT_EQ(GcTestWord(*checkout, 4), 5401u);  // reply 30's values
    EXPECT_EQ(GcTestWord(*checkout, 32), 5408u);
    EXPECT_EQ(GcTestWord(*catalog, 4), 1u);  // one entry
    EXPECT_EQ(std::wstring(reinterpret_cast<const GcFriendPayload *>(friendByName->data.data())->name), L"Pal Renamed");
    EXPECT_EQ(GcFindCharacter(L"Tovik Oakes")->value, 3600u);
    EXPECT_EQ(std::memcmp(GcGetCharacterRecord(), kAdaRecord, 16), 0);
    EXPECT_EQ(GcGetTerritory(), 1);
    EXPECT_EQ(std::wstring(GcGetAccountEmail()), L"PLAYER@example.invalid");
    EXPECT_EQ(GcGetPrefsBlobState(), 0);
    // The same blob again is not sent.
    EXPECT_EQ(GcUploadPrefs(uint32_t(blob.size()), blob.data()), 1);

    // The notices the server sent before answering request 23.
    for (uint32_t id : {GC_APP_FRIEND_STATUS, GC_APP_NOTICE, GC_APP_MESSAGE, GC_APP_CONTACT_ADDED, GC_APP_FRIEND_VALUES,
                        GC_APP_FRIEND_VALUES2, GC_APP_CONTACTS})
        EXPECT_EQ(Only(all, {id}).size(), id == GC_APP_MESSAGE ? 2u : 1u) << id;
    EXPECT_EQ(GcGetContactCount(), 2u);
    ASSERT_NE(GcFindRecordById(kKey), nullptr);

    // District counts and the default redirect on their own.
    from = app.size();
    GcRequestDistrictCounts(1, 2, 99);
    GcRedirectDefault();
    // The travel request's completion comes first; the redirect's may arrive in the same pump.
    const std::vector<GcPosted> travel = Completions(from, 2);
    ASSERT_EQ(travel.size(), 2u);
    EXPECT_EQ(GcTestWord(travel[0]), 1u);  // cancelled by the redirect, never sent
    const Case alone[] = {{"default redirect", nullptr, GC_APP_REDIRECT, 84, 0}};
    Check(alone, 1, {travel.begin() + 1, travel.end()});
    // The server placed the character on its map: the travel goes there, with the value E.
    const auto * redirect = reinterpret_cast<const GcRedirectPayload *>(travel[1].data.data());
    EXPECT_EQ(redirect->map, 12u);
    EXPECT_EQ(redirect->valueE, 0x45u);
    EXPECT_EQ(redirect->value, 11u);
    GcRequestDistrictCounts(1, 2, 99);
    from = app.size();
    const std::vector<GcPosted> counts = Completions(from, 1);
    const Case districts[] = {{"districts", nullptr, GC_APP_DISTRICTS, 64, 0}};
    Check(districts, 1, counts);
    EXPECT_EQ(reinterpret_cast<const GcDistrictPayload *>(counts[0].data.data())->counts[0], 1u);
    EXPECT_EQ(reinterpret_cast<const GcDistrictPayload *>(counts[0].data.data())->callerValue, 99u);

    // Direct sends.
    EXPECT_EQ(GcReportChatLine(L"a line"), 0);
    EXPECT_EQ(GcAuthSendByte38(5), 0);

    // A second connection while one is current is refused.
    GcConnectedRecord connected{};
    uintptr_t user = 0;
    EXPECT_EQ(GcAuthOnEvent(GC_CONN_CONNECTED, nullptr, sizeof connected, &connected, &user), 0);

    // Cancelled while waiting for its reply (the server holds it back); the next one goes on.
    from = app.size();
    GcAuthRequest23();
    GcStoreClose();
    GcCancelAccountRequests(3);
    const Case cancelled[] = {
        {"cancelled", nullptr, GC_APP_REQUEST_23, 4, 1},
        {"after it", nullptr, GC_APP_STORE_CLOSED, 4, 0},
    };
    Check(cancelled, 2, Completions(from, 2));

    // The server drops the connection while a request waits: 7. The next request connects again.
    from = app.size();
    GcAuthRequest53();
    GcAuthRequest23();
    const Case dropped[] = {
        {"dropped", nullptr, GC_APP_REQUEST_53, 8, 7},
        {"connects again", nullptr, GC_APP_REQUEST_23, 4, 0},
    };
    // and a hello, and the portal state when the logged-in connection was lost
    Check(dropped, 2, Only(Completions(from, 4), {GC_APP_REQUEST_53, GC_APP_REQUEST_23}));

    GcLogout();
    EXPECT_EQ(GcGetCharacterCount(), 0u);
    EXPECT_EQ(GcGetAccountEmail()[0], 0);
    GcTestStopLayer();
}
