// Writes stored glyphs from bitmaps, independently of the decoder, for the glyph tests.
#pragma once
#include <cstdint>
#include <vector>

// Turns a bitmap into the packed nibble stream of a stored glyph. FntTestGlyphBytes runs a writer
// over the bitmap: Glyph appends top, size, mode and runs to m_nibbles, and Bytes packs them. The
// pixels are read as one sequence, so runs cross row ends, and there must be at least one.
struct FntTestBitmap {
    uint32_t top;
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> pixels;
};

class CFntTestWriter {
public:
    void Nibble(uint32_t n) { m_nibbles.push_back(uint8_t(n)); }

    // Holds 0 to 127, since v >> 3 must fit in four bits. 30 becomes 14, 3.
    void Small(uint32_t v) {
        if (v < 8) {
            Nibble(v);
        } else {
            Nibble(8 | (v & 7));
            Nibble(v >> 3);
        }
    }

    void Run(uint32_t length) {
        if (length <= 15) {
            Nibble(length - 1);
            return;
        }
        Nibble(15);
        uint32_t rest = length - 16;
        // The nibble below 15 that ends the chain is written even when it is 0: length 31 gives
        // 15, 15, 0.
        for (; rest >= 15; rest -= 15)
            Nibble(15);
        Nibble(rest);
    }

    // Mode 0 or 15 for bitmaps of 0 and 255 only, otherwise mode 1 (values from the level table).
    void Glyph(const FntTestBitmap & b) {
        Small(b.top);
        Small(b.width - 1);
        Small(b.height - 1);
        bool binary = true;
        for (uint8_t p : b.pixels)
            binary = binary && (p == 0 || p == 255);
        if (binary) {
            Nibble(b.pixels[0] ? 15 : 0);
            for (size_t i = 0; i < b.pixels.size();) {
                size_t j = i;
                // The runs carry no value and simply alternate, so each must take in all equal
                // neighbours.
                while (j < b.pixels.size() && b.pixels[j] == b.pixels[i])
                    ++j;
                Run(uint32_t(j - i));
                i = j;
            }
            return;
        }
        Nibble(1);
        for (size_t i = 0; i < b.pixels.size();) {
            uint32_t index = Level(b.pixels[i]);
            size_t j = i + 1;
            // Only codes 0 and 15 are followed by a length; the others stand for one pixel and are
            // written again for a repeat.
            if (index == 0 || index == 15) {
                while (j < b.pixels.size() && b.pixels[j] == b.pixels[i])
                    ++j;
                Nibble(index);
                Run(uint32_t(j - i));
            } else {
                Nibble(index);
            }
            i = j;
        }
    }

    // Pads to a whole byte so that the next glyph starts on a byte boundary.
    void EndGlyph() {
        if (m_nibbles.size() & 1)
            Nibble(0);
    }

    std::vector<uint8_t> & Nibbles() { return m_nibbles; }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes((m_nibbles.size() + 1) / 2);
        // The low half comes first: 1, 2 packs to 0x21. An odd last nibble leaves the high half 0.
        for (size_t i = 0; i < m_nibbles.size(); ++i)
            bytes[i / 2] |= uint8_t(m_nibbles[i] << (i & 1 ? 4 : 0));
        return bytes;
    }

    static constexpr uint8_t LEVELS[16] = {0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255};

    static uint32_t Level(uint8_t value) {
        for (uint32_t i = 0; i < 16; ++i)
            if (LEVELS[i] == value)
                return i;
        return 16;
    }

private:
    std::vector<uint8_t> m_nibbles;
};

inline std::vector<uint8_t> FntTestGlyphBytes(const FntTestBitmap & bitmap) {
    CFntTestWriter writer;
    writer.Glyph(bitmap);
    return writer.Bytes();
}
