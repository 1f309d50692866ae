// Upgrade chains of blobs written by older clients: each step turns a whole blob of one
// version into the next. Account versions 1-3 have records without a length.
#include "App/PrConst.h"
#include "App/PrData.h"
#include "App/PrDataBlob.h"
#include "Base/rtl/DataUpgrade.h"
#include "Base/rtl/EdError.h"

#include <iterator>

namespace IPrUpgrade {

// A step's input after its version, and the output started with the next version.
struct Step {
    PrefBlobReader in;
    TArray<uint8_t> * out;

    Step(size_t size, const void * data, TArray<uint8_t> * output) : in(data, size), out(output) {
        const uint16_t version = in.Get16();
        PrefBlobPut16(out, version + 1u);
    }
    // Copies {1 byte n, n units of `unit` bytes}.
    bool CopyCounted(uint32_t unit) {
        const uint32_t n = in.Get8();
        const uint8_t * bytes = in.Take(size_t(n) * unit);
        if (in.failed)
            return false;
        PrefBlobPut8(out, n);
        PrefBlobPutBytes(out, bytes, size_t(n) * unit);
        return true;
    }
};

// Account 1 to 2: the 16-bit numeric word becomes present and on words.
bool Account1(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    Step step(size, data, output);
    while (!step.in.failed && step.in.Left()) {
        const uint8_t tag = step.in.Get8();
        PrefBlobPut8(output, tag);
        if (tag == PREF_TAG_NUMBERS) {
            const uint32_t b = step.in.Get16();
            PrefBlobPut16(output, 0x0078);
            PrefBlobPut16(output, (b & 0x38) | (~b & 0x40));
        } else if (tag != PREF_TAG_KEYS_BYTES || !step.CopyCounted(2)) {
            return false;
        }
    }
    return !step.in.failed;
}

// Account 2 to 3: the numeric record gets its byte count.
bool Account2(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    Step step(size, data, output);
    while (!step.in.failed && step.in.Left()) {
        const uint8_t tag = step.in.Get8();
        PrefBlobPut8(output, tag);
        if (tag == PREF_TAG_NUMBERS) {
            const uint32_t present = step.in.Get16();
            const uint32_t on = step.in.Get16();
            PrefBlobPut8(output, 2);
            PrefBlobPut16(output, present);
            PrefBlobPut16(output, on);
        } else if (tag != PREF_TAG_KEYS_BYTES || !step.CopyCounted(2)) {
            return false;
        }
    }
    return !step.in.failed;
}

// Windows 44-72 are hidden again after this version.
constexpr PrefWindowId HIDDEN_FIRST = 44;
constexpr PrefWindowId HIDDEN_LAST = 72;

bool CopyWindows3(Step & step) {
    const uint32_t n = step.in.Get8();
    const uint8_t * bits = step.in.Take(n);
    if (step.in.failed)
        return false;
    PrefBlobPut8(step.out, n);
    PrefBlobPutBytes(step.out, bits, n);
    for (uint32_t stored = 0; stored < 8 * n; ++stored) {
        if (!PrefBitTest(bits, stored))
            continue;
        uint8_t flags = step.in.Get8();
        const uint8_t * pairs = step.in.Take(PrefWindowPairBytes(flags));
        if (step.in.failed)
            return false;
        const PrefWindowId id = PrConstFindWindow(stored);
        if (id >= HIDDEN_FIRST && id <= HIDDEN_LAST)
            flags &= uint8_t(~PREF_STORED_VISIBLE);
        PrefBlobPut8(step.out, flags);
        PrefBlobPutBytes(step.out, pairs, PrefWindowPairBytes(flags));
    }
    return true;
}

// Account 3 to 4: every record gets its 16-bit length.
bool Account3(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    Step step(size, data, output);
    while (!step.in.failed && step.in.Left()) {
        const uint8_t tag = step.in.Get8();
        const size_t start = PrefBlobBeginRecord(output, tag);
        bool good = false;
        switch (tag) {
        case PREF_TAG_NUMBERS:
        case PREF_TAG_KEYS_BYTES:
        case PREF_TAG_STRINGS:
            good = step.CopyCounted(2);
            break;
        case PREF_TAG_WINDOWS:
            good = CopyWindows3(step);
            break;
        }
        if (!good)
            return false;
        PrefBlobEndRecord(output, start);
    }
    return !step.in.failed;
}

// Later account versions change only the version number.
bool AccountVersion(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    Step step(size, data, output);
    if (step.in.failed)
        return false;
    PrefBlobPutBytes(output, step.in.cur, step.in.Left());
    return true;
}

// Character 2 to 3: a flags byte and key pairs become a numeric record and a key record.
bool Character2(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    Step step(size, data, output);
    const uint32_t flags = step.in.Get8();
    const size_t left = step.in.Left();
    const uint32_t pairs = uint32_t(left / 2);
    if (step.in.failed || left % 2 || pairs > 0xFF)
        return false;
    PrefBlobPut8(output, PREF_TAG_NUMBERS);
    PrefBlobPut16(output, (flags & 1 ? 0x08 : 0) | (flags & 2 ? 0x10 : 0) | (flags & 4 ? 0x20 : 0));
    if (pairs) {
        PrefBlobPut8(output, PREF_TAG_KEYS_BYTES);
        PrefBlobPut8(output, pairs);
        PrefBlobPutBytes(output, step.in.cur, left);
    }
    return true;
}

// Character 3 to 4: the numeric word serves as present and on words.
bool Character3(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    Step step(size, data, output);
    while (!step.in.failed && step.in.Left()) {
        const uint8_t tag = step.in.Get8();
        PrefBlobPut8(output, tag);
        if (tag == PREF_TAG_NUMBERS) {
            const uint32_t word = step.in.Get16();
            PrefBlobPut16(output, word);
            PrefBlobPut16(output, word);
        } else if (tag != PREF_TAG_KEYS_BYTES || !step.CopyCounted(2)) {
            return false;
        }
    }
    return !step.in.failed;
}

// Character 4 to 5: the numeric record takes the current form; key maps and windows go.
bool Character4(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    Step step(size, data, output);
    while (!step.in.failed && step.in.Left()) {
        const uint8_t tag = step.in.Get8();
        if (tag == PREF_TAG_NUMBERS) {
            const uint32_t present = step.in.Get16();
            const uint32_t on = step.in.Get16();
            const size_t start = PrefBlobBeginRecord(output, tag);
            PrefBlobPut8(output, 2);
            PrefBlobPut16(output, present);
            PrefBlobPut16(output, on);
            PrefBlobEndRecord(output, start);
        } else if (tag == PREF_TAG_KEYS_BYTES) {
            step.in.Take(2 * size_t(step.in.Get8()));
        } else if (tag == PREF_TAG_WINDOWS) {
            const uint32_t count = step.in.Get8();
            for (uint32_t i = 0; i < count && !step.in.failed; ++i) {
                step.in.Get8();  // window identifier
                step.in.Take(PrefWindowPairBytes(step.in.Get8()));
            }
        } else {
            return false;
        }
    }
    return !step.in.failed;
}

// Indexed by the version a step upgrades from; versions without a step cannot be upgraded.
const DataUpgradeStep ACCOUNT_STEPS[] = {nullptr,        Account1,       Account2,       Account3,
                                         AccountVersion, AccountVersion, AccountVersion, AccountVersion};
static_assert(std::size(ACCOUNT_STEPS) == PREF_BLOB_VERSION_ACCOUNT);

const DataUpgradeStep CHARACTER_STEPS[] = {nullptr, nullptr, Character2, Character3, Character4};
static_assert(std::size(CHARACTER_STEPS) == PREF_BLOB_VERSION_CHARACTER);

} // namespace IPrUpgrade

bool PrefUpgradeBlob(uint32_t group, uint32_t length, const void * data, TArray<uint8_t> * out) {
    ASSERT(group == PREF_GROUP_ACCOUNT || group == PREF_GROUP_CHARACTER);
    ASSERT(length >= 2 && data && out);
    const auto * bytes = static_cast<const uint8_t *>(data);
    const uint32_t version = bytes[0] | bytes[1] << 8;
    const bool account = group == PREF_GROUP_ACCOUNT;
    const uint32_t current = account ? PREF_BLOB_VERSION_ACCOUNT : PREF_BLOB_VERSION_CHARACTER;
    const std::span<const DataUpgradeStep> steps = account ? std::span<const DataUpgradeStep>(IPrUpgrade::ACCOUNT_STEPS)
                                                           : std::span<const DataUpgradeStep>(IPrUpgrade::CHARACTER_STEPS);
    return DataUpgradeChain(length, data, version, current, steps, nullptr, out) == current;
}
