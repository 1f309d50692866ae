// Word-array kernels behind the big numbers; they work on caller storage and never allocate.
#pragma once
#include <cstddef>
#include <cstdint>

struct BigNum;

namespace IBigNum {

// The number becomes the given words, trimmed.
void   SetWords(BigNum * number, const uint32_t * words, size_t count);

// Word count without leading zero words.
size_t TrimCount(const uint32_t * w, size_t count);
// -1, 0 or 1 for two trimmed word arrays.
int    CompareWords(const uint32_t * a, size_t na, const uint32_t * b, size_t nb);
// dst = src << shift (0-31); returns the bits shifted out of the top. dst may be src.
uint32_t ShiftLeftWords(uint32_t * dst, const uint32_t * src, size_t count, unsigned shift);
// dst = src >> shift (0-31). dst may be src.
void   ShiftRightWords(uint32_t * dst, const uint32_t * src, size_t count, unsigned shift);
// r[0, na + nb) = a x b with na, nb >= 1; r must not overlap a or b.
void   MulWords(uint32_t * r, const uint32_t * a, size_t na, const uint32_t * b, size_t nb);
// r[0, 2n) = a x a; r must not overlap a.
void   SqrWords(uint32_t * r, const uint32_t * a, size_t n);
// Long division of u (nu words) by v (nv words, top bit of the top word set) where the top
// word of u is below the top word of v: u[0, nv) becomes the remainder, q[0, nu - nv) the
// quotient (q may be null).
void   DivWords(uint32_t * u, size_t nu, const uint32_t * v, size_t nv, uint32_t * q);

// Temporary words: on the stack when they fit, else on the heap.
class CScratch {
public:
    explicit CScratch(size_t count);
    ~CScratch();
    CScratch(const CScratch &) = delete;
    CScratch & operator=(const CScratch &) = delete;

    uint32_t * Take(size_t count);

private:
    static constexpr size_t INLINE_WORDS = 512;
    uint32_t   m_inline[INLINE_WORDS];
    uint32_t * m_heap = nullptr;
    uint32_t * m_next;
    size_t     m_left;
};

} // namespace IBigNum
