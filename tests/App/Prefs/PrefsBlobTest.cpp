// The account and character blobs: round trips of every record kind, the writer's choices
// and what a damaged or foreign blob does.
#include "PrefsTestSupport.h"
#include "App/PrApiState.h"
#include "App/PrConst.h"
#include "App/PrData.h"
#include "App/PrDataBlob.h"
#include "Base/rtl/Log.h"
#include "Const/Const.h"

#include <cstring>
#include <string>

// Turns preferences into blobs and back, and checks both the bytes and the state they give. A blob
// is a two-byte version followed by records, each a tag byte, a 16-bit length and a payload, low
// bytes first. Round-trip tests take a Snapshot of the global preferences, encode, reset, decode,
// and compare a second Snapshot with the first. Writer tests pull single records out with
// FindRecord. Other tests build blobs by hand and check what the decoder returns and which
// preferences it leaves as they were.
class PrefsBlob : public CPrefsTest {};

namespace {

// The payload of the first record with the tag in a current-version blob.
std::vector<uint8_t> FindRecord(const std::vector<uint8_t> & blob, uint8_t tag) {
    // Records start after the two version bytes.
    size_t at = 2;
    while (at + 3 <= blob.size()) {
        // The shift binds tighter than the or, so this is low byte plus high byte times 256.
        const size_t length = blob[at + 1] | blob[at + 2] << 8;
        if (blob[at] == tag)
            return std::vector<uint8_t>(blob.begin() + ptrdiff_t(at + 3), blob.begin() + ptrdiff_t(at + 3 + length));
        at += 3 + length;
    }
    // A missing record fails the test but does not end it; the caller goes on with an empty
    // payload.
    ADD_FAILURE() << "no record " << char(tag);
    return {};
}

struct Snapshot {
    uint32_t numbers[PREF_NUMBER_COUNT];
    uint32_t values[PREF_VALUE_COUNT];
    std::wstring strings[PREF_STRING_COUNT];
    PrefWindowPlacement windows[PREF_WINDOW_COUNT];
    uint32_t keys[PREF_KEY_SLOTS];
};

Snapshot Take() {
    Snapshot s;
    for (uint32_t id = 0; id < PREF_NUMBER_COUNT; ++id)
        s.numbers[id] = PrefGetNumber(id);
    for (uint32_t id = 0; id < PREF_VALUE_COUNT; ++id)
        s.values[id] = PrefGetValue(id);
    for (uint32_t id = 0; id < PREF_STRING_COUNT; ++id)
        s.strings[id] = PrefGetString(id);
    for (uint32_t id = 0; id < PREF_WINDOW_COUNT; ++id)
        PrefGetWindow(id, &s.windows[id]);
    std::memcpy(s.keys, PrefGetKeyMap(), sizeof(s.keys));
    return s;
}

// Compares item by item without stopping, so one run names each preference that differs.
void ExpectSame(const Snapshot & a, const Snapshot & b) {
    for (uint32_t id = 0; id < PREF_NUMBER_COUNT; ++id)
        EXPECT_EQ(a.numbers[id], b.numbers[id]) << "number " << id;
    for (uint32_t id = 0; id < PREF_VALUE_COUNT; ++id)
        EXPECT_EQ(a.values[id], b.values[id]) << "value " << id;
    for (uint32_t id = 0; id < PREF_STRING_COUNT; ++id)
        EXPECT_EQ(a.strings[id], b.strings[id]) << "string " << id;
    // The default bit is never stored.
    for (uint32_t id = 0; id < PREF_WINDOW_COUNT; ++id) {
        PrefWindowPlacement x = a.windows[id];
        PrefWindowPlacement y = b.windows[id];
        x.flags &= ~PREF_WINDOW_DEFAULT;
        y.flags &= ~PREF_WINDOW_DEFAULT;
        EXPECT_TRUE(PrefWindowEqual(x, y)) << "window " << id;
    }
    EXPECT_EQ(std::memcmp(a.keys, b.keys, sizeof(a.keys)), 0);
}

// Filled by Capture, which the log calls as a plain function, so the lines need a place outside
// the test. The test empties it before adding the handler.
std::vector<std::string> g_lines;
void Capture(uint32_t, const wchar_t text[]) {
    std::string line;
    for (const wchar_t * c = text; *c; ++c)
        line += char(*c);
    g_lines.push_back(line);
}

} // namespace

TEST_F(PrefsBlob, AccountRoundTripOfEveryRecordKind) {
    for (uint32_t id = PrConstNextNumber(PREF_GROUP_ACCOUNT, 0); id < PREF_NUMBER_COUNT;
         id = PrConstNextNumber(PREF_GROUP_ACCOUNT, id + 1))
        PrefSetNumber(id, id % 3 == 0 ? 0 : 1);
    uint32_t map[PREF_KEY_SLOTS];
    std::memcpy(map, PrefGetKeyMap(), sizeof(map));
    // Slot 116 is the last one: the damaged-record test below has slot 117 refused. The value
    // 0xFFFF does not fit a byte, so the map needs the wide form of a key entry.
    map[0] = 0;
    map[70] = 0xFFFF;
    map[116] = 129;
    PrefSetKeyMap(PREF_KEY_SLOTS, map);
    PrefSetString(PREF_STRING_SLOT_ORDER, L"3,1,2 \u00e9\u4e2d");
    PrefSetValue(0, 0);
    PrefSetValue(3, 5);
    PrefSetValue(4, 8);
    PrefSetValue(5, 40000);
    PrefSetValue(17, 3);
    PrefSetValue(29, 0xFFFFFFFF);
    PrefSetValue(40, 2);
    // Anchors of both kinds, byte and 16-bit pairs, negative coordinates, hidden and shown.
    PrefSetWindow(0, {PREF_WINDOW_VISIBLE, 10, 20, 300, 40});
    // With the H1 and V1 anchors the extents are measured from the first coordinate: 1500 - -100 =
    // 1600 and 20 - -5 = 25.
    PrefSetWindow(1, {PREF_WINDOW_ANCHOR_H1 | PREF_WINDOW_ANCHOR_V1, -100, -5, 1500, 20});
    PrefSetWindow(2, {PREF_WINDOW_VISIBLE | PREF_WINDOW_ANCHOR_H2 | PREF_WINDOW_ANCHOR_V2, 900, 700, 30, -20});
    // Without anchors the second number stored is the sum, here -32768 + 65535 = 32767, so the
    // pair reaches both ends of the signed 16-bit range.
    PrefSetWindow(60, {PREF_WINDOW_VISIBLE, -32768, 126, 32767 + 32768, 0});
    PrefSetWindowVisible(5, false);
    const Snapshot before = Take();
    const std::vector<uint8_t> blob = PrefsEncode(PREF_GROUP_ACCOUNT);
    EXPECT_LE(blob.size(), PREF_BLOB_MAX_BYTES);
    // Without this reset the comparison would pass even if the decoder restored nothing.
    PrefResetAll();
    EXPECT_TRUE(PrefsDecode(PREF_GROUP_ACCOUNT, blob));
    ExpectSame(Take(), before);
    // Value 17 was set to 3, but its stored form is 7. Comparing the stored word too shows that
    // the blob carries that form through unchanged.
    EXPECT_EQ(PrefGetValueStored(17), 7u);
}

TEST_F(PrefsBlob, CharacterRoundTripLeavesTheAccountGroupAlone) {
    for (uint32_t id = PrConstNextNumber(PREF_GROUP_CHARACTER, 0); id < PREF_NUMBER_COUNT;
         id = PrConstNextNumber(PREF_GROUP_CHARACTER, id + 1))
        PrefSetNumber(id, id % 2);
    PrefSetWindow(93, {PREF_WINDOW_VISIBLE | PREF_WINDOW_ANCHOR_H1, 5, 6, 700, 8});
    const Snapshot before = Take();
    const std::vector<uint8_t> blob = PrefsEncode(PREF_GROUP_CHARACTER);
    EXPECT_EQ(blob[0], PREF_BLOB_VERSION_CHARACTER);
    // The character group writes both records even though it has nothing for them: the string
    // record is empty and the value record is a presence bitmap of zero bytes.
    EXPECT_EQ(FindRecord(blob, PREF_TAG_STRINGS).size(), 0u);
    EXPECT_EQ(FindRecord(blob, PREF_TAG_VALUES), (std::vector<uint8_t>{0}));
    PrefResetAll();
    // Number 0 is outside the character group. Changing it after the reset makes it differ from
    // the snapshot, so the import would be caught if it touched it.
    PrefSetNumber(0, 1);
    PrefImportCharacterData(uint32_t(blob.size()), blob.data());
    Snapshot expected = before;
    expected.numbers[0] = 1;
    ExpectSame(Take(), expected);
}

TEST_F(PrefsBlob, WriterChoices) {
    const std::vector<uint8_t> blob = PrefsEncode(PREF_GROUP_ACCOUNT);
    // Numerics: four 32-bit words for stored bits up to 101, every definition present.
    const std::vector<uint8_t> numbers = FindRecord(blob, PREF_TAG_NUMBERS);
    // The first byte gives the size of one bitmap, 16 bytes for 128 bits. Two such bitmaps follow,
    // first which numbers are present, then which are on, so 1 + 2 * 16 = 33 bytes.
    ASSERT_EQ(numbers.size(), 1u + 2 * 16);
    EXPECT_EQ(numbers[0], 16);
    // Defaults differ from nothing: an empty key record.
    EXPECT_EQ(FindRecord(blob, PREF_TAG_KEYS), (std::vector<uint8_t>{0, 0}));
    // The empty string is its terminator.
    EXPECT_EQ(FindRecord(blob, PREF_TAG_STRINGS), (std::vector<uint8_t>{1, 0, 0}));
    // Every window of the account group shown at its default needs no entry; hidden ones do.
    const std::vector<uint8_t> windows = FindRecord(blob, PREF_TAG_WINDOWS);
    // One size byte and a 16-byte bitmap of the windows that have an entry; the entries themselves
    // come after these 17 bytes.
    ASSERT_GE(windows.size(), 17u);
    EXPECT_EQ(windows[0], 16);
    uint32_t listed = 0;
    for (uint32_t bit = 0; bit < 128; ++bit)
        listed += (windows[1 + bit / 8] >> (bit % 8)) & 1;
    EXPECT_EQ(listed, 51u - 2);  // windows 51-101 but the local 70 and the character 93
}

// A value record is a bitmap size, the bitmap, then for each present value a two-bit size class
// and 4, 8, 16 or 32 bits of data. The values 8 and 40000 sit just past where a class ends: 8
// takes eight bits and 40000 takes 32, though four and sixteen bits could hold them unsigned.
TEST_F(PrefsBlob, ValueSizeClasses) {
    PrefSetValue(3, 5);      // stored 29
    PrefSetValue(4, 8);      // stored 30
    PrefSetValue(5, 40000);  // stored 31
    const std::vector<uint8_t> values = FindRecord(PrefsEncode(PREF_GROUP_ACCOUNT), PREF_TAG_VALUES);
    ASSERT_EQ(values[0], 8);
    // An independent reader of the bit stream, least significant bit first.
    size_t bitAt = 8 * 9;
    auto read = [&](uint32_t width) {
        uint64_t v = 0;
        for (uint32_t i = 0; i < width; ++i, ++bitAt)
            v |= uint64_t((values[bitAt / 8] >> (bitAt % 8)) & 1) << i;
        return v;
    };
    std::vector<std::pair<uint32_t, uint64_t>> seen;
    for (uint32_t stored = 0; stored < 64; ++stored) {
        if (!((values[1 + stored / 8] >> (stored % 8)) & 1))
            continue;
        // The class must be read first, since it sets the width of the next read and both move
        // bitAt. Class 3 gives 4 << 3 = 32 bits.
        const uint32_t sizeClass = uint32_t(read(2));
        seen.push_back({sizeClass, read(4u << sizeClass)});
        if (stored == 29) {
            EXPECT_EQ(seen.back(), (std::pair<uint32_t, uint64_t>{0, 5}));
        } else if (stored == 30) {
            EXPECT_EQ(seen.back(), (std::pair<uint32_t, uint64_t>{1, 8}));
        } else if (stored == 31) {
            EXPECT_EQ(seen.back(), (std::pair<uint32_t, uint64_t>{3, 40000}));
        }
    }
    EXPECT_EQ(seen.size(), 10u);
    // The stream ends in the byte that holds its last bit, so the record has no spare bytes after
    // it.
    EXPECT_EQ(values.size(), (bitAt + 7) / 8);
}

// An entry is a flag byte and two coordinate pairs, horizontal first. Bit 0x20 marks a horizontal
// pair in bytes and 0x40 a vertical one. An anchored pair is the anchor's coordinate and the
// distance to the other: with H2, 50 and 40 become 40 and 50 - 40 = 10.
TEST(PrefsBlobWindow, PairForms) {
    struct Case {
        PrefWindowPlacement placement;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        // No anchors: {h1, h1 + h2}; 310 is not below 255, so 16-bit form.
        {{0, 10, 20, 300, 40}, {0x40, 10, 0, 0x36, 1, 20, 60}},
        {{PREF_WINDOW_VISIBLE | PREF_WINDOW_ANCHOR_H1, 10, 20, 30, 40}, {0x63, 10, 20, 20, 60}},
        {{PREF_WINDOW_ANCHOR_H2 | PREF_WINDOW_ANCHOR_V1, 50, 20, 40, 30}, {0x6C, 40, 10, 20, 10}},
        // Coordinate 127 is past the byte form; a negative extent is stored as 0.
        {{PREF_WINDOW_ANCHOR_V2, 127, 5, 0, 10}, {0x50, 127, 0, 127, 0, 10, 0}},
        {{PREF_WINDOW_ANCHOR_H1, -126, 0, -200, 0}, {0x62, 0x82, 0, 0, 0}},
    };
    for (const Case & c : cases) {
        TArray<uint8_t> out;
        PrefEncodeWindowEntry(c.placement, &out);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.bytes);
    }
}

// A bitmap size of zero is valid: the record names no numbers, so decoding succeeds and changes
// nothing.
TEST_F(PrefsBlob, EmptyNumericRecordDecodes) {
    std::vector<uint8_t> blob;
    PrefsPut16(blob, 8);
    PrefsPutRecord(blob, PREF_TAG_NUMBERS, {0});
    const Snapshot before = Take();
    EXPECT_TRUE(PrefsDecode(PREF_GROUP_ACCOUNT, blob));
    ExpectSame(Take(), before);
}

TEST_F(PrefsBlob, ForeignBlobsAreNoStoredPreferences) {
    const Snapshot before = Take();
    g_lines.clear();
    LogAddHandler(Capture);
    // In order: no bytes at all, half a version, a version above the current 8 with a record
    // behind it, and the highest version number.
    const std::vector<std::vector<uint8_t>> blobs = {{}, {8}, {9, 0, 'f', 1, 0, 0}, {0xFF, 0xFF}};
    for (const auto & blob : blobs)
        EXPECT_FALSE(PrefsDecode(PREF_GROUP_ACCOUNT, blob));
    // The newest version differs by group, so 6 is refused here although it is below the account
    // group's 8.
    EXPECT_FALSE(PrefsDecode(PREF_GROUP_CHARACTER, {6, 0}));
    PrefImportServerData(0, blobs[2].data());
    PrefImportCharacterData(1, blobs[2].data());
    LogRemoveHandler(Capture);
    uint32_t reported = 0;
    for (const std::string & line : g_lines)
        reported += line.find("no stored preferences") != std::string::npos;
    // Four account blobs, one character blob and two imports cut to 0 and 1 bytes make seven
    // reports.
    EXPECT_EQ(reported, 7u);
    ExpectSame(Take(), before);
}

TEST_F(PrefsBlob, DecodingStopsAtADamagedRecordAndKeepsWhatCameBefore) {
    std::vector<uint8_t> numbers(1 + 2 * 16, 0);
    numbers[0] = 16;
    // Stored bit 22 is bit 6 of byte 2. That puts it at index 3 in the presence bitmap and, 16
    // bytes later, at index 19 in the bitmap of states.
    numbers[1 + 22 / 8] |= 1 << (22 % 8);  // numeric 10 (stored 22) present and on
    numbers[1 + 16 + 22 / 8] |= 1 << (22 % 8);
    struct Case {
        const char * what;
        std::vector<uint8_t> tail;
        bool last;  // nothing can follow it
    };
    // Each tail breaks a different bound. In the value case bit 32 is marked present but no stream
    // follows; in the window case the entry has its flag byte and no coordinates.
    const Case cases[] = {
        {"head cut", {'s', 3}, true},
        {"length past the end", {'s', 9, 0, 1, 1, 0}, true},
        {"key slot 117", {'K', 6, 0, 1, 0, 117, 0, 5, 0}, false},
        {"byte key slot 200", {'k', 3, 0, 1, 200, 5}, false},
        {"value stream short", {'v', 9, 0, 8, 0, 0, 0, 0, 0x01, 0, 0, 0}, false},
        {"window entry short", {'w', 3, 0, 1, 1, 0}, false},
    };
    for (const Case & c : cases) {
        // Clears what the case before decoded, so the 1 expected below must come from this blob's
        // numeric record.
        PrefStoreNumber(10, 0, false);
        std::vector<uint8_t> blob;
        PrefsPut16(blob, 8);
        PrefsPutRecord(blob, PREF_TAG_NUMBERS, numbers);
        PrefsAppend(blob, c.tail);
        // The string record shows whether decoding went on past the damage: it would set the slot
        // order to "x". After a cut head or an overlong length its bytes would be taken as the
        // missing part of the damaged record, so those cases go without it.
        if (!c.last)
            PrefsPutRecord(blob, PREF_TAG_STRINGS, {2, 'x', 0, 0, 0});
        EXPECT_FALSE(PrefsDecode(PREF_GROUP_ACCOUNT, blob)) << c.what;
        EXPECT_EQ(PrefGetNumber(10), 1u) << c.what;
        EXPECT_STREQ(PrefGetString(PREF_STRING_SLOT_ORDER), L"") << c.what;
    }
}

TEST_F(PrefsBlob, UnknownTagsAndOtherGroupsAreSkipped) {
    std::vector<uint8_t> blob;
    PrefsPut16(blob, 8);
    PrefsPutRecord(blob, 'Z', {1, 2, 3});
    // Stored bit 36 is a character numeric: an account blob leaves it alone.
    std::vector<uint8_t> numbers(1 + 2 * 8, 0);
    // Bit 36 is bit 4 of byte 4, hence 0x10. It is marked present and off, so number 11 would read
    // 0 below if the account blob were allowed to set it.
    numbers[0] = 8;
    numbers[1 + 4] = 0x10;
    numbers[1 + 8 + 4] = 0;
    PrefsPutRecord(blob, PREF_TAG_NUMBERS, numbers);
    // The text comes without a terminator here, whereas the writer adds one; the reader has to
    // take both.
    PrefsPutRecord(blob, PREF_TAG_STRINGS, {2, 'o', 0, 'k', 0});
    EXPECT_TRUE(PrefsDecode(PREF_GROUP_ACCOUNT, blob));
    EXPECT_EQ(PrefGetNumber(11), 1u);
    EXPECT_STREQ(PrefGetString(PREF_STRING_SLOT_ORDER), L"ok");
}

TEST_F(PrefsBlob, VolumeAboveItsLimitReadsAsZero) {
    // Puts the stored form in place directly. The result is 0 and not the nearest allowed volume.
    PrefStoreValueFromStored(PREF_VALUE_VOL_MUSIC, 150, false);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 0u);
}
