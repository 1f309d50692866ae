// The character summary: its data forms, the readable limits of the versioned record, updates
// from the live character and the record it publishes; agreement with the summary cases of
// tools/char_summary.py --summary (which runs this program with them in OV_UI_CH_SUMMARY_CASES).
#include "Ui/Pregame/Characters/UiChSummary.h"
#include "Const/ConstMission.h"
#include "Support/TestCaseFile.h"
#include "Support/TestGuardedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds character records by hand, gives them to the summary's set and update calls, and checks
// which fields are taken, kept or reset. Record lays its bytes out through Put32 and Put16, and
// Fresh supplies an initialised summary. Kept and reset fields show only against non-default
// values, so the tests for those load a known record first. Update values that mirror Record(2)
// are then altered a little at a time to see what counts as a change. The model test reads its
// bytes through FromHex and compares whole summaries through Fields. The tests share no mutable
// state.
void Put16(std::vector<uint8_t> & b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t> & b, size_t at, uint32_t v) {
    // Put16 drops everything above 16 bits, so the whole value can be passed for the low half:
    // 0x01234567 becomes 67 45 23 01.
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// A version-6 record written byte by byte: map 12, code "abcd", appearance 0x01234567, location
// 1-4, campaign 2, level 20, group 1, secondary profession 5, extra 1, `count` components
// {100 + i, 200 + i, 3 + i}.
std::vector<uint8_t> Record(uint32_t count, uint32_t version = 6) {
    // A 37-byte header and five bytes a component, all zero at first; bytes 33 to 36 are never
    // written and stay zero.
    std::vector<uint8_t> b(37 + 5 * count);
    Put16(b, 0, version);
    Put16(b, 2, 12);
    std::memcpy(&b[4], "abcd", 4);
    Put32(b, 8, 0x01234567);
    for (uint32_t i = 0; i < 4; ++i)
        Put32(b, 12 + 4 * i, i + 1);
    // One word packs the small fields: campaign from bit 0, level from bit 4, group at bit 9,
    // secondary profession from bit 10, extra at bit 14. With these values it is 0x5742.
    Put32(b, 28, 2 | 20 << 4 | 1 << 9 | 5 << 10 | 1 << 14);
    b[32] = uint8_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Component 4, the last of five, starts at 37 + 20 = 57: id 104 at 57, value 204 at 59 and
        // third value 7 at 61, the last of 62 bytes.
        Put16(b, 37 + 5 * i, 100 + i);
        Put16(b, 39 + 5 * i, 200 + i);
        b[41 + 5 * i] = uint8_t(3 + i);
    }
    return b;
}

UiChSummary Fresh() {
    UiChSummary s;
    UiChSummaryInit(&s);
    return s;
}

TEST(UiChSummary, StartsEmptyWithTheDefaultCode) {
    const UiChSummary s = Fresh();
    EXPECT_EQ(s.appearance, 0u);
    EXPECT_EQ(s.campaign, 1u);
    EXPECT_EQ(s.code, UI_CH_SUMMARY_NO_CODE);
    EXPECT_FALSE(UiChSummaryHasLocation(&s));
    // The nines make sure the zeros checked below were written by the failing call itself.
    uint32_t id = 9, value = 9, extra = 9;
    EXPECT_FALSE(UiChSummaryGetEntry(&s, 0, &id, &value, &extra));
    EXPECT_EQ(id + value + extra, 0u);
}

TEST(UiChSummary, ShortAndEmptyForms) {
    UiChSummary s = Fresh();
    // Loads non-default values first, so that the short forms below can be seen to leave level and
    // components alone. The temporary vector lives until the call has returned.
    ASSERT_TRUE(UiChSummarySet(&s, 37 + 10, Record(2).data(), nullptr));
    // The first four bytes are the appearance, low byte first; the trailing nines turn up in no
    // field checked below.
    const uint8_t eight[8] = {0x78, 0x56, 0x34, 0x12, 9, 9, 9, 9};
    EXPECT_TRUE(UiChSummarySet(&s, 8, eight, nullptr));
    EXPECT_EQ(s.appearance, 0x12345678u);
    EXPECT_EQ(s.map, 0u);
    EXPECT_EQ(s.code, UI_CH_SUMMARY_NO_CODE);
    EXPECT_FALSE(UiChSummaryHasLocation(&s));
    // The other fields keep their values.
    EXPECT_EQ(s.level, 20u);
    EXPECT_EQ(s.components.size(), 2u);

    // The value matters as well as the length: a single zero byte is accepted, while the single
    // byte 5 is refused in the next test.
    const uint8_t zero = 0;
    EXPECT_TRUE(UiChSummarySet(&s, 1, &zero, nullptr));
    EXPECT_EQ(s.appearance, 0u);
    EXPECT_EQ(s.level, 20u);
}

TEST(UiChSummary, VersionedRecordAndItsLimits) {
    UiChSummary s = Fresh();
    // Starts true so that the false expected afterwards proves the call wrote it.
    bool converted = true;
    const std::vector<uint8_t> five = Record(5);
    ASSERT_EQ(five.size(), 62u);
    ASSERT_TRUE(UiChSummarySet(&s, uint32_t(five.size()), five.data(), &converted));
    EXPECT_FALSE(converted);
    EXPECT_EQ(s.appearance, 0x01234567u);
    EXPECT_EQ(s.map, 12u);
    EXPECT_EQ(std::memcmp(&s.code, "abcd", 4), 0);
    EXPECT_EQ(s.campaign, 2u);
    EXPECT_EQ(s.level, 20u);
    EXPECT_EQ(s.group, 1u);
    EXPECT_EQ(s.secondaryProfession, 5u);
    EXPECT_EQ(s.extra, 1u);
    EXPECT_TRUE(UiChSummaryHasLocation(&s));
    uint32_t id, value, extra;
    ASSERT_TRUE(UiChSummaryGetEntry(&s, 4, &id, &value, &extra));
    EXPECT_EQ(id, 104u);
    EXPECT_EQ(value, 204u);
    EXPECT_EQ(extra, 7u);

    struct Case {
        const char * what;
        std::vector<uint8_t> bytes;
    };
    // The count byte says six and the size grows to 67 = 37 + 5 * 6, so length and count agree and
    // the refusal can only come from the count.
    std::vector<uint8_t> six = Record(5);
    six[32] = 6;
    six.resize(37 + 30);
    // 61 bytes that still claim five components, which need 62.
    std::vector<uint8_t> shortened = Record(5);
    shortened.pop_back();
    const Case refused[] = {
        {"version 7", Record(1, 7)}, {"six components", six}, {"a byte short", shortened}, {"one byte", {5}},
    };
    for (const Case & c : refused) {
        // A refused record must leave the starting values, not the old ones. Loading a good record
        // first makes the two differ: campaign 2 before, 1 after.
        UiChSummary t = Fresh();
        ASSERT_TRUE(UiChSummarySet(&t, uint32_t(five.size()), five.data(), nullptr));
        EXPECT_FALSE(UiChSummarySet(&t, uint32_t(c.bytes.size()), c.bytes.data(), nullptr)) << c.what;
        EXPECT_EQ(t.appearance, 0u) << c.what;
        EXPECT_EQ(t.campaign, 1u) << c.what;
        EXPECT_EQ(t.code, UI_CH_SUMMARY_NO_CODE) << c.what;
        EXPECT_FALSE(UiChSummaryHasLocation(&t)) << c.what;
    }
}

TEST(UiChSummary, UpdateTellsChangesAndPublishesTheRecord) {
    UiChSummary s = Fresh();
    const std::vector<uint8_t> two = Record(2);
    ASSERT_TRUE(UiChSummarySet(&s, uint32_t(two.size()), two.data(), nullptr));
    const uint32_t ids[] = {100, 101}, values[] = {200, 201};
    // Not const, because v keeps a pointer to this array: writing extras[1] later changes the
    // update without touching v.
    uint32_t extras[] = {3, 4};
    // Filled by position, so the order must follow the struct's declaration. The values repeat
    // Record(2), which is why the first update reports no change.
    UiChSummaryValues v{1, true, 12, s.code, {1, 2, 3, 4}, 0x01234567, 2, 2, ids, values, extras, 5, 20, 1};
    EXPECT_FALSE(UiChSummaryUpdate(&s, v));
    // The extra flag does not count as a change by itself, and the summary keeps its old 1. The
    // new 0 is stored only once a component differs and the update goes through.
    v.extra = 0;
    EXPECT_FALSE(UiChSummaryUpdate(&s, v));
    EXPECT_EQ(s.extra, 1u);
    extras[1] = 9;
    EXPECT_TRUE(UiChSummaryUpdate(&s, v));
    EXPECT_EQ(s.components[1].extra, 9u);
    EXPECT_EQ(s.extra, 0u);
    // What it publishes reads back the same.
    TArray<uint8_t> bytes;
    UiChSummaryPublish(&s, &bytes);
    // 37 header bytes and two components of five.
    EXPECT_EQ(bytes.Count(), 47u);
    UiChSummary back = Fresh();
    ASSERT_TRUE(UiChSummarySet(&back, uint32_t(bytes.Count()), bytes.Data(), nullptr));
    EXPECT_EQ(back.components, s.components);
    EXPECT_EQ(back.map, 12u);

    // A group character of campaign 1 is stored as campaign 0.
    v.campaign = 1;
    EXPECT_TRUE(UiChSummaryUpdate(&s, v));
    EXPECT_EQ(s.campaign, 0u);
}

// The first map from 1 to 876 (a fresh summary names map 0) with the no-location flag set or clear.
uint32_t MapWhoseFlagIs(bool set) {
    // Searches upwards and stops at the first match. The lookup's result is dereferenced at once,
    // so the bounds must stay within maps that have an entry.
    for (uint32_t map = 1; map <= 876; ++map)
        if (bool(ConstGetMission(map)->flags & 0x400) == set)
            return map;
    // This failure does not stop the caller, which goes on with map 0.
    ADD_FAILURE() << "no map with the flag " << set;
    return 0;
}

TEST(UiChSummary, MapsFlaggedKeepTheirLocationOut) {
    const uint32_t flagged = MapWhoseFlagIs(true), clear = MapWhoseFlagIs(false);
    struct Case {
        uint32_t map;
        bool stored;
    };
    // Map 900 lies past the range searched above and is stored like an unflagged one.
    for (const Case c : {Case{flagged, false}, Case{clear, true}, Case{900, true}}) {
        UiChSummary s = Fresh();
        // The component count is 0, so the three arrays may be null.
        UiChSummaryValues v{0, true, c.map, 0x11223344, {5, 6, 7, 8}, 0xABC, 3, 0, nullptr, nullptr, nullptr, 2, 7, 0};
        EXPECT_TRUE(UiChSummaryUpdate(&s, v)) << c.map;
        // A fresh summary has map 0 and none of these cases uses it, so equality means the map was
        // really stored.
        EXPECT_EQ(s.map == c.map, c.stored) << c.map;
        EXPECT_EQ(UiChSummaryHasLocation(&s), c.stored) << c.map;
        EXPECT_EQ(s.code == 0x11223344u, c.stored) << c.map;
        // The other fields are stored either way.
        EXPECT_EQ(s.appearance, 0xABCu);
        EXPECT_EQ(s.level, 7u);
        EXPECT_EQ(s.campaign, 3u);
    }
}

} // namespace

namespace {

// The edge cases of the data forms and of updates, each from a summary that held Record(2).
TEST(UiChSummary, EdgeCases) {
    const uint32_t flagged = MapWhoseFlagIs(true);
    // changedExtras differs from extras in its last element only, 5 for 4, so an update with it
    // tests the third value alone.
    const uint32_t ids[] = {100, 101}, values[] = {200, 201}, extras[] = {3, 4}, changedExtras[] = {3, 5};
    // What Record(2) holds, as an update gives it.
    const UiChSummaryValues same{1, true, 12, 0x64636261, {1, 2, 3, 4}, 0x01234567, 2, 2,
                                 ids, values, extras, 5, 20, 1};
    // The returned function owns a copy of the bytes, since the vectors passed in the table are
    // temporaries gone before the cases run.
    const auto set = [](std::vector<uint8_t> bytes) {
        return [bytes](UiChSummary * s) { return UiChSummarySet(s, uint32_t(bytes.size()), bytes.data(), nullptr); };
    };
    // Copies the values but only the pointers to the component arrays, so those arrays must
    // outlive the cases.
    const auto update = [](UiChSummaryValues v) { return [v](UiChSummary * s) { return UiChSummaryUpdate(s, v); }; };
    std::vector<uint8_t> six = Record(5);
    six[32] = 6;
    six.resize(37 + 30);
    std::vector<uint8_t> eight = {0x78, 0x56, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE};
    UiChSummaryValues otherExtras = same, extraOnly = same, flaggedMap = same;
    otherExtras.extras = changedExtras;
    extraOnly.extra = 0;
    // Map, location and code all differ from the held ones and must not get through. The level of
    // 21 is an ordinary change that is stored, so the update still returns true.
    flaggedMap.map = flagged;
    flaggedMap.location[0] = 99;
    flaggedMap.code = 0x11111111;
    flaggedMap.level = 21;

    // What a case must leave behind; lastExtra is the third value of the last component, 4 for
    // Record(2) and 7 for Record(5).
    struct Expect {
        uint32_t appearance, campaign, level, map, code;
        bool     location;
        size_t   components;
        uint32_t lastExtra;
    };
    // Built once and copied for each case, so no case sees another's changes.
    const UiChSummary held = [] {
        UiChSummary s = Fresh();
        const std::vector<uint8_t> two = Record(2);
        UiChSummarySet(&s, uint32_t(two.size()), two.data(), nullptr);
        return s;
    }();
    const uint32_t code = held.code;
    struct Case {
        const char * what;
        std::function<bool(UiChSummary *)> act;
        bool result;
        Expect expect;
    };
    // A refused record resets appearance, campaign, level, map, code and location, yet the two
    // held components stay, hence 2 and 4 in those rows.
    const Case cases[] = {
        {"eight bytes set the appearance alone", set(eight), true,
         {0x12345678, 2, 20, 0, UI_CH_SUMMARY_NO_CODE, false, 2, 4}},
        {"one zero byte is the empty summary", set({0}), true, {0, 2, 20, 0, UI_CH_SUMMARY_NO_CODE, false, 2, 4}},
        {"version 7 is refused and resets", set(Record(1, 7)), false, {0, 1, 0, 0, UI_CH_SUMMARY_NO_CODE, false, 2, 4}},
        {"six components are refused", set(six), false, {0, 1, 0, 0, UI_CH_SUMMARY_NO_CODE, false, 2, 4}},
        {"five components in 62 bytes", set(Record(5)), true, {0x01234567, 2, 20, 12, code, true, 5, 7}},
        {"the same values are no update", update(same), false, {0x01234567, 2, 20, 12, code, true, 2, 4}},
        {"a component's third value is", update(otherExtras), true, {0x01234567, 2, 20, 12, code, true, 2, 5}},
        {"a flagged map keeps its place out", update(flaggedMap), true, {0x01234567, 2, 21, 12, code, true, 2, 4}},
        {"the extra flag alone is no update", update(extraOnly), false, {0x01234567, 2, 20, 12, code, true, 2, 4}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        UiChSummary s = held;
        EXPECT_EQ(c.act(&s), c.result);
        EXPECT_EQ(s.appearance, c.expect.appearance);
        EXPECT_EQ(s.campaign, c.expect.campaign);
        EXPECT_EQ(s.level, c.expect.level);
        EXPECT_EQ(s.map, c.expect.map);
        EXPECT_EQ(s.code, c.expect.code);
        EXPECT_EQ(UiChSummaryHasLocation(&s), c.expect.location);
        if (c.expect.location) {
            // Both record sizes carry 1 here, so the 99 of the flagged map would show if it were
            // stored.
            EXPECT_EQ(s.location[0], 1u);
        }
        // Must stop the test on a mismatch, because back() on an empty vector is undefined.
        ASSERT_EQ(s.components.size(), c.expect.components);
        EXPECT_EQ(s.components.back().extra, c.expect.lastExtra);
        // Nothing changed leaves even the extra flag as it was.
        if (!c.result && c.expect.map) {
            // Refused records also return false, but they leave map 0 and so are kept out of this
            // check.
            EXPECT_EQ(s.extra, 1u);
        }
    }
}

// Reads the hexadecimal bytes of a case file ("-" for none).
std::vector<uint8_t> FromHex(const std::string & hex) {
    std::vector<uint8_t> bytes;
    if (hex == "-")
        return bytes;
    // Takes two digits at a time; a lone last digit is dropped, so "0a1" gives one byte.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The fields in the order of tools/char_summary.py's summary cases.
std::vector<uint32_t> Fields(const UiChSummary & s) {
    // The component count precedes the triples and the lists are compared position by position, so
    // a reordered field here fails every case.
    std::vector<uint32_t> f = {s.appearance, s.campaign};
    f.insert(f.end(), std::begin(s.location), std::end(s.location));
    f.insert(f.end(), {s.level, s.map, s.code, s.group, s.secondaryProfession, s.extra, uint32_t(s.components.size())});
    for (const UiChSummaryEntry & e : s.components)
        f.insert(f.end(), {e.id, e.value, e.extra});
    return f;
}

// tools/char_summary.py --summary writes the cases: data of every form given to a summary that
// held the prior record, the data placed against an inaccessible page.
TEST(UiChSummaryModel, AgreesWithThePythonModel) {
    const char * path = TestCaseFilePath("OV_UI_CH_SUMMARY_CASES");
    if (!path)
        GTEST_SKIP() << "run through tools/char_summary.py --summary";
    const std::vector<TestCase> cases = TestReadCases(path, {"prior", "summary"});
    ASSERT_FALSE(cases.empty());
    // The first line holds the record loaded before each case, so the loop starts at 1.
    ASSERT_EQ(cases[0][0], "prior");
    const std::vector<uint8_t> prior = FromHex(cases[0][1]);
    CTestGuardedBytes guard;
    size_t checked = 0, published = 0;
    for (size_t i = 1; i < cases.size(); ++i) {
        const TestCase & c = cases[i];
        const std::vector<uint8_t> data = FromHex(c[1]);
        SCOPED_TRACE(c[1]);
        UiChSummary s = Fresh();
        ASSERT_TRUE(UiChSummarySet(&s, uint32_t(prior.size()), prior.data(), nullptr));
        // Starts true because a refused record must also set it to false.
        bool converted = true;
        const bool readable = UiChSummarySet(&s, uint32_t(data.size()), guard.Place(data), &converted);
        // Stops on disagreement, since the position of the expected fields depends on this result.
        ASSERT_EQ(readable, c[2] == "ok");
        // A readable case has the converted flag in column 3 and its fields from column 4; a
        // refused one has no flag and starts at 3.
        const size_t first = readable ? 4 : 3;
        EXPECT_EQ(converted, readable && c[3] == "1");
        std::vector<uint32_t> expected;
        for (size_t k = first; k < c.size(); ++k)
            expected.push_back(uint32_t(std::stoul(c[k])));
        EXPECT_EQ(Fields(s), expected);
        ++checked;
        // A version-6 record read as it is publishes its own bytes again.
        if (readable && !converted && data.size() >= 37 && data[0] == 6) {
            TArray<uint8_t> bytes;
            UiChSummaryPublish(&s, &bytes);
            // Guards the comparison below, which reads as many bytes of data as were published;
            // data may be longer.
            ASSERT_LE(bytes.Count(), data.size());
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin()));
            ++published;
        }
    }
    // The exact count catches a case file cut short, and the lower bound on published shows that
    // the round trip above really ran.
    EXPECT_EQ(checked, 3600u);
    EXPECT_GT(published, 500u);
}

} // namespace
