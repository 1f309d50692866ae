// Blobs of random states against the independent model of tools/prefs_blob.py, which runs
// this suite with OV_PREFS_MODEL naming its case file.
#include "PrefsTestSupport.h"
#include "Const/Const.h"
#include "Support/TestCaseFile.h"
#include "Support/TestHex.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Replays a case file line by line against the global preferences and compares each blob with the
// one the model computed. A state line resets everything, the lines after it set preferences, and
// blob lines encode a group and check it. The order of the lines therefore matters.
class PrefsModel : public CPrefsTest {};

namespace {

// Floats come as their 32-bit pattern in hex, so no decimal rounding can make the two sides
// differ.
float FloatFromHex(const std::string & hex) {
    const uint32_t bits = uint32_t(std::stoul(hex, nullptr, 16));
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t Number(const std::string & text) {
    return uint32_t(std::stoul(text));
}

} // namespace

TEST_F(PrefsModel, BlobsOfRandomStates) {
    const char * path = TestCaseFilePath("OV_PREFS_MODEL");
    if (!path)
        GTEST_SKIP() << "run by tools/prefs_blob.py";
    const std::vector<TestCase> cases =
        TestReadCases(path, {"defkey", "state", "number", "key", "string", "value", "window", "blob"});
    uint32_t map[PREF_KEY_SLOTS] = {};
    uint32_t states = 0;
    uint32_t blobs = 0;
    for (const TestCase & c : cases) {
        const std::string & kind = c[0];
        if (kind == "defkey") {
            // The writer stores only keys that differ from the defaults, so a different default
            // map would make the blobs differ too.
            ASSERT_EQ(ConstGetDefaultKeyMap()[Number(c[1])], Number(c[2])) << "the model's default key map";
        } else if (kind == "state") {
            PrefResetAll();
            std::memcpy(map, PrefGetKeyMap(), sizeof(map));
            ++states;
        } else if (kind == "number") {
            PrefSetNumber(Number(c[1]), Number(c[2]));
        } else if (kind == "key") {
            map[Number(c[1])] = Number(c[2]);
            // Keys arrive one slot per line and are set together at the last slot, so that slot's
            // line has to come last.
            if (Number(c[1]) == PREF_KEY_SLOTS - 1)
                PrefSetKeyMap(PREF_KEY_SLOTS, map);
        } else if (kind == "string") {
            std::wstring text;
            // Each character is four hex digits, so 00e9 is one letter; a lone dash means the
            // empty string.
            for (size_t i = 0; c[2] != "-" && i + 3 < c[2].size(); i += 4)
                text += wchar_t(std::stoul(c[2].substr(i, 4), nullptr, 16));
            PrefSetString(Number(c[1]), text.c_str());
        } else if (kind == "value") {
            PrefSetValue(Number(c[1]), Number(c[2]));
        } else if (kind == "window") {
            const PrefWindowPlacement placement{Number(c[2]), FloatFromHex(c[3]), FloatFromHex(c[4]),
                                                FloatFromHex(c[5]), FloatFromHex(c[6])};
            PrefSetWindow(Number(c[1]), placement);
        } else if (kind == "blob") {
            const uint32_t group = Number(c[1]);
            const std::vector<uint8_t> expected = TestFromHex(c[2]);
            ASSERT_EQ(PrefsEncode(group), expected) << "state " << states << " group " << group;
            // The model's blob decodes to a state that writes the same blob again.
            ASSERT_TRUE(PrefsDecode(group, expected));
            ASSERT_EQ(PrefsEncode(group), expected) << "state " << states << " group " << group << " again";
            ++blobs;
        }
    }
    EXPECT_GT(states, 0u);
    // Each state must have been checked with two blobs, so a cut case file does not pass
    // unnoticed.
    EXPECT_EQ(blobs, 2 * states);
}
