// MSB-first bit strings for hand-made terrain streams.
#pragma once
#include <cstdint>
#include <vector>

// Packs values into bytes from the top bit down: Put(4, 5) then Align leaves 0x50.
class CTrnBitWriter {
public:
    void Put(uint32_t width, uint32_t value) {
        for (uint32_t i = width; i-- > 0;)
            PutBit(value >> i & 1);
    }
    void PutBit(uint32_t bit) {
        if (m_bits % 8 == 0)
            m_bytes.push_back(0);
        if (bit)
            m_bytes.back() |= uint8_t(0x80 >> (m_bits % 8));
        ++m_bits;
    }
    // Only the count moves, 9 to 16 say; the last byte's unused bits are already zero.
    void Align() { m_bits = (m_bits + 7) / 8 * 8; }
    size_t Bits() const { return m_bits; }
    const std::vector<uint8_t> & Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};
