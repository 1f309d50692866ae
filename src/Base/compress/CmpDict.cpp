#include "Base/compress/CmpDict.h"

#include "Base/compress/CmpBlock.h"
#include "Base/compress/CmpFormat.h"
#include "Base/rtl/Hash.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace ICmp {
namespace {

// Hashes are sums of the byte table's words over the first bytes of a position.
const uint32_t * const T = IHash::s_byteTable.data();

inline uint16_t Load16(const uint8_t * p) {
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

inline uint32_t Load32(const uint8_t * p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

inline uint64_t Load64(const uint8_t * p) {
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

// How far a and b agree, counting from `from` (known equal before it) up to `limit`.
inline uint32_t MatchLength(const uint8_t * a, const uint8_t * b, uint32_t from, uint32_t limit) {
    uint32_t n = from;
    while (n + 8 <= limit) {
        uint64_t diff = Load64(a + n) ^ Load64(b + n);
        if (diff)
            return n + uint32_t(__builtin_ctzll(diff) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

constexpr uint32_t OUT_HASH_SIZE = 32768;
constexpr uint32_t REF_HASH_SIZE = 0x40000;

// The hash heads and the window's chain. Streams are mostly a few kilobytes: mapping and clearing
// these tables for each one cost far more than coding it, so they are kept between calls, the heads
// all zero, and a matcher empties the slots it used.
struct CTables {
    std::unique_ptr<uint32_t[]> outHead{new uint32_t[OUT_HASH_SIZE]()};
    // Zeroed once: the test for runs of literals also reads slots no position has entered yet.
    std::unique_ptr<uint32_t[]> outChain{new uint32_t[WINDOW]()};
    std::unique_ptr<uint32_t[]> refHead{new uint32_t[REF_HASH_SIZE]()};
};

// One set per call in progress, taken from the sets earlier calls gave back.
class CPooledTables {
public:
    CPooledTables() {
        std::lock_guard<std::mutex> hold(Lock());
        std::vector<std::unique_ptr<CTables>> & free = Free();
        if (free.empty()) {
            m_tables = std::make_unique<CTables>();
        } else {
            m_tables = std::move(free.back());
            free.pop_back();
        }
    }
    ~CPooledTables() {
        std::lock_guard<std::mutex> hold(Lock());
        Free().push_back(std::move(m_tables));
    }
    CPooledTables(const CPooledTables &) = delete;
    CPooledTables & operator=(const CPooledTables &) = delete;

    CTables & operator*() const { return *m_tables; }

private:
    static std::mutex & Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::unique_ptr<CTables>> & Free() {
        static std::vector<std::unique_ptr<CTables>> free;
        return free;
    }

    std::unique_ptr<CTables> m_tables;
};

// Zeroes the heads `hash` gave for positions 0 to count - 1 or, when that is not fewer, all of them.
template <class HashFn>
void ClearHeads(uint32_t head[], uint32_t size, uint32_t count, HashFn hash) {
    if (count >= size / 4) {
        std::memset(head, 0, size * sizeof head[0]);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        head[hash(i)] = 0;
}

// Matches in the output: heads by the 3-byte sum, chains by position within the window.
class COutMatcher {
public:
    COutMatcher(const uint8_t source[], uint32_t length, CTables & tables)
        : m_source(source), m_length(length), m_head(tables.outHead.get()), m_chain(tables.outChain.get()) {}
    ~COutMatcher() {
        // Positions up to length - 4 may have been entered.
        ClearHeads(m_head, HASH_SIZE, m_length > 3 ? m_length - 3 : 0, [this](uint32_t i) { return Hash(i); });
    }
    COutMatcher(const COutMatcher &) = delete;
    COutMatcher & operator=(const COutMatcher &) = delete;

    // Positions with at least three bytes left.
    uint32_t Hash(uint32_t i) const {
        const uint8_t * p = m_source + i;
        return (T[p[0]] + T[p[1]] + T[p[2]]) & (HASH_SIZE - 1);
    }

    // Positions 0 to length - 4 are entered.
    void Enter(uint32_t i, uint32_t hash) {
        if (i + 4 <= m_length) {
            m_chain[i & (WINDOW - 1)] = m_head[hash];
            m_head[hash] = i + BIAS;
        }
    }
    // Positions from to to - 1, with the sum rolled along.
    void EnterRange(uint32_t from, uint32_t to) {
        to = std::min(to, m_length > 3 ? m_length - 3 : 0);
        if (from >= to)
            return;
        const uint8_t * p = m_source;
        uint32_t sum = T[p[from]] + T[p[from + 1]] + T[p[from + 2]];
        for (uint32_t j = from; j < to; ++j) {
            uint32_t hash = sum & (HASH_SIZE - 1);
            m_chain[j & (WINDOW - 1)] = m_head[hash];
            m_head[hash] = j + BIAS;
            sum += T[p[j + 3]] - T[p[j]];
        }
    }

    // Enters positions from i on, at most `count`, while the search there could not find a
    // match, which is what a search of data without repeats mostly finds: neither of the chain's
    // first two candidates agrees on three bytes, and no third lies in the window. Returns how
    // many were entered. Decided without a branch per candidate, which the processor could not
    // foresee; positions with fewer than four bytes left are not taken.
    uint32_t EnterUnmatched(uint32_t i, uint32_t count) {
        const uint32_t end = m_length > 3 ? std::min(i + count, m_length - 3) : 0;
        if (i >= end)
            return 0;
        const uint8_t * source = m_source;
        uint32_t * const head = m_head;
        uint32_t * const chain = m_chain;
        uint32_t sum = T[source[i]] + T[source[i + 1]] + T[source[i + 2]];
        uint32_t j = i;
        for (; j < end; ++j) {
            const uint32_t hash = sum & (HASH_SIZE - 1);
            // Three bytes and the next, here as at the candidates: j + 4 <= length.
            const uint32_t bytes = Load32(source + j);
            const uint32_t here = j + BIAS;
            const uint32_t stored = head[hash];
            // A candidate outside the source (an empty head, a chain slot of an earlier call)
            // is read at j itself; only the window test counts for it.
            const uint32_t p0 = std::min(stored - BIAS, j);
            const uint32_t next0 = chain[p0 & (WINDOW - 1)];
            const uint32_t p1 = std::min(next0 - BIAS, j);
            const uint32_t next1 = chain[p1 & (WINDOW - 1)];
            const bool in0 = here - stored <= WINDOW;
            const bool in1 = here - next0 <= WINDOW;
            const bool in2 = here - next1 <= WINDOW;
            const bool same0 = ((Load32(source + p0) ^ bytes) & 0xFFFFFF) == 0;
            const bool same1 = ((Load32(source + p1) ^ bytes) & 0xFFFFFF) == 0;
            if (in0 & (same0 | (in1 & (same1 | in2))))
                break;
            chain[j & (WINDOW - 1)] = stored;
            head[hash] = here;
            sum += T[source[j + 3]] - T[source[j]];
        }
        return j - i;
    }

    // The longest match at i (0 for none, else 3-258) and its distance.
    uint32_t Find(uint32_t i, uint32_t hash, uint32_t * distance) const {
        if (m_length - i < OUT_MIN_MATCH)
            return 0;
        const uint8_t * current = m_source + i;
        const uint32_t limit = std::min(OUT_MAX_MATCH, m_length - i);
        const uint32_t here = i + BIAS;
        uint32_t best = OUT_MIN_MATCH - 1;
        uint32_t bestAt = 0;
        uint32_t stored = m_head[hash];
        for (uint32_t c = 0; here - stored <= WINDOW; ++c) {
            // A long chain is cut short: after 63 candidates, or at the next multiple of 16 once
            // a match of 10 bytes is found.
            if (c % 16 == 15 && (best > 9 || c == 63))
                break;
            if (best >= limit)
                break;
            uint32_t p = stored - BIAS;
            const uint8_t * candidate = m_source + p;
            // Only a candidate that agrees on bytes 0 to best can be longer: test both ends first.
            if (Load16(candidate + best - 1) == Load16(current + best - 1) &&
                Load16(candidate) == Load16(current) && candidate[2] == current[2]) {
                uint32_t n = MatchLength(candidate, current, 3, limit);
                if (n > best) {
                    best = n;
                    bestAt = p;
                    if (n >= OUT_MAX_MATCH)
                        break;
                }
            }
            stored = m_chain[p & (WINDOW - 1)];
        }
        if (best < OUT_MIN_MATCH)
            return 0;
        *distance = i - bestAt;
        return best;
    }

private:
    static constexpr uint32_t HASH_SIZE = OUT_HASH_SIZE;
    // Stored positions are offset so that 0 (an empty head) lies more than a window back.
    static constexpr uint32_t BIAS = WINDOW + 1;

    const uint8_t * m_source;
    uint32_t m_length;
    uint32_t * m_head;
    uint32_t * m_chain;
};

// Matches in the reference: every position with seven bytes left, chained by the 6-byte sum.
class CRefMatcher {
public:
    CRefMatcher(const uint8_t reference[], uint32_t length, CTables & tables)
        : m_reference(reference),
          m_length(length),
          m_head(tables.refHead.get()),
          m_chain(new uint32_t[Entered()]) {
        for (uint32_t x = 0; x < Entered(); ++x) {
            uint32_t hash = Hash(reference + x);
            m_chain[x] = m_head[hash];
            m_head[hash] = x + 1;
        }
    }
    ~CRefMatcher() {
        ClearHeads(m_head, HASH_SIZE, Entered(), [this](uint32_t x) { return Hash(m_reference + x); });
    }
    CRefMatcher(const CRefMatcher &) = delete;
    CRefMatcher & operator=(const CRefMatcher &) = delete;

    // Every position with seven bytes left.
    uint32_t Entered() const { return m_length > REF_MIN_MATCH ? m_length - REF_MIN_MATCH : 0; }

    static uint32_t Hash(const uint8_t p[]) {
        return (T[p[0]] + T[p[1]] + T[p[2]] + T[p[3]] + T[p[4]] + T[p[5]]) & (HASH_SIZE - 1);
    }

    // The longest match for source position i (0 for none, else 6-261) and where it starts.
    uint32_t Find(const uint8_t source[], uint32_t length, uint32_t i, uint32_t * at) const {
        if (length - i < REF_MIN_MATCH)
            return 0;
        const uint8_t * current = source + i;
        const uint32_t bound = std::min(m_length, length);
        uint32_t best = REF_MIN_MATCH - 1;
        uint32_t bestAt = 0;
        uint32_t stored = m_head[Hash(current)];
        for (uint32_t c = 0; stored; ++c) {
            if (c % 64 == 63 && (best > 12 || c == 255))
                break;
            if (i + best >= length)
                break;
            uint32_t x = stored - 1;
            const uint8_t * candidate = m_reference + x;
            if (x + best < bound && candidate[best] == current[best] &&
                std::memcmp(candidate, current, REF_MIN_MATCH) == 0) {
                uint32_t limit = std::min({m_length - x, length - i, REF_MAX_MATCH});
                uint32_t n = MatchLength(candidate, current, REF_MIN_MATCH, limit);
                if (n > best) {
                    best = n;
                    bestAt = x;
                    if (n >= REF_MAX_MATCH)
                        break;
                }
            }
            stored = m_chain[x];
        }
        if (best < REF_MIN_MATCH)
            return 0;
        *at = bestAt;
        return best;
    }

private:
    static constexpr uint32_t HASH_SIZE = REF_HASH_SIZE;

    const uint8_t * m_reference;
    uint32_t m_length;
    uint32_t * m_head;                    // position + 1, 0 for none
    std::unique_ptr<uint32_t[]> m_chain;  // the same, by position
};

// Enters the positions of a match that began at i - 1, up to its last but one.
void EnterMatch(COutMatcher & out, uint32_t i, uint32_t length) {
    out.EnterRange(i, i + length - 1);
}

} // namespace

void CmpEncodePlain(CCmpBitWriter & writer, const uint8_t source[], uint32_t length) {
    writer.Put(OUT_MIN_MINUS_ONE, 4);
    CPooledTables tables;
    COutMatcher out(source, length, *tables);
    CCmpBlock block(writer, false);
    uint32_t pending = 0;  // length of the match found one position back
    uint32_t pendingDistance = 0;
    uint32_t i = 0;
    while (i < length) {
        if (block.Overflowed())
            return;  // the stream will be dropped for the raw copy
        // Literals where no search could find a match, up to the block's next checkpoint.
        if (!pending) {
            if (const uint32_t run = out.EnterUnmatched(i, block.UntilCheckpoint())) {
                block.Literals(source + i, run);
                i += run;
                continue;
            }
        }
        // A pending match that no match here could beat is taken without a search.
        const bool search = pending < std::min(OUT_MAX_MATCH, length - i);
        uint32_t hash = search && length - i >= OUT_MIN_MATCH ? out.Hash(i) : 0;
        uint32_t distance = 0;
        uint32_t current = search ? out.Find(i, hash, &distance) : 0;
        if (pending && pending >= current) {
            block.OutMatch(pending, pendingDistance);
            EnterMatch(out, i, pending);
            i += pending - 1;
            pending = 0;
            continue;
        }
        if (pending)
            block.Literal(source[i - 1]);
        else if (!current)
            block.Literal(source[i]);
        out.Enter(i, hash);
        pending = current;
        pendingDistance = distance;
        ++i;
    }
    block.Finish();
}

void CmpEncodeDelta(CCmpBitWriter & writer, const uint8_t source[], uint32_t length, const uint8_t reference[],
                    uint32_t referenceLength) {
    writer.Put(OUT_MIN_MINUS_ONE, 4);
    writer.Put(REF_MIN_MINUS_ONE, 4);
    CPooledTables tables;
    COutMatcher out(source, length, *tables);
    CRefMatcher ref(reference, referenceLength, *tables);
    CCmpBlock block(writer, true);

    struct Pending {
        uint32_t length;  // 0 for none
        bool inReference;
        uint32_t distance;
        int32_t offset;
        uint32_t at;      // reference position
        uint32_t cursor;  // the reference cursor after the match
    } pending{};
    uint32_t cursor = 0;    // C: follows the reference as the decoder will
    uint32_t previous = 0;  // Q: where the last reference match started
    uint32_t i = 0;
    while (i < length) {
        if (block.Overflowed())
            return;
        const bool search = pending.length < std::min(REF_MAX_MATCH, length - i);
        uint32_t at = 0;
        uint32_t refLength = search ? ref.Find(source, length, i, &at) : 0;
        // An offset must fit its 31-bit magnitude.
        int64_t offset = int64_t(at) - int64_t(cursor);
        if (offset > INT32_MAX || offset < -INT32_MAX)
            refLength = 0;
        uint32_t hash = search && length - i >= OUT_MIN_MATCH ? out.Hash(i) : 0;
        uint32_t distance = 0;
        uint32_t outLength = search ? out.Find(i, hash, &distance) : 0;

        if (pending.length && pending.length >= outLength && pending.length >= refLength) {
            if (pending.inReference) {
                block.RefMatch(pending.length, pending.offset);
                previous = pending.at;
            } else {
                block.OutMatch(pending.length, pending.distance);
            }
            EnterMatch(out, i, pending.length);
            cursor = pending.cursor;
            i += pending.length - 1;
            pending.length = 0;
            continue;
        }
        if (pending.length)
            block.Literal(source[i - 1]);
        else if (!outLength && !refLength)
            block.Literal(source[i]);
        out.Enter(i, hash);

        pending.length = 0;
        if (outLength && outLength >= refLength) {
            pending = {outLength, false, distance, 0, 0, cursor + outLength};
        } else if (refLength) {
            // Near the last reference match the cursor jumps to the copied bytes' end.
            bool near = at - previous < REF_MIN_MINUS_ONE + 257 || previous - at < REF_MIN_MINUS_ONE + 257;
            pending = {refLength, true, 0, int32_t(offset), at, near ? at + refLength : cursor + refLength};
        }
        ++cursor;
        ++i;
    }
    block.Finish();
}

} // namespace ICmp
