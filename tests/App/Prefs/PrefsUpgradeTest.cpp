// Hand-made blobs of every version the client has written: each upgrades to the exact
// current bytes and decodes to the preferences it held.
#include "PrefsTestSupport.h"
#include "App/PrData.h"
#include "App/PrDataBlob.h"

#include <algorithm>
#include <cstring>

// In the current form a blob is a 16-bit version, 8 for the account group and 5 for the character
// group, followed by records of a tag, a 16-bit length and a payload. Older versions lack the
// length, so their records are longer by two bytes after upgrading.
class PrefsUpgrade : public CPrefsTest {};

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the upgraded bytes, or an empty vector when the upgrade is refused, which is why the
// tests for refusals check for empty().
Bytes Upgraded(uint32_t group, const Bytes & blob) {
    TArray<uint8_t> out;
    if (!PrefUpgradeBlob(group, uint32_t(blob.size()), blob.data(), &out))
        return {};
    return Bytes(out.begin(), out.end());
}

// An entry: visible, h1 10, v1 20, h2 40, v2 40 in byte form.
const Bytes ENTRY = {0x61, 10, 50, 20, 60};

// Expects the numbers of ENTRY, whose second and fourth bytes are sums: 50 is h1 10 plus h2 40,
// and 60 is v1 20 plus v2 40.
void ExpectPlaced(PrefWindowId id, uint32_t flags) {
    PrefWindowPlacement p;
    PrefGetWindow(id, &p);
    EXPECT_EQ(p.flags, flags) << id;
    EXPECT_EQ(p.h1, 10.0f) << id;
    EXPECT_EQ(p.h2, 40.0f) << id;
    EXPECT_EQ(p.v1, 20.0f) << id;
    EXPECT_EQ(p.v2, 40.0f) << id;
}

// A window record of the current form placing the windows with these stored ids (below 64).
Bytes WindowRecord(std::vector<uint32_t> stored) {
    std::sort(stored.begin(), stored.end());
    Bytes payload(9, 0);
    // The leading 8 counts the mask bytes, which gives room for ids 0 to 63. Id 44 sets bit 4 of
    // mask byte 5, that is payload[6] |= 0x10; an id of 64 or more would write past the mask.
    payload[0] = 8;
    for (uint32_t id : stored)
        payload[1 + id / 8] |= uint8_t(1 << (id % 8));
    // One entry follows per set bit, so the ids must be distinct: a duplicate would add an entry
    // without a bit of its own.
    for (size_t i = 0; i < stored.size(); ++i)
        PrefsAppend(payload, ENTRY);
    Bytes record;
    PrefsPutRecord(record, 'w', payload);
    return record;
}

} // namespace

TEST_F(PrefsUpgrade, Account1) {
    const Bytes blob = {1, 0, 'f', 0x28, 0, 'k', 1, 5, 7};
    // Version 1 stored values alone. The upgrade puts a presence mask before them, 0x78 for bits 3
    // to 6, and turns bit 6 on, so 0x28 becomes 0x68. The key record gains its length, 3 for the
    // count and one pair.
    EXPECT_EQ(Upgraded(PREF_GROUP_ACCOUNT, blob),
              (Bytes{8, 0, 'f', 5, 0, 2, 0x78, 0, 0x68, 0, 'k', 3, 0, 1, 5, 7}));
    ASSERT_TRUE(PrefsDecode(PREF_GROUP_ACCOUNT, blob));
    EXPECT_EQ(PrefGetNumber(23), 1u);  // stored bit 3
    EXPECT_EQ(PrefGetNumber(47), 0u);  // stored bit 4, off since version 1 had it clear
    EXPECT_EQ(PrefGetNumber(22), 1u);  // stored bit 5
    EXPECT_EQ(PrefGetNumber(48), 1u);  // stored bit 6 belongs to the character group
    EXPECT_EQ(PrefGetKeyMap()[5], 7u);
}

TEST_F(PrefsUpgrade, Account2) {
    const Bytes blob = {2, 0, 'f', 0x30, 0, 0x20, 0, 'k', 2, 1, 9, 2, 10};
    // Version 2 already has both masks: 0x30 marks bits 4 and 5 as present and 0x20 turns on bit 5
    // alone. The upgrade adds the record length and the mask size of 2 bytes.
    EXPECT_EQ(Upgraded(PREF_GROUP_ACCOUNT, blob),
              (Bytes{8, 0, 'f', 5, 0, 2, 0x30, 0, 0x20, 0, 'k', 5, 0, 2, 1, 9, 2, 10}));
    ASSERT_TRUE(PrefsDecode(PREF_GROUP_ACCOUNT, blob));
    EXPECT_EQ(PrefGetNumber(47), 0u);
    EXPECT_EQ(PrefGetNumber(22), 1u);
    EXPECT_EQ(PrefGetKeyMap()[1], 9u);
    EXPECT_EQ(PrefGetKeyMap()[2], 10u);
}

TEST_F(PrefsUpgrade, Account3HidesWindows44To72) {
    // Stored 23 is window 44, stored 44 is window 3.
    Bytes blob = {3, 0, 'f', 2, 0x30, 0, 0x20, 0, 's', 3, 'a', 0, 'b', 0, 'c', 0, 'w', 6, 0, 0, 0x80, 0, 0, 0x10};
    // Entries follow the mask in ascending stored id: 0x80 in mask byte 2 is id 23 and 0x10 in
    // byte 5 is id 44, so the first entry is window 44's.
    PrefsAppend(blob, ENTRY);
    PrefsAppend(blob, ENTRY);
    // Window 44's entry loses its visible bit, 0x61 becoming 0x60, but keeps its position. The
    // window record's length 17 is one size byte, six mask bytes and two entries of five.
    Bytes expected = {8, 0, 'f', 5, 0, 2, 0x30, 0, 0x20, 0, 's', 7, 0, 3, 'a', 0, 'b', 0, 'c', 0,
                      'w', 17, 0, 6, 0, 0, 0x80, 0, 0, 0x10, 0x60, 10, 50, 20, 60};
    PrefsAppend(expected, ENTRY);
    EXPECT_EQ(Upgraded(PREF_GROUP_ACCOUNT, blob), expected);
    ASSERT_TRUE(PrefsDecode(PREF_GROUP_ACCOUNT, blob));
    EXPECT_STREQ(PrefGetString(PREF_STRING_SLOT_ORDER), L"abc");
    EXPECT_EQ(PrefGetNumber(22), 1u);
    ExpectPlaced(44, 0);
    ExpectPlaced(3, PREF_WINDOW_VISIBLE);
}

TEST_F(PrefsUpgrade, Accounts4To8ResetTheWindowsOfTheirVersion) {
    struct Case {
        uint16_t version;
        std::vector<PrefWindowId> reset;
    };
    const Case cases[] = {{4, {18, 56}}, {5, {7}}, {6, {73}}, {7, {55}}, {8, {}}};
    // Stored ids of windows 3, 7, 18, 55, 56 and 73.
    const std::vector<uint32_t> stored = {44, 0, 57, 17, 39, 16};
    const std::vector<PrefWindowId> windows = {3, 7, 18, 55, 56, 73};
    for (const Case & c : cases) {
        // Without this, window 7 placed by the version 4 case would still be there when version 5
        // is expected to leave it at its default.
        PrefResetAll();
        Bytes body;
        PrefsPutRecord(body, 'f', {1, 0x20, 0x20});  // stored bit 5: numeric 22 on
        const Bytes w = WindowRecord(stored);
        PrefsAppend(body, w);
        Bytes blob = {uint8_t(c.version), 0};
        PrefsAppend(blob, body);
        // Only the version number changes in the bytes. The windows in the reset list are still in
        // the upgraded blob, and their return to defaults shows only after decoding.
        Bytes expected = {8, 0};
        PrefsAppend(expected, body);
        EXPECT_EQ(Upgraded(PREF_GROUP_ACCOUNT, blob), expected) << c.version;
        ASSERT_TRUE(PrefsDecode(PREF_GROUP_ACCOUNT, blob)) << c.version;
        EXPECT_EQ(PrefGetNumber(22), 1u);
        for (PrefWindowId id : windows) {
            const bool reset = std::find(c.reset.begin(), c.reset.end(), id) != c.reset.end();
            if (reset)
                EXPECT_TRUE(PrefIsWindowDefault(id)) << c.version << " " << id;
            else
                ExpectPlaced(id, PREF_WINDOW_VISIBLE);
        }
    }
}

TEST_F(PrefsUpgrade, AccountBlobsThatCannotBeUpgraded) {
    const Bytes blobs[] = {
        {0, 0, 'f', 1, 0, 0},              // version 0 has no step
        {2, 0, 's', 1, 'a', 0},            // strings came with version 3
        {3, 0, 'v', 0},                    // values came later
        {1, 0, 'f', 1},                    // cut short
        {3, 0, 'w', 1, 1, 0x00, 1, 2, 3},  // 16-bit pairs cut short
    };
    for (const Bytes & blob : blobs) {
        EXPECT_TRUE(Upgraded(PREF_GROUP_ACCOUNT, blob).empty());
        EXPECT_FALSE(PrefsDecode(PREF_GROUP_ACCOUNT, blob));
    }
}

TEST_F(PrefsUpgrade, Characters0And1AreIgnored) {
    for (uint8_t version : {0, 1}) {
        EXPECT_TRUE(Upgraded(PREF_GROUP_CHARACTER, {version, 0, 1, 5, 9}).empty());
        EXPECT_FALSE(PrefsDecode(PREF_GROUP_CHARACTER, {version, 0, 1, 5, 9}));
    }
}

TEST_F(PrefsUpgrade, Character2) {
    // The flags byte moves up by three bits: 5 (bits 0 and 2) becomes 0x28 (bits 3 and 5), and 2
    // becomes 0x10. The same value serves as presence mask, so a clear flag is left out, not
    // stored as off. The pair 5, 9 is dropped.
    EXPECT_EQ(Upgraded(PREF_GROUP_CHARACTER, {2, 0, 5, 5, 9}), (Bytes{5, 0, 'f', 5, 0, 2, 0x28, 0, 0x28, 0}));
    EXPECT_EQ(Upgraded(PREF_GROUP_CHARACTER, {2, 0, 2}), (Bytes{5, 0, 'f', 5, 0, 2, 0x10, 0, 0x10, 0}));
    // Its bits 3-5 name no character numeric today.
    const uint32_t before = PrefGetNumber(22);
    EXPECT_TRUE(PrefsDecode(PREF_GROUP_CHARACTER, {2, 0, 5, 5, 9}));
    EXPECT_EQ(PrefGetNumber(22), before);
    // Half a pair, or no flags byte, is not a version 2 blob.
    EXPECT_FALSE(PrefsDecode(PREF_GROUP_CHARACTER, {2, 0, 5, 5}));
    EXPECT_FALSE(PrefsDecode(PREF_GROUP_CHARACTER, {2, 0}));
}

TEST_F(PrefsUpgrade, Character3) {
    const Bytes blob = {3, 0, 'f', 0x80, 0, 'k', 1, 5, 9};
    // As with version 2, the set bits double as the presence mask and the key record is dropped.
    EXPECT_EQ(Upgraded(PREF_GROUP_CHARACTER, blob), (Bytes{5, 0, 'f', 5, 0, 2, 0x80, 0, 0x80, 0}));
    ASSERT_TRUE(PrefsDecode(PREF_GROUP_CHARACTER, blob));
    EXPECT_EQ(PrefGetNumber(49), 1u);
    EXPECT_FALSE(PrefsDecode(PREF_GROUP_CHARACTER, {3, 0, 'w', 0}));
}

TEST_F(PrefsUpgrade, Character4KeepsOnlyItsNumerics) {
    // Here the masks differ: 0x0C80 marks bits 7, 10 and 11 as present while only bit 7 is on, so
    // numerics 13 and 14 are stored as off. The window record lists its ids after a count, not as
    // a mask.
    Bytes blob = {4, 0, 'f', 0x80, 0x0C, 0x80, 0, 'k', 1, 5, 9, 'w', 1, 94};
    PrefsAppend(blob, ENTRY);
    EXPECT_EQ(Upgraded(PREF_GROUP_CHARACTER, blob), (Bytes{5, 0, 'f', 5, 0, 2, 0x80, 0x0C, 0x80, 0}));
    ASSERT_TRUE(PrefsDecode(PREF_GROUP_CHARACTER, blob));
    EXPECT_EQ(PrefGetNumber(49), 1u);
    EXPECT_EQ(PrefGetNumber(13), 0u);
    EXPECT_EQ(PrefGetNumber(14), 0u);
    EXPECT_TRUE(PrefIsWindowDefault(93));
    EXPECT_EQ(PrefGetKeyMap()[5], 5u);  // the default, not the dropped 9
}

// The number payload is a size byte, 8 presence bytes and 8 value bytes. Stored bit 12 is bit 4 of
// presence byte 1, and its value byte stays zero, hence off.
TEST_F(PrefsUpgrade, Character5IsCurrent) {
    Bytes numbers(17, 0);
    numbers[0] = 8;
    numbers[1 + 1] = 0x10;  // stored bit 12: numeric 15 present, off
    Bytes windows(13, 0);
    // Twelve mask bytes reach id 95, which WindowRecord's eight cannot. Id 94 is bit 6 of byte 11,
    // as 11 * 8 + 6 = 94.
    windows[0] = 12;
    windows[1 + 11] = 0x40;  // stored 94: window 93
    PrefsAppend(windows, ENTRY);
    Bytes blob = {5, 0};
    PrefsPutRecord(blob, 'f', numbers);
    PrefsPutRecord(blob, 'w', windows);
    // The import returns no result to check here, so success shows in the preferences themselves.
    PrefImportCharacterData(uint32_t(blob.size()), blob.data());
    EXPECT_EQ(PrefGetNumber(15), 0u);
    ExpectPlaced(93, PREF_WINDOW_VISIBLE);
}
