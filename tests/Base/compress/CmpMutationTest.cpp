// The decoder on thousands of damaged streams: each decodes or fails cleanly. Source, output
// and reference end at no-access pages, so an access past any of them faults.
#include "Base/compress/CmpApi.h"
#include "Os/OsMemGuard.h"
#include "CmpCorpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

// A copy of the bytes in a guarded block.
class CGuarded {
public:
    explicit CGuarded(const CmpBytes & bytes) : m_size(bytes.size()), m_block(OsGuardedAlloc(bytes.size())) {
        if (m_size)
            std::memcpy(m_block, bytes.data(), m_size);
    }
    explicit CGuarded(size_t size) : m_size(size), m_block(OsGuardedAlloc(size)) {}
    ~CGuarded() { OsGuardedFree(m_block); }
    CGuarded(const CGuarded &) = delete;
    CGuarded & operator=(const CGuarded &) = delete;
    uint8_t * Data() const { return static_cast<uint8_t *>(m_block); }
    uint32_t Size() const { return uint32_t(m_size); }

private:
    size_t m_size;
    void * m_block;
};

struct Base {
    CmpBytes data;
    CmpBytes reference;
    CmpBytes stream;
};

Base Make(CmpBytes data, CmpBytes reference = {}) {
    Base base{std::move(data), std::move(reference), {}};
    base.stream.resize(base.data.size());
    uint32_t length = 0;
    CmpCompress(base.stream.data(), &length, base.data.data(), uint32_t(base.data.size()),
                base.reference.empty() ? nullptr : base.reference.data(), uint32_t(base.reference.size()), 0);
    base.stream.resize(length);
    return base;
}

void Damage(CmpBytes & s, std::mt19937 & rng) {
    switch (rng() % 5) {
    case 0:  // a few flipped bits
        for (unsigned k = 1 + rng() % 4; k > 0; --k)
            s[rng() % s.size()] ^= uint8_t(1u << (rng() % 8));
        break;
    case 1:  // cut short, to any length
        s.resize(rng() % s.size());
        break;
    case 2:  // random words
        for (unsigned k = 1 + rng() % 3; k > 0 && s.size() >= 4; --k) {
            uint32_t word = rng();
            std::memcpy(&s[(rng() % (s.size() / 4)) * 4], &word, 4);
        }
        break;
    case 3: {  // a run of zeros or ones
        size_t at = rng() % s.size();
        std::memset(&s[at], rng() % 2 ? 0xFF : 0, std::min<size_t>(s.size() - at, 1 + rng() % 16));
        break;
    }
    default: {  // a piece copied from elsewhere in the stream
        size_t from = rng() % s.size(), to = rng() % s.size();
        size_t n = std::min({s.size() - from, s.size() - to, size_t(1 + rng() % 64)});
        std::memmove(&s[to], &s[from], n);
        break;
    }
    }
}

TEST(CmpMutation, DamagedStreamsFailCleanly) {
    const uint32_t seed = 20240601;
    std::printf("mutation seed %u\n", seed);
    std::mt19937 rng(seed);
    CmpBytes text = CmpGeneratedText(6000, 21);
    const Base bases[] = {
        Make(text),
        Make(CmpProgramSources(8000).empty() ? CmpGeneratedText(8000, 22) : CmpProgramSources(8000)),
        Make(CmpStructured(300, 23)),
        Make(CmpEdited(text, 8, 24), text),
        Make(CmpEdited(CmpStructured(300, 25), 5, 26), CmpStructured(300, 25)),
    };
    for (const Base & base : bases)
        ASSERT_LT(base.stream.size(), base.data.size());

    int failed = 0, decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        const Base & base = bases[rng() % std::size(bases)];
        CmpBytes stream = base.stream;
        Damage(stream, rng);
        // Now and then the caller's idea of the size is off too.
        size_t outSize = base.data.size();
        if (rng() % 8 == 0)
            outSize = outSize - 100 + rng() % 200;
        CGuarded source(stream), out(outSize), reference(base.reference);
        int result = CmpDecompress(out.Data(), out.Size(), source.Data(), source.Size(),
                                   base.reference.empty() ? nullptr : reference.Data(), reference.Size());
        ASSERT_TRUE(result == 0 || result == 1) << "round " << round;
        (result ? decoded : failed)++;
    }
    // Most damage is noticed; some (padding bits, a cut after the last needed word) is not.
    EXPECT_GT(failed, 2000);
    std::printf("%d failed, %d decoded\n", failed, decoded);
}

}  // namespace
