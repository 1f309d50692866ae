/*
 * Checks the identity helpers of the client against fixed expectations: password and challenge
 * digests, random bytes, the territory and language tables, and the client identifier stored in an
 * archive. The digest and territory tests are tables of inputs and expected results with no state
 * between rows. The client identifier test is different: it works through the default archive and
 * through an identifier cached in the program, so it must set that archive first, forget the cache
 * before each read and put the default back at the end.
 */
#include "Base/rtl/File.h"
#include "Base/rtl/Str.h"
#include "MsgTestSupport.h"
#include "Net/Msg/GcIdentity.h"
#include "Os/OsSystem.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"

#include <cstring>
#include <string>

namespace {

std::string DigestHex(const uint8_t digest[GC_DIGEST_BYTES]) {
    return Hex(Bytes(digest, digest + GC_DIGEST_BYTES));
}

} // namespace

// Expected digests from Python's hashlib, in the program's form (each word's bytes reversed).
TEST(GcDigest, PasswordDigestsFoldOnlyTheEmailsAsciiCase) {
    // The long email has 72 characters and the long password 120. Their digest must equal that of
    // 63 and 100 characters, so what lies beyond those lengths does not count.
    const std::wstring longEmail = std::wstring(70, L'a') + L"@x", longPassword(120, L'p');
    const std::wstring cutEmail(63, L'a'), cutPassword(100, L'p');
    // The first two rows differ only in the case of the email and share a digest, while the third
    // has a small s in the password and gets another. The two rows with an A umlaut differ as
    // well, because only A to Z are folded.
    struct Case {
        std::wstring email, password;
        const char * digest;
    } cases[] = {
        {L"User@Example.COM", L"Secret-12", "c47740e537d9b1460ff5df658e12d7ac4b649104"},
        {L"user@example.com", L"Secret-12", "c47740e537d9b1460ff5df658e12d7ac4b649104"},
        {L"user@example.com", L"secret-12", "2baa5372c44c354f15b019a55e7ae55e95c2848d"},
        {L"\u00c4BC@x.org", L"p\u00e4sswort", "f8fdccb43fc585d754751cd0a67c11acf84a3813"},
        {L"\u00e4bc@x.org", L"p\u00e4sswort", "69b9d4bceb4ab8bf43129e385bbc717c0fb15449"},
        {longEmail, longPassword, "0b011acf6316f4f45ef503b96700f0aaa7b302c9"},
        {cutEmail, cutPassword, "0b011acf6316f4f45ef503b96700f0aaa7b302c9"},
    };
    for (const Case & c : cases) {
        uint8_t digest[GC_DIGEST_BYTES];
        GcPasswordDigest(c.email.c_str(), c.password.c_str(), digest);
        EXPECT_EQ(DigestHex(digest), c.digest);
    }
}

TEST(GcDigest, ChallengeDigestsAndPasswordLength) {
    uint8_t digest[GC_DIGEST_BYTES];
    for (uint8_t k = 0; k < GC_DIGEST_BYTES; ++k)
        digest[k] = k;
    struct Case {
        uint32_t random, challenge;
        const char * out;
    } cases[] = {
        {0, 0, "26384b88eb3582932856020bce9723e50b078f95"},
        {0x12345678, 0x9abcdef0, "8e68ed2c6277d2385d14acbdcd0e181f6f5be2dd"},
        {0xffffffff, 1, "cdb2499286b09cb58536e970141f9e6beadf10a0"},
    };
    for (const Case & c : cases) {
        uint8_t out[GC_DIGEST_BYTES];
        GcChallengeDigest(c.random, c.challenge, digest, out);
        EXPECT_EQ(DigestHex(out), c.out);
    }
    // The boundary is seven characters: six are refused, seven pass.
    EXPECT_FALSE(GcPasswordLengthOk(L""));
    EXPECT_FALSE(GcPasswordLengthOk(L"123456"));
    EXPECT_TRUE(GcPasswordLengthOk(L"1234567"));
}

TEST(GcRandom, BytesAreFreshEveryCallAtEveryLength) {
    // Eight draws of each length are not all alike (two single bytes match once in 256 runs).
    for (size_t length : {1u, 4u, 20u, 45u}) {
        Bytes first(length, 0);
        GcRandomBytes(length, first.data());
        bool differs = false;
        // One comparison of single bytes would fail by chance once in 256 runs. Seven further
        // draws must all equal the first to fail here, which for one byte has a chance of 1 in 256
        // to the seventh power.
        for (int k = 0; k < 7; ++k) {
            Bytes next(length, 0);
            GcRandomBytes(length, next.data());
            differs = differs || next != first;
        }
        EXPECT_TRUE(differs) << length;
    }
    // Over many draws every byte value turns up: nothing is stuck.
    Bytes seen(256, 0);
    // 200 draws of 45 bytes give 9,000 bytes, about 35 for each of the 256 values, so a value
    // missing by chance is practically impossible.
    for (int k = 0; k < 200; ++k) {
        Bytes draw(45, 0);
        GcRandomBytes(draw.size(), draw.data());
        for (uint8_t v : draw)
            seen[v] = 1;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
    // A length of zero must not touch the pointer, so null is accepted.
    GcRandomBytes(0, nullptr);
}

TEST(GcTerritory, GroupsAndDistrictLanguages) {
    // Being compatible is more than being equal: 0 goes with 4, but 4 does not go with 5. The
    // values 7 and -1 are refused, which is why the second one is signed.
    struct Case {
        uint32_t territory;
        int32_t other;
        bool compatible;
    } cases[] = {
        {5, 5, true}, {5, 6, false}, {3, GC_TERRITORY_ANY_SHARED, true}, {6, GC_TERRITORY_ANY_SHARED, false},
        {7, 0, false}, {0, 4, true}, {4, 5, false}, {0, 7, false}, {0, -1, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(GcTerritoriesCompatible(c.territory, c.other), c.compatible) << c.territory << " " << c.other;
    uint32_t count = 0;
    const uint32_t * languages = GcGetTerritoryLanguages(2, &count);
    EXPECT_EQ(std::vector<uint32_t>(languages, languages + count), (std::vector<uint32_t>{0, 2, 3, 4, 5, 9, 10}));
    languages = GcGetTerritoryLanguages(6, &count);
    EXPECT_EQ(std::vector<uint32_t>(languages, languages + count), std::vector<uint32_t>{0});
    // Language 9 is in the list of territory 2 above and comes back unchanged. Language 1 is not
    // in that list, so the answer falls back to 0.
    EXPECT_EQ(GcGetDistrictLanguage(2, 9), 9u);
    EXPECT_EQ(GcGetDistrictLanguage(2, 1), 0u);
    EXPECT_EQ(GcGetDistrictLanguage(1, 9), 0u);
}

TEST(GcClientId, FollowsTheComputerNameUntilMadeThreeTimes) {
    CTestFolder folder("clientid");
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(folder.Path(L"test.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error,
                                       nullptr);
    ASSERT_NE(archive, nullptr);
    // FileOpen below takes no archive, so the names it gets are looked up in this default one.
    FileSetDefaultArchive(archive);
    wchar_t computer[256] = {};
    OsGetComputerName(computer, 256);
    const uint32_t here = StrHashIW(computer, 255);
    wchar_t name[FILE_NAME_CHARS];
    // The record is kept under file id 2, stream 1. The test builds the same name to plant records
    // and to read back what was written.
    FileIdStreamToName(2, 1, name);

    // Mirrors the stored record byte for byte: 16 + 4 + 4 = 24 bytes without padding. The damaged
    // record in the table has 23 bytes, one too few.
    struct Stored {
        uint8_t id[16];
        uint32_t count;
        uint32_t hash;
    };
    const auto store = [&](const Bytes & bytes) {
        HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(file);
    };
    // Uses EXPECT where store uses ASSERT, because ASSERT returns without a value and this lambda
    // returns a record.
    const auto load = [&] {
        Stored s{};
        HFile file = FileOpen(name, FILE_OPEN_READ, &error);
        EXPECT_NE(file, nullptr);
        uint32_t size = 0;
        const uint8_t * bytes = FileRead(file, &size);
        EXPECT_EQ(size, sizeof s);
        // The smaller of the two sizes is copied, so a record of the wrong length cannot overrun s
        // and a short one leaves zeros.
        std::memcpy(&s, bytes, std::min<size_t>(size, sizeof s));
        FileFreeData(file, bytes);
        HandleClose(file);
        return s;
    };
    const auto record = [](uint8_t fill, uint32_t count, uint32_t hash) {
        Stored s;
        std::memset(s.id, fill, sizeof s.id);
        s.count = count;
        s.hash = hash;
        const auto * p = reinterpret_cast<const uint8_t *>(&s);
        return Bytes(p, p + sizeof s);
    };
    // Forgets the cached identifier first, otherwise the previous case's identifier would come
    // back and the stored record would not be read.
    const auto current = [] {
        GcTestForgetClientId();
        const uint8_t * id = GcGetClientIdRecord();
        uint8_t copy[16];
        GcGetClientId(copy);
        EXPECT_EQ(0, std::memcmp(id, copy, 16));
        return Bytes(id, id + 16);
    };

    // A record from another computer is replaced and its count goes up, from 1 to 2 or from 2 to
    // 3. At 3 it is kept although the hash still differs. A damaged record starts again at 1.
    struct Case {
        const char * name;
        Bytes stored;
        bool kept;            // the stored identifier is used
        uint32_t countAfter;  // of the record left in the archive
    } cases[] = {
        {"made here", record(0x11, 1, here), true, 1},
        {"made elsewhere once", record(0x22, 1, here + 1), false, 2},
        {"made elsewhere twice", record(0x33, 2, here + 1), false, 3},
        {"made three times", record(0x44, 3, here + 1), true, 3},
        {"a damaged record", Bytes(23, 0x55), false, 1},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        store(c.stored);
        const Bytes id = current();
        const Stored after = load();
        EXPECT_EQ(after.count, c.countAfter);
        EXPECT_EQ(Bytes(after.id, after.id + 16), id);
        if (c.kept) {
            EXPECT_EQ(id, Bytes(c.stored.begin(), c.stored.begin() + 16));
        } else {
            EXPECT_NE(id, Bytes(16, 0));
            // Checked only for new identifiers, since the record made three times keeps its
            // foreign hash, here + 1.
            EXPECT_EQ(after.hash, here);
        }
        // Cached: a changed file is not read again.
        store(record(0x66, 1, here));
        // The record just stored carries this computer's hash and would be used if it were read,
        // so getting the old identifier proves the cache answered.
        EXPECT_EQ(Bytes(GcGetClientIdRecord(), GcGetClientIdRecord() + 16), id);
    }
    // The default is cleared before the archive closes, so that it does not refer to a closed
    // handle.
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}
