// The login against tools/auth_server.py, run by tools/gc_auth_check.py (scenario "login"),
// which checks what the server received. The server's script plays, in this order: the
// default login, the default login again, a new account without characters, a refusal, an
// account with more characters and contacts than the client keeps; then a second user logs in.
// The default account has a licence, a matrix card, extra slots and renames in the server's
// data; the second user's account, of territory 2, has none.
#include "Exe/ExeTestSupport.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const uint8_t kUserId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const uint8_t kToken[16] = {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x7b, 0x7c, 0x7d, 0x7e, 0x7f};
const uint8_t kAccountId[16] = {0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8,
                                0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf, 0x10};
const uint8_t kAdaRecord[16] = {0xc1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const uint8_t kSecondUserId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
// The generator's current licence version of territory 2, which an account without one has.
constexpr uint8_t kTerritory2Licence = 23;

GcLoginResult LoginResult(const GcPosted & m) {
    GcLoginResult out{};
    EXPECT_EQ(m.data.size(), sizeof out);
    std::memcpy(&out, m.data.data(), std::min(m.data.size(), sizeof out));
    return out;
}

// Runs one login to its completion.
GcLoginResult Login(const wchar_t name[], bool storedName, const uint8_t (&userId)[16] = kUserId) {
    const size_t from = GcTestApp().size();
    EXPECT_TRUE(GcCreateLoginRequest(userId, kToken, name, L"", L"player@example.invalid", storedName));
    const int done = GcTestWaitApp(GC_APP_LOGIN, from);
    EXPECT_GE(done, 0);
    return done < 0 ? GcLoginResult{} : LoginResult(GcTestApp()[size_t(done)]);
}

} // namespace

TEST(GcAuthLogin, ThroughTheCreationFunction) {
    if (!GcTestConnectLoopback())
        GTEST_SKIP() << "run through tools/gc_auth_check.py login";

    // A name that does not fit its field is refused before anything is queued.
    EXPECT_FALSE(GcCreateLoginRequest(kUserId, kToken, std::wstring(20, L'n').c_str(), L"", nullptr));

    // The named character, remembered from last time.
    size_t from = GcTestApp().size();
    GcLoginResult r = Login(L"Ada Quill", true);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(std::wstring(r.characterName), L"Ada Quill");
    EXPECT_EQ(std::wstring(r.email), L"player@example.invalid");
    EXPECT_EQ(r.characterCount, 2u);
    EXPECT_EQ(r.accountStatus, 2u);
    EXPECT_EQ(std::memcmp(r.accountId, kAccountId, 16), 0);
    EXPECT_EQ(std::memcmp(r.characterRecord, kAdaRecord, 16), 0);
    const int status = GcTestWaitApp(GC_APP_ACCOUNT_STATUS, from);
    ASSERT_GE(status, 0);
    EXPECT_EQ(GcTestWord(GcTestApp()[size_t(status)]), 2u);
    EXPECT_EQ(std::wstring(GcGetLoginCharacterName()), L"Ada Quill");
    EXPECT_EQ(std::memcmp(GcGetAccountId(), kAccountId, 16), 0);
    ASSERT_EQ(GcGetCharacterCount(), 2u);
    const GcCharacterEntry * ada = GcFindCharacter(L"Ada Quill");
    ASSERT_NE(ada, nullptr);
    // The account data's summary of version 6 naming map 3.
    EXPECT_EQ(ada->length, 37u);
    EXPECT_EQ(ada->data[0], 6);
    EXPECT_EQ(ada->data[2], 3);
    EXPECT_EQ(GcGetPrefsBlobState(), 0);
    // The account data's roles.
    EXPECT_EQ(r.licenceVersion, 9u);
    EXPECT_NE(r.matrixFlag, 0u);
    EXPECT_EQ(r.matrixChallenge[0], 7u);
    EXPECT_EQ(r.matrixChallenge[1], 42u);
    EXPECT_EQ(r.matrixChallenge[2], 80u);
    EXPECT_EQ(GcGetExtraCharacterSlots(), 3u);
    const uint32_t used = GcGetRenameCount();
    EXPECT_EQ(GcGetRenamesLeft(), used < 2 ? 2 - used : 0);
    GcIncRenameCount();
    GcIncRenameCount();
    GcIncRenameCount();
    EXPECT_EQ(GcGetRenamesLeft(), 0u);  // never below 0

    // No name: the first character of the list.
    r = Login(nullptr, false);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(std::wstring(r.characterName), L"Ada Quill");
    EXPECT_EQ(std::memcmp(r.characterRecord, kAdaRecord, 16), 0);
    EXPECT_EQ(GcGetCharacterCount(), 2u);  // updated in place, not added again

    // A new account: no characters, so none is chosen.
    r = Login(nullptr, false);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.characterCount, 0u);
    EXPECT_EQ(r.characterName[0], 0);
    EXPECT_EQ(GcGetCharacterCount(), 0u);
    EXPECT_EQ(GcGetAccountTerritory(), 1);
    EXPECT_EQ(GcGetPrefsBlobState(), -1);  // the server sent no blob

    // Refused by the server.
    r = Login(L"Ada Quill", false);
    EXPECT_EQ(r.result, 12u);

    // A server that sends more characters and contacts than the lists hold: the rest is
    // logged and dropped.
    CExeLogCollector log;
    r = Login(nullptr, false);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(GcGetCharacterCount(), 256u);
    EXPECT_EQ(GcGetContactCount(), 1024u);
    EXPECT_EQ(log.Count(L"Character list full"), 4u);
    EXPECT_EQ(log.Count(L"Contact list full"), 6u);

    // An account without a licence in the server's data has its territory's current one; no
    // matrix card, slots or renames.
    r = Login(nullptr, false, kSecondUserId);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.licenceVersion, kTerritory2Licence);
    EXPECT_EQ(r.matrixFlag, 0u);
    EXPECT_EQ(r.matrixChallenge[0] | r.matrixChallenge[1] | r.matrixChallenge[2], 0u);
    EXPECT_EQ(GcGetExtraCharacterSlots(), 0u);
    EXPECT_EQ(GcGetAccountTerritory(), 2);

    GcTestStopLayer();
}
