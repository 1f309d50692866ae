// Damaged collision streams: versions, counts, kinds and truncations of the four side chunks,
// each read from a block that ends at an inaccessible page.
#include "Engine/Model/MdlCollision.h"
#include "Engine/Model/MdlTestAnim.h"
#include "Engine/Model/MdlTestPack.h"
#include "Os/OsMemGuard.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

namespace {

// Builds small collision streams with random damage, parses each one and checks that the results
// stay within what the chunks could hold. Stream assembles up to four chunks, with Counted and
// Groups writing the record lists, and CDamage decides where a version, count or length goes
// wrong. Everything draws from one generator with a fixed seed, so a run number names the same
// stream each time; adding or moving a draw changes all streams after it.
constexpr int RUNS = 2000;

// Keeps only a reference to the generator, which must outlive it. Chance(4) is true for about one
// draw in four, and Below(n) gives 0 to n - 1, so n must not be zero.
class CDamage {
public:
    explicit CDamage(std::mt19937 & rng) : m_rng(rng) {}
    bool Chance(uint32_t in) { return m_rng() % in == 0; }
    uint32_t Below(uint32_t n) { return m_rng() % n; }
    uint32_t Version(uint32_t good) { return Chance(4) ? Pick({0, good + 1, 0xffffffff, Below(8)}) : good; }
    // For actual = 0 the entry actual - 1 wraps to 0xffffffff. 0x10000000 records of 16 bytes make
    // 2^32 bytes, which is 0 in a 32-bit product. The last entry can also leave the count correct.
    uint32_t Count(uint32_t actual) {
        return Chance(4) ? Pick({0, actual + 1, actual - 1, 0x10000000, 0xffffffff, actual + Below(4)}) : actual;
    }
    // The bytes, sometimes cut short.
    MdlBytes Cut(MdlBytes bytes) {
        // The new length is always below the old one. The empty check keeps Below from dividing by
        // zero.
        if (Chance(5) && !bytes.empty())
            bytes.resize(Below(uint32_t(bytes.size())));
        return bytes;
    }

private:
    uint32_t Pick(std::initializer_list<uint32_t> values) { return values.begin()[Below(uint32_t(values.size()))]; }
    std::mt19937 & m_rng;
};

void Put(MdlBytes & out, uint32_t word) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &word, 4);
}

// Records {r, 0xAB, 0 ...}.
void PutRecords(MdlBytes & out, uint32_t count) {
    for (uint32_t r = 0; r < count; ++r) {
        const size_t at = out.size();
        out.resize(at + sizeof(MdlCollisionRecord), 0);
        out[at] = uint8_t(r);
        // A fixed second byte lets the test notice records that were read from a shifted position.
        out[at + 1] = 0xAB;
    }
}

MdlBytes Counted(CDamage & d, uint32_t version, uint32_t records) {
    MdlBytes out;
    Put(out, d.Version(version));
    // Only the stated count may be wrong; the records written are always the real number, so the
    // header and the data can disagree.
    Put(out, d.Count(records));
    PutRecords(out, records);
    return d.Cut(out);
}

MdlBytes Groups(CDamage & d) {
    MdlBytes out;
    const uint32_t groups = 1 + d.Below(5);
    Put(out, d.Version(1));
    Put(out, d.Count(groups));
    for (uint32_t g = 0; g < groups; ++g) {
        const uint32_t records = d.Below(4);
        // Four in five kinds lie in 0 to 4; the others are 5, 1005 or 2005.
        Put(out, d.Chance(5) ? 5 + d.Below(3) * 1000 : d.Below(5));
        Put(out, d.Count(records));
        PutRecords(out, records);
    }
    return d.Cut(out);
}

MdlBytes Stream(CDamage & d) {
    MdlTestChunks chunks;
    if (!d.Chance(8)) {
        MdlBytes words;
        for (uint32_t w : {d.Version(1), 0x1000u, 0x4u})
            Put(words, w);
        chunks.push_back({MDL_CHUNK_FLAG_WORDS, d.Cut(words)});
    }
    if (!d.Chance(8))
        chunks.push_back({MDL_CHUNK_COLLISION, Counted(d, MDL_COLLISION_VERSION, d.Below(4))});
    if (!d.Chance(8))
        chunks.push_back({MDL_CHUNK_SIZE_RECORDS, Counted(d, 1, d.Below(4))});
    if (!d.Chance(8))
        chunks.push_back({MDL_CHUNK_RECORD_LIST, Groups(d)});
    MdlBytes image = MdlPackContainer(2, chunks);
    // Cuts the finished container, so its own structure is damaged and not just the contents of
    // one chunk.
    if (d.Chance(10))
        image.resize(d.Below(uint32_t(image.size())));
    return image;
}

size_t ChunkSize(const MdlBytes & image, uint32_t id) {
    HRiff riff = RiffOpen(0, image.size(), image.data());
    // Stays 0 when the stream does not open or lacks the chunk, and the limits in the test then
    // demand an empty result.
    size_t size = 0;
    if (riff && RiffFindChunk(riff, id, &size))
        RiffReleaseChunk(riff, id);
    if (riff)
        HandleClose(riff);
    return size;
}

TEST(MdlCollisionMutation, DamagedStreamsAreReadOrSkipped) {
    std::mt19937 rng(115);
    CDamage damage(rng);
    const std::set<uint32_t> mapped = {12, 13, 14, 4, 8};
    int taken = 0, skipped = 0;
    for (int run = 0; run < RUNS; ++run) {
        SCOPED_TRACE(run);
        const MdlBytes image = Stream(damage);
        auto * guarded = static_cast<uint8_t *>(OsGuardedAlloc(image.size()));
        std::memcpy(guarded, image.data(), image.size());
        CTestLogLines log;
        // 7 occurs in neither accepted pair, so a parser that left one of them unwritten would be
        // noticed.
        uint32_t a = 7, b = 7;
        std::vector<MdlCollisionRecord> collision, sizes, records;
        std::vector<uint32_t> kinds, counts;
        bool opened = false;
        ASSERT_NO_THROW({
            CTestAssertCatcher catcher;
            if (HRiff riff = RiffOpen(RIFF_OPEN_BORROW | RIFF_OPEN_WRITE, image.size(), guarded)) {
                opened = true;
                MdlParseCollision(riff, &a, &b, &collision, &sizes);
                MdlReadExtraGroups(riff, &kinds, &counts, &records);
                HandleClose(riff);
            }
        });
        OsGuardedFree(guarded);
        // Streams that RiffOpen refuses count neither as taken nor as skipped.
        if (!opened)
            continue;
        // Either both words are zero or both come from the flag chunk, where b is the second word
        // and a the third.
        EXPECT_TRUE((a == 0 && b == 0) || (a == 0x4 && b == 0x1000)) << a << " " << b;
        // A chunk with two records has 8 + 32 = 40 bytes, so a third record in the result would
        // break this limit whatever count the header states.
        EXPECT_LE(collision.size() * 16, ChunkSize(image, MDL_CHUNK_COLLISION));
        EXPECT_LE(sizes.size() * 16, ChunkSize(image, MDL_CHUNK_SIZE_RECORDS));
        EXPECT_LE(records.size() * 16, ChunkSize(image, MDL_CHUNK_RECORD_LIST));
        ASSERT_EQ(kinds.size(), counts.size());
        size_t total = 0;
        for (size_t g = 0; g < kinds.size(); ++g) {
            EXPECT_TRUE(mapped.count(kinds[g])) << kinds[g];
            total += counts[g];
        }
        // The groups share one record list, so their counts must add up to its length.
        EXPECT_EQ(total, records.size());
        for (const MdlCollisionRecord & r : collision)
            EXPECT_EQ(r.data[1], 0xAB);
        (collision.empty() && kinds.empty() ? skipped : taken) += 1;
    }
    // Both outcomes occur often.
    EXPECT_GT(taken, RUNS / 4);
    // With 2000 runs this asks for more than 40 skipped streams, and the line above for more than
    // 500 taken.
    EXPECT_GT(skipped, RUNS / 50);
}

}  // namespace
