// Damaged blobs of every version and damaged "Prefs" texts: decoding never crashes, asserts
// or reads outside its input, and every stored value stays within its definition.
#include "PrefsTestSupport.h"
#include "App/PrConst.h"
#include "App/PrData.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <random>

// Feeds randomly damaged blobs and profile texts to the decoders and checks the preferences after
// each one. Seeds supplies intact blobs, Mutate damages a copy, DecodeExact decodes it, and
// ExpectWithinDefinitions reads the preferences back. The text test edits one written profile text
// in the same way. Whether a damaged input is accepted does not matter; a failure is an assert, a
// bad read or a value outside its definition.
class PrefsMutation : public CPrefsTest {};

namespace {

// Fixed, so a failing round comes back when the same build runs again.
constexpr uint32_t SEED = 0x5EED0015;
constexpr int ROUNDS = 3000;

// A blob in a block of its own exact size, so a read past its end reads no other test data.
bool DecodeExact(uint32_t group, const std::vector<uint8_t> & bytes) {
    // An empty blob still gets one byte, so the decoder is handed a pointer to a real block with a
    // length of 0.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    return PrefDecodeBlob(group, uint32_t(bytes.size()), copy.get());
}

void Mutate(std::mt19937 & rng, std::vector<uint8_t> & bytes) {
    const int edits = 1 + int(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        switch (rng() % 5) {
        case 0:
            // An earlier edit may have cut the blob to nothing, and a remainder by zero is
            // undefined.
            if (!bytes.empty())
                bytes[rng() % bytes.size()] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:
            if (!bytes.empty())
                bytes[rng() % bytes.size()] = uint8_t(rng());
            break;
        case 2:
            // The new size runs from 0 to the present one, so this edit only shortens, and it can
            // land inside a record's head or payload.
            bytes.resize(rng() % (bytes.size() + 1));
            break;
        case 3:
            bytes.insert(bytes.begin() + ptrdiff_t(rng() % (bytes.size() + 1)), uint8_t(rng()));
            break;
        case 4:
            // Keep the version sometimes so the records themselves get damaged.
            if (bytes.size() >= 2)
                bytes[0] = uint8_t(rng() % 10), bytes[1] = 0;
            break;
        }
    }
}

// A failed ASSERT returns only from this function, so callers must test HasFatalFailure themselves
// to stop.
void ExpectWithinDefinitions() {
    for (uint32_t id = 0; id < PREF_ENUM_COUNT; ++id)
        ASSERT_LT(PrefGetEnumIndex(id), PrConstEnum(id).valueCount);
    for (uint32_t id = 0; id < PREF_STRING_COUNT; ++id)
        ASSERT_LT(std::wcslen(PrefGetString(id)), size_t(PREF_STRING_CHARS));
    for (uint32_t id = 0; id < PREF_VALUE_COUNT; ++id) {
        const PrefValueDef & def = PrConstValue(id);
        // Only values clamped to a range have both bounds checked; the others pass with whatever
        // they hold.
        if (def.clamp == PrConstClampRange) {
            ASSERT_GE(PrefGetValue(id), def.low) << id;
            ASSERT_LE(PrefGetValue(id), def.high) << id;
        }
    }
}

// Seeds: the current blobs of a busy state, and the hand-made older versions.
std::vector<std::vector<uint8_t>> Seeds(uint32_t group) {
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(PrefsEncode(group));
    if (group == PREF_GROUP_ACCOUNT) {
        seeds.push_back({1, 0, 'f', 0x28, 0, 'k', 1, 5, 7});
        seeds.push_back({2, 0, 'f', 0x30, 0, 0x20, 0, 'k', 2, 1, 9, 2, 10});
        seeds.push_back({3, 0, 'f', 2, 0x30, 0, 0x20, 0, 's', 1, 'a', 0, 'w', 6, 0, 0, 0x80, 0, 0, 0x10,
                         0x61, 10, 50, 20, 60, 0x01, 1, 0, 2, 0, 3, 0, 4, 0, 'k', 1, 3, 4});
        // Versions 4 to 7 reuse the records of the current blob and change only the version byte,
        // so the same bytes go through the reader under each of these numbers.
        for (uint8_t version = 4; version < 8; ++version) {
            std::vector<uint8_t> blob = seeds[0];
            blob[0] = version;
            seeds.push_back(blob);
        }
    } else {
        seeds.push_back({2, 0, 5, 5, 9, 6, 7});
        seeds.push_back({3, 0, 'f', 0x80, 0, 'k', 1, 5, 9});
        seeds.push_back({4, 0, 'f', 0x80, 0x0C, 0x80, 0, 'k', 1, 5, 9, 'w', 1, 94, 0x61, 10, 50, 20, 60});
    }
    return seeds;
}

} // namespace

TEST_F(PrefsMutation, DamagedBlobs) {
    std::printf("mutation seed %#x\n", SEED);
    // A busy state, so that every record kind is long.
    for (uint32_t id = 0; id < PREF_NUMBER_COUNT; ++id)
        PrefSetNumber(id, id & 1);
    PrefSetString(PREF_STRING_SLOT_ORDER, L"0123456789");
    PrefSetValue(5, 40000);
    PrefSetValue(17, 4);
    for (PrefWindowId id = 0; id < PREF_WINDOW_COUNT; ++id)
        PrefSetWindow(id, {id & 0x3Du, float(id) * 7 - 300, float(id), float(id) * 13, 500});
    uint32_t map[PREF_KEY_SLOTS] = {};
    // Only slots that differ from the default map are written, so setting them all to 0 is what
    // makes the key record long.
    PrefSetKeyMap(PREF_KEY_SLOTS, map);
    CTestAssertCatcher catcher;
    std::mt19937 rng(SEED);
    uint32_t complete = 0;
    for (uint32_t group : {uint32_t(PREF_GROUP_ACCOUNT), uint32_t(PREF_GROUP_CHARACTER)}) {
        const std::vector<std::vector<uint8_t>> seeds = Seeds(group);
        for (int round = 0; round < ROUNDS; ++round) {
            // Damages a copy of a seed, but the preferences are not reset between rounds: each
            // blob is decoded over what the earlier ones left.
            std::vector<uint8_t> blob = seeds[rng() % seeds.size()];
            Mutate(rng, blob);
            complete += DecodeExact(group, blob);
            ExpectWithinDefinitions();
            if (HasFatalFailure())
                return;
        }
    }
    std::printf("%u of %d damaged blobs decoded completely\n", complete, 2 * ROUNDS);
}

TEST_F(PrefsMutation, DamagedPrefsTexts) {
    std::printf("mutation seed %#x\n", SEED);
    PrefSetString(PREF_STRING_EMAIL, L"someone@example.invalid");
    HProfile written = ProfileCreate();
    PrefFileBuild(written);
    TArray<wchar_t> text(1024);
    ProfileWriteText(written, &text);
    HandleClose(written);
    const std::vector<wchar_t> seed(text.begin(), text.end());
    // Characters that mean something to the profile parser, plus a byte-order mark and the two
    // halves of a surrogate pair, which edits can place alone.
    const wchar_t alphabet[] = L"[]=,;\"\r\n \t0123456789xX-+\xFEFF\xD800\xDC00";
    CTestAssertCatcher catcher;
    std::mt19937 rng(SEED);
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<wchar_t> damaged = seed;
        const int edits = 1 + int(rng() % 8);
        for (int i = 0; i < edits; ++i) {
            const size_t at = rng() % (damaged.size() + 1);
            // Half the draws take from the alphabet, leaving out its terminator; the other half
            // can be any 16-bit value, zero included.
            const wchar_t c = rng() % 2 ? alphabet[rng() % (std::size(alphabet) - 1)] : wchar_t(rng() & 0xFFFF);
            switch (rng() % 3) {
            case 0:
                // The position may equal the size, which suits an insertion or a cut but not an
                // overwrite.
                if (at < damaged.size())
                    damaged[at] = c;
                break;
            case 1:
                damaged.insert(damaged.begin() + ptrdiff_t(at), c);
                break;
            case 2:
                damaged.resize(at);
                break;
            }
        }
        HProfile profile = ProfileCreate();
        // The length is passed because a zero may stand anywhere in the damaged text and must not
        // end it early.
        ProfileLoadText(profile, damaged.data(), damaged.size());
        PrefFileApply(profile);
        HandleClose(profile);
        ExpectWithinDefinitions();
        if (HasFatalFailure())
            return;
    }
}
