/*
 * Writes registry values through the OsReg calls and checks what reads, overwritten buffers and
 * deletes give back. The parameterized cases run per mode, where a true GetParam() means the ANSI
 * calls, and work on keys that CTestKey creates and removes with its scope. The last case needs no
 * key of its own and covers null handles and null names.
 */
#include "Os/OsReg.h"
#include "OsTestUtil.h"
#include "Support/TestAssert.h"

#include <string>

namespace {

// A key of its own under Software, removed afterwards.
class CTestKey {
public:
    // The name is appended to "OvTest", so L"Music" gives the key that the tests below look up as
    // "OvTestMusic".
    CTestKey(OsRegKey root, const std::wstring & name) : m_root(root), m_path(L"Software\\OvTest" + name) {
        m_key = OsRegCreateKey(root, m_path.c_str(), OS_REG_ALL);
    }
    // The handle is closed first because Windows keeps a deleted key until its last handle is
    // closed. After a failed create m_key is null, which OsRegCloseKey accepts.
    ~CTestKey() {
        OsRegCloseKey(m_key);
        OsRegDeleteKey(m_root, m_path.c_str());
    }
    // A copy would close the same handle and delete the same key a second time.
    CTestKey(const CTestKey &) = delete;
    CTestKey & operator=(const CTestKey &) = delete;
    OsRegKey Get() const { return m_key; }
    const std::wstring & Path() const { return m_path; }
private:
    OsRegKey m_root;
    std::wstring m_path;
    OsRegKey m_key;
};

class OsRegModes : public COsModeTest {};

} // namespace

TEST_P(OsRegModes, RoundTripsInBothRoots) {
    for (OsRegKey root : {OsRegCurrentUser(), OsRegLocalMachine()}) {
        CTestKey key(root, GetParam() ? L"Ansi" : L"Wide");
        ASSERT_NE(key.Get(), nullptr);
        const std::wstring text = GetParam() ? L"C:\\Games\\Caf\u00e9" : L"C:\\Games\\\u00e9\u4e2d";
        EXPECT_TRUE(OsRegSetString(key.Get(), L"Path", text.c_str()));
        EXPECT_TRUE(OsRegSetDword(key.Get(), L"Territory", 0xDEADBEEF));

        OsRegKey read = OsRegOpenKey(root, key.Path().c_str(), OS_REG_READ);
        ASSERT_NE(read, nullptr);
        wchar_t out[64] = L"junk";
        OsRegQueryString(read, L"Path", 64, out);
        EXPECT_EQ(std::wstring(out), text);
        // A value longer than the buffer is an error: empty.
        OsRegQueryString(read, L"Path", 4, out);
        // The buffer still held the full path from the query before, so the empty string shows
        // that a failed read clears it.
        EXPECT_STREQ(out, L"");
        uint32_t value = 0;
        EXPECT_TRUE(OsRegQueryDword(read, L"Territory", &value));
        EXPECT_EQ(value, 0xDEADBEEFu);
        // Values of the other type, and missing ones, read as empty and false.
        OsRegQueryString(read, L"Territory", 64, out);
        EXPECT_STREQ(out, L"");
        // A value other than 0 shows that a failed read resets the output instead of leaving it
        // alone.
        value = 7;
        EXPECT_FALSE(OsRegQueryDword(read, L"Path", &value));
        EXPECT_EQ(value, 0u);
        EXPECT_FALSE(OsRegQueryDword(read, L"Missing", &value));
        OsRegCloseKey(read);

        EXPECT_TRUE(OsRegDeleteValue(key.Get(), L"Path"));
        EXPECT_FALSE(OsRegDeleteValue(key.Get(), L"Path"));
        OsRegQueryString(key.Get(), L"Path", 64, out);
        EXPECT_STREQ(out, L"");
    }
}

TEST_P(OsRegModes, SoftwareValueFromEitherRoot) {
    CTestKey user(OsRegCurrentUser(), L"Music");
    OsRegSetString(user.Get(), L"MusicPath", L"user path");
    wchar_t out[32] = L"junk";
    OsRegReadSoftwareValue(L"OvTestMusic", L"MusicPath", out, 32);
    EXPECT_STREQ(out, L"user path");
    {
        CTestKey machine(OsRegLocalMachine(), L"Music");
        OsRegSetString(machine.Get(), L"MusicPath", L"machine path");
        // The user key still exists here, so this fixes the precedence: the local machine's value
        // wins over the current user's.
        OsRegReadSoftwareValue(L"OvTestMusic", L"MusicPath", out, 32);
        EXPECT_STREQ(out, L"machine path");
    }
    OsRegReadSoftwareValue(L"OvTestNoSuchKey", L"MusicPath", out, 32);
    EXPECT_STREQ(out, L"");
}
OS_MODE_TESTS(OsRegModes);

// A null key is accepted input, so the result of a failed open can be passed on without a check; a
// null name is a caller's mistake and asserts.
TEST(OsReg, NullKeysDoNothingAndNullNamesAssert) {
    wchar_t out[8] = L"junk";
    OsRegQueryString(nullptr, L"x", 8, out);
    EXPECT_STREQ(out, L"");
    uint32_t value = 1;
    EXPECT_FALSE(OsRegQueryDword(nullptr, L"x", &value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(OsRegSetString(nullptr, L"x", L"y"));
    EXPECT_FALSE(OsRegSetDword(nullptr, L"x", 1));
    EXPECT_FALSE(OsRegDeleteValue(nullptr, L"x"));
    EXPECT_FALSE(OsRegDeleteKey(nullptr, L"x"));
    OsRegCloseKey(nullptr);
    EXPECT_EQ(OsRegOpenKey(OsRegCurrentUser(), L"Software\\OvTestNoSuchKey", OS_REG_READ), nullptr);
    EXPECT_ASSERTS(OsRegOpenKey(OsRegCurrentUser(), nullptr, OS_REG_READ));
    EXPECT_ASSERTS(OsRegQueryString(OsRegCurrentUser(), nullptr, 8, out));
    EXPECT_ASSERTS(OsRegSetDword(OsRegCurrentUser(), nullptr, 1));
}
