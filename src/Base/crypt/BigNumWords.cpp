/*
 * Does schoolbook arithmetic on arrays of 32-bit words, least significant first. Sums run in a
 * 64-bit accumulator whose low half is stored and whose high half carries into the next word.
 * Squaring builds on the left shift, and division expects operands its caller has already scaled.
 * The scratch object hands out consecutive pieces of one block whose total size is fixed when it
 * is constructed.
 */
#include "Base/crypt/BigNumWords.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

namespace IBigNum {

size_t TrimCount(const uint32_t * w, size_t count) {
    while (count && !w[count - 1])
        --count;
    return count;
}

int CompareWords(const uint32_t * a, size_t na, const uint32_t * b, size_t nb) {
    // More words means larger only because both arrays are trimmed.
    if (na != nb)
        return na > nb ? 1 : -1;
    for (size_t i = na; i-- > 0;) {
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

uint32_t ShiftLeftWords(uint32_t * dst, const uint32_t * src, size_t count, unsigned shift) {
    ASSERT(shift < 32);
    // Shift 0 is separate because the loop would shift a word right by 32, which is undefined.
    if (!shift) {
        MemMove(dst, src, count * sizeof(uint32_t));
        return 0;
    }
    uint32_t out = 0;
    for (size_t i = 0; i < count; ++i) {
        // Kept aside, since dst[i] may be this same word and its high bits are still needed for
        // the next one.
        uint32_t word = src[i];
        dst[i] = word << shift | out;
        out = word >> (32 - shift);
    }
    return out;
}

void ShiftRightWords(uint32_t * dst, const uint32_t * src, size_t count, unsigned shift) {
    ASSERT(shift < 32);
    if (!shift) {
        MemMove(dst, src, count * sizeof(uint32_t));
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        // Going upwards, the next word is read before an in-place shift overwrites it.
        uint32_t high = i + 1 < count ? src[i + 1] << (32 - shift) : 0;
        dst[i] = src[i] >> shift | high;
    }
}

void MulWords(uint32_t * r, const uint32_t * a, size_t na, const uint32_t * b, size_t nb) {
    ASSERT(na && nb);
    uint64_t carry = 0;
    // The first row stores instead of adding, so r needs no clearing beforehand.
    for (size_t j = 0; j < na; ++j) {
        carry += uint64_t(a[j]) * b[0];
        r[j] = uint32_t(carry);
        carry >>= 32;
    }
    r[na] = uint32_t(carry);
    for (size_t i = 1; i < nb; ++i) {
        const uint64_t bi = b[i];
        carry = 0;
        uint32_t * row = r + i;
        for (size_t j = 0; j < na; ++j) {
            // Cannot overflow: (2^32 - 1)^2 + 2 x (2^32 - 1) is exactly 2^64 - 1.
            carry += a[j] * bi + row[j];
            row[j] = uint32_t(carry);
            carry >>= 32;
        }
        row[na] = uint32_t(carry);
    }
}

void SqrWords(uint32_t * r, const uint32_t * a, size_t n) {
    MemZero(r, 2 * n * sizeof(uint32_t));
    // The products a[i] x a[j] with i < j, counted once...
    for (size_t i = 0; i + 1 < n; ++i) {
        const uint64_t ai = a[i];
        uint64_t carry = 0;
        // Product a[i] x a[j] belongs in word i + j, which is row[j - i - 1].
        uint32_t * row = r + 2 * i + 1;
        for (size_t j = i + 1; j < n; ++j) {
            carry += ai * a[j] + row[j - i - 1];
            row[j - i - 1] = uint32_t(carry);
            carry >>= 32;
        }
        r[i + n] = uint32_t(carry);
    }
    // ...then doubled, and the squares a[i] x a[i] added.
    ShiftLeftWords(r, r, 2 * n, 1);
    // For the words 3, 2 the cross product 6 in word 1 has become 12; adding 9 and 4 gives the
    // words 9, 12, 4.
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        carry += uint64_t(a[i]) * a[i] + r[2 * i];
        r[2 * i] = uint32_t(carry);
        carry = (carry >> 32) + r[2 * i + 1];
        r[2 * i + 1] = uint32_t(carry);
        carry >>= 32;
    }
}

void DivWords(uint32_t * u, size_t nu, const uint32_t * v, size_t nv, uint32_t * q) {
    ASSERT(nv && nu > nv);
    ASSERT(v[nv - 1] & 0x80000000u);
    // Keeps the first quotient word within 32 bits. Each step leaves a remainder below v, so the
    // same holds for the next.
    ASSERT(u[nu - 1] < v[nv - 1]);
    const uint64_t top = v[nv - 1];
    const uint64_t next = nv > 1 ? v[nv - 2] : 0;
    for (size_t j = nu - nv; j-- > 0;) {
        uint32_t * part = u + j;  // the nv + 1 words that yield quotient word j
        // Estimate from the top two words of the part and the divisor's top word; the test
        // against the divisor's second word leaves the estimate at most one too large.
        const uint64_t head = uint64_t(part[nv]) << 32 | part[nv - 1];
        uint64_t qhat = head / top;
        uint64_t rhat = head % top;
        const uint64_t third = nv > 1 ? part[nv - 2] : 0;
        while (qhat > 0xffffffffu || qhat * next > (rhat << 32 | third)) {
            --qhat;
            rhat += top;
            // Once rhat needs more than 32 bits the test can no longer succeed, and rhat << 32
            // would lose bits.
            if (rhat > 0xffffffffu)
                break;
        }
        // part -= qhat x v
        uint64_t carry = 0;
        uint64_t borrow = 0;
        for (size_t i = 0; i < nv; ++i) {
            carry += qhat * v[i];
            uint64_t diff = uint64_t(part[i]) - uint32_t(carry) - borrow;
            part[i] = uint32_t(diff);
            // A negative difference wraps around and sets bit 63.
            borrow = diff >> 63;
            carry >>= 32;
        }
        uint64_t diff = uint64_t(part[nv]) - carry - borrow;
        part[nv] = uint32_t(diff);
        if (diff >> 63) {
            // One too large: add the divisor back.
            --qhat;
            uint64_t sum = 0;
            for (size_t i = 0; i < nv; ++i) {
                sum += uint64_t(part[i]) + v[i];
                part[i] = uint32_t(sum);
                sum >>= 32;
            }
            // The carry of the addition cancels the borrow left in the top word, which becomes 0.
            part[nv] += uint32_t(sum);
        }
        if (q)
            q[j] = uint32_t(qhat);
    }
}

CScratch::CScratch(size_t count) : m_next(m_inline), m_left(count) {
    if (count > INLINE_WORDS) {
        ASSERT(count <= MEM_MAX_REQUEST / sizeof(uint32_t));
        m_heap = static_cast<uint32_t *>(ALLOC(count * sizeof(uint32_t), 0));
        m_next = m_heap;
    }
}

CScratch::~CScratch() {
    FREE(m_heap);
}

uint32_t * CScratch::Take(size_t count) {
    // Pieces are not given back singly, so the constructor's count must cover the sum of all
    // takes.
    ASSERT(count <= m_left);
    uint32_t * words = m_next;
    m_next += count;
    m_left -= count;
    return words;
}

} // namespace IBigNum
