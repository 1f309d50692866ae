/*
 * Packs an Mp3TestFrame into a byte vector: header, optional checksum and side information go in
 * bit by bit, and the rest of the frame is one repeated byte. A reader finds the fields by
 * position alone, so the order and widths of the writes are the format. All granules and channels
 * of a frame get identical side information.
 */
#include "Mp3TestStream.h"

namespace {

class CBitWriter {
public:
    explicit CBitWriter(std::vector<uint8_t> * bytes) : m_bytes(bytes) {}
    void Put(uint32_t value, uint32_t bits) {
        while (bits--) {
            if (!m_used)
                m_bytes->push_back(0);
            // Highest bit first: eleven one bits give 0xFF, then 0xE0 with five bits still open.
            m_bytes->back() |= uint8_t((value >> bits & 1) << (7 - m_used));
            m_used = (m_used + 1) & 7;
        }
    }

private:
    std::vector<uint8_t> * m_bytes;
    uint32_t m_used = 0;
};

void PutGranuleChannel(CBitWriter * w, const Mp3TestFrame & f) {
    w->Put(f.part23Length, 12);
    w->Put(f.bigValues, 9);
    w->Put(f.globalGain, 8);
    w->Put(0, f.id ? 4 : 9);     // scalefac_compress
    w->Put(0, 1);                // window_switching_flag
    w->Put(1, 5);
    w->Put(2, 5);
    w->Put(3, 5);                // table_select
    w->Put(f.region0Count, 4);
    w->Put(f.region1Count, 3);
    if (f.id)
        w->Put(0, 1);            // preflag
    w->Put(0, 1);                // scalefac_scale
    w->Put(f.count1TableB, 1);
}

} // namespace

void Mp3TestAppend(std::vector<uint8_t> * stream, const Mp3TestFrame & f) {
    const std::size_t start = stream->size();
    CBitWriter w(stream);
    w.Put(0x7FF, 11);
    w.Put(f.mpeg25 ? 0 : 1, 1);
    w.Put(f.id, 1);
    w.Put(1, 2);                 // Layer III
    w.Put(f.crc ? 0 : 1, 1);
    w.Put(f.bitrateIndex, 4);
    w.Put(f.frequencyIndex, 2);
    w.Put(f.padding, 1);
    w.Put(0, 1);
    w.Put(f.mono ? 3 : 1, 2);    // single channel or joint stereo
    w.Put(0, 6);
    if (f.crc)
        w.Put(0xBEEF, 16);
    w.Put(f.mainDataBegin, f.id ? 9 : 8);
    // The private bits round the side information to whole bytes: MPEG-1 stereo has 9 + 3 + 8 + 4
    // * 59 = 256 bits, 32 bytes.
    w.Put(0, f.id ? (f.mono ? 5 : 3) : (f.mono ? 1 : 2));
    if (f.id)
        w.Put(0, 4 * f.Channels());
    for (uint32_t gr = 0; gr < (f.id ? 2u : 1u); ++gr)
        for (uint32_t ch = 0; ch < f.Channels(); ++ch)
            PutGranuleChannel(&w, f);
    stream->resize(start + f.FrameBytes(), f.fill);
}

std::vector<uint8_t> Mp3TestStream(const Mp3TestFrame & frame, uint32_t count) {
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < count; ++i)
        Mp3TestAppend(&stream, frame);
    return stream;
}
