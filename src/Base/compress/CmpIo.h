// Bit packing of the stream: 32-bit little-endian words filled from their most significant bit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Writes fields into a buffer of `capacity` bytes (a multiple of 4 is used). Words past the
// end are counted but dropped, so the caller can tell from BytesWritten that it overflowed.
class CCmpBitWriter {
public:
    CCmpBitWriter(void * buffer, size_t capacity)
        : m_out(static_cast<uint8_t *>(buffer)), m_words(capacity / 4) {}

    // A field of 0-32 bits, most significant bit first.
    void Put(uint32_t value, unsigned bits) {
        if (!bits)
            return;
        m_acc |= uint64_t(value) << (64 - m_used - bits);
        m_used += bits;
        if (m_used >= 32) {
            Store(uint32_t(m_acc >> 32));
            m_acc <<= 32;
            m_used -= 32;
        }
    }

    // Stores the last partial word, padded with zero bits.
    void Flush() {
        if (m_used) {
            Store(uint32_t(m_acc >> 32));
            m_acc = 0;
            m_used = 0;
        }
    }

    // Bytes of whole words produced so far, stored or dropped.
    size_t BytesWritten() const { return m_stored * 4; }
    bool   Overflowed() const { return m_stored > m_words; }

private:
    void Store(uint32_t word) {
        if (m_stored < m_words)
            std::memcpy(m_out + m_stored * 4, &word, 4);
        ++m_stored;
    }

    uint8_t * m_out;
    size_t m_words;
    size_t m_stored = 0;
    uint64_t m_acc = 0;  // pending bits, left-justified
    unsigned m_used = 0;
};

// Reads fields from whole words; past the end it reads zero bits and counts them, so a
// stream that needed them can be told apart as truncated.
class CCmpBitReader {
public:
    CCmpBitReader(const void * buffer, size_t length)
        : m_in(static_cast<const uint8_t *>(buffer)), m_end(m_in + length / 4 * 4) {}

    // Makes at least 32 bits available.
    void Refill() {
        if (m_count < 32) {
            uint32_t word = 0;
            if (m_in < m_end) {
                std::memcpy(&word, m_in, 4);
                m_in += 4;
            } else {
                ++m_overrun;
            }
            m_bits |= uint64_t(word) << (32 - m_count);
            m_count += 32;
        }
    }

    // The next 32 bits without consuming them (Refill first).
    uint32_t Peek32() const { return uint32_t(m_bits >> 32); }
    // The next `bits` (0-32) bits without consuming them (Refill first).
    uint32_t Peek(unsigned bits) const { return uint32_t((m_bits >> 32) >> (32 - bits)); }
    void Skip(unsigned bits) {
        m_bits <<= bits;
        m_count -= bits;
    }
    // A field of 0-32 bits (Refill first).
    uint32_t Get(unsigned bits) {
        uint32_t value = Peek(bits);
        Skip(bits);
        return value;
    }
    // Refills, then reads a field of 0-32 bits.
    uint32_t Read(unsigned bits) {
        Refill();
        return Get(bits);
    }

    // True when bits beyond the last whole word were consumed.
    bool PastEnd() const { return m_overrun * 32 > m_count; }
    // True once so many zero words were supplied that the stream surely ran out.
    bool FarPastEnd() const { return m_overrun > 2; }

private:
    const uint8_t * m_in;
    const uint8_t * m_end;
    uint64_t m_bits = 0;  // unread bits, left-justified
    unsigned m_count = 0;
    size_t m_overrun = 0;
};
