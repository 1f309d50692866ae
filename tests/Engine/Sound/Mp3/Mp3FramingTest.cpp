/*
 * Builds small MP3 streams in memory and checks how the decoder finds, measures and steps through
 * their frames. Tests open a stream with Mp3Open, which reports the output format, then call
 * Mp3DecodeFrame until the data is used up, mostly through DecodeAll. The results are compared as
 * a list: 1 for a frame with samples, 0 for none and -2 for too little output space. Several tests
 * also look into the decoder's fields for frame lengths, the reservoir of main data and the count
 * of corrupt granules.
 */
#include "Engine/Sound/Mp3/Mp3.h"
#include "Mp3TestStream.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct Decoded {
    std::vector<int32_t> results;   // of every Mp3DecodeFrame call up to the first 0 after the data
    uint32_t bytes = 0;
};

class Mp3Framing : public testing::Test {
protected:
    // The decoder's global set-up has to come before the first open; repeating it for each test
    // does no harm to the results.
    void SetUp() override { Mp3Init(); }

    // Decodes until the end of the data, with `outputBytes` free before each frame.
    Decoded DecodeAll(const std::vector<uint8_t> & stream, uint32_t outputBytes) {
        Decoded decoded;
        // One byte more than asked for, so that out.data() points at real storage even with
        // outputBytes 0.
        std::vector<uint8_t> out(outputBytes + 1);
        // The limit keeps a decoder that never reports the end from hanging the test.
        for (int calls = 0; calls < 1000; ++calls) {
            // Each call starts at the front of the buffer with all its space, so samples are
            // overwritten and only their size is added up.
            uint8_t * p = out.data();
            uint32_t free = outputBytes;
            const int32_t result = Mp3DecodeFrame(m_decoder.get(), &p, &free);
            decoded.results.push_back(result);
            // The pointer must move by exactly the amount that free shrinks, also when the call
            // gives nothing.
            EXPECT_EQ(uint32_t(p - out.data()), outputBytes - free);
            decoded.bytes += outputBytes - free;
            // A 0 can also come in mid-stream, for a frame whose main data is missing, so it ends
            // the loop only once the stream is used up.
            if (result == 0 && m_decoder->streamPos >= stream.size())
                break;
        }
        return decoded;
    }

    // Tests open several streams in a row on this one decoder, so they also rely on Mp3Open
    // starting afresh, for instance with corruptGranules back at 0.
    std::unique_ptr<Mp3Decoder> m_decoder = std::make_unique<Mp3Decoder>();
};

TEST_F(Mp3Framing, FrameBytes) {
    // 1152 samples of 2 channels at 2 bytes make 4608. Below 32000 Hz a frame has 576 samples, so
    // 22050 mono gives 1152 and 31999 stereo 2304.
    EXPECT_EQ(Mp3GetFrameBytes(44100, 2, 2), 4608u);
    EXPECT_EQ(Mp3GetFrameBytes(22050, 1, 2), 1152u);
    EXPECT_EQ(Mp3GetFrameBytes(31999, 2, 2), 2304u);
    // Three channels and one-byte samples are misuse and assert.
    EXPECT_ASSERTS(Mp3GetFrameBytes(44100, 3, 2));
    EXPECT_ASSERTS(Mp3GetFrameBytes(44100, 2, 1));
}

TEST_F(Mp3Framing, FrameAndMainDataLengths) {
    // Main data is what remains after header, checksum and side information: 417 - 4 - 32 = 381 in
    // stereo, two less with a checksum. Mono side information takes 17 bytes and padding adds one
    // to the frame: 418 - 4 - 17 = 397.
    struct Case {
        bool crc, mono, padding;
        uint32_t frameLength, mainDataLength;
    } const cases[] = {
        {true, false, false, 417, 379},
        {false, false, false, 417, 381},
        {false, true, true, 417, 397},
    };
    for (const Case & c : cases) {
        Mp3TestFrame frame;
        frame.crc = c.crc;
        frame.mono = c.mono;
        frame.padding = c.padding;
        const std::vector<uint8_t> stream = Mp3TestStream(frame, 3);
        Mp3PcmFormat format{};
        ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), &format), 1);
        EXPECT_EQ(m_decoder->frameLength, c.frameLength);
        EXPECT_EQ(m_decoder->mainDataLength, c.mainDataLength);
        // The two checksum bytes count as part of the header.
        EXPECT_EQ(m_decoder->headerSize, c.crc ? 6u : 4u);
        EXPECT_EQ(format.formatTag, 1);
        EXPECT_EQ(format.channels, c.mono ? 1 : 2);
        EXPECT_EQ(format.samplesPerSec, 44100u);
        EXPECT_EQ(format.avgBytesPerSec, 44100u * format.channels * 2);
        EXPECT_EQ(format.blockAlign, format.channels * 2);
        EXPECT_EQ(format.bitsPerSample, 16);
        // Each frame ends where the next begins: all three decode, then the end.
        const Decoded decoded = DecodeAll(stream, 4608);
        // The third frame has no successor to confirm it and must decode all the same; the closing
        // 0 is the call after the data.
        EXPECT_EQ(decoded.results, (std::vector<int32_t>{1, 1, 1, 0}));
        EXPECT_EQ(decoded.bytes, 3 * frame.PcmBytes());
    }
}

// Garbage before the first frame: at most 4,096 bytes are scanned, the header's four included.
TEST_F(Mp3Framing, SyncWindow) {
    Mp3TestFrame frame;
    // With 4092 bytes of garbage the header ends exactly at byte 4096; one more byte puts its last
    // byte outside the window.
    for (uint32_t garbage : {0u, 1u, 4092u, 4093u, 5000u}) {
        std::vector<uint8_t> stream(garbage, 0x5A);
        Mp3TestAppend(&stream, frame);
        EXPECT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), garbage <= 4092 ? 1 : 0)
            << garbage;
    }
    // An empty stream may have a null pointer: it is an ordinary failure, not an assertion.
    EXPECT_EQ(Mp3Open(m_decoder.get(), nullptr, 0, nullptr), 0);
}

// Headers the scan must pass over; a valid frame after them is still found.
TEST_F(Mp3Framing, RejectedHeaders) {
    Mp3TestFrame reservedVersion;
    // The id stays at 1, and together with the mpeg25 flag that is the reserved version; a valid
    // 2.5 frame has id 0, as in Versions.
    reservedVersion.mpeg25 = true;
    Mp3TestFrame freeFormat;
    // Index 0 is free format and 15 is forbidden; of the two-bit frequency index, 3 is reserved.
    freeFormat.bitrateIndex = 0;
    Mp3TestFrame badBitrate;
    badBitrate.bitrateIndex = 15;
    Mp3TestFrame badFrequency;
    badFrequency.frequencyIndex = 3;
    for (const Mp3TestFrame & bad : {reservedVersion, freeFormat, badBitrate, badFrequency}) {
        std::vector<uint8_t> stream;
        Mp3TestAppend(&stream, bad);
        // The bad frame alone must fail to open, which proves that the later success comes from
        // the good frame behind it.
        EXPECT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 0);
        Mp3TestAppend(&stream, Mp3TestFrame{});
        EXPECT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
        // Opening only looks ahead and leaves the position at the start, so the first decode call
        // passes over the bad frame again.
        EXPECT_EQ(m_decoder->streamPos, 0u);
        EXPECT_EQ(DecodeAll(stream, 4608).results, (std::vector<int32_t>{1, 0}));
    }
    // Another layer: the sync and version match, the layer does not.
    std::vector<uint8_t> stream = Mp3TestStream(Mp3TestFrame{}, 1);
    // Bits 1 and 2 of the second header byte hold the layer. They are cleared and set to binary
    // 10, Layer II, where Layer III has 01.
    stream[1] = uint8_t((stream[1] & ~6) | 4);
    EXPECT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 0);
}

// The three versions at each of their rates, mono and stereo.
TEST_F(Mp3Framing, Versions) {
    // The same 64 kbps has index 5 in MPEG-1 and 8 in the two lower versions, and f picks the rate
    // from hz, so each row has to keep its fields in step.
    struct Version {
        bool mpeg25;
        uint32_t id, kbps, bitrateIndex;
        uint32_t hz[3];
    } const versions[] = {
        {false, 1, 64, 5, {44100, 48000, 32000}},
        {false, 0, 64, 8, {22050, 24000, 16000}},
        {true, 0, 64, 8, {11025, 12000, 8000}},
    };
    for (const Version & v : versions)
        for (uint32_t f = 0; f < 3; ++f)
            for (bool mono : {false, true}) {
                Mp3TestFrame frame;
                frame.mpeg25 = v.mpeg25;
                frame.id = v.id;
                frame.kbps = v.kbps;
                frame.bitrateIndex = v.bitrateIndex;
                frame.frequencyIndex = f;
                frame.hz = v.hz[f];
                frame.mono = mono;
                const std::vector<uint8_t> stream = Mp3TestStream(frame, 4);
                Mp3PcmFormat format{};
                ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), &format), 1);
                EXPECT_EQ(format.samplesPerSec, v.hz[f]);
                EXPECT_EQ(m_decoder->mainDataLength, frame.MainDataBytes());
                // An MPEG-1 frame has two granules of 576 samples, the lower versions one.
                EXPECT_EQ(m_decoder->granules, v.id ? 2u : 1u);
                const Decoded decoded = DecodeAll(stream, 4608);
                EXPECT_EQ(decoded.bytes, 4 * frame.PcmBytes()) << v.hz[f];
                // Checks the stream builder's own size against the decoder's formula, so the byte
                // count above does not rest on one of them alone.
                EXPECT_EQ(frame.PcmBytes(), Mp3GetFrameBytes(v.hz[f], frame.Channels(), 2));
            }
}

// Frames at another rate are passed over like garbage. At 48000 Hz each takes 384 bytes, so three
// are 1152, within the scan window, while twelve are 4608 and hide the last frame.
TEST_F(Mp3Framing, RateChangeEndsDecoding) {
    Mp3TestFrame first;
    Mp3TestFrame other;
    other.frequencyIndex = 1;
    other.hz = 48000;
    std::vector<uint8_t> stream = Mp3TestStream(first, 2);
    for (int i = 0; i < 3; ++i)
        Mp3TestAppend(&stream, other);
    Mp3TestAppend(&stream, first);
    ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
    // The last frame lies within 4,096 bytes of the second one's end: found again.
    EXPECT_EQ(DecodeAll(stream, 4608).results, (std::vector<int32_t>{1, 1, 1, 0}));

    stream = Mp3TestStream(first, 2);
    for (int i = 0; i < 12; ++i)
        Mp3TestAppend(&stream, other);
    Mp3TestAppend(&stream, first);
    ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
    uint8_t out[4608];
    // Called by hand because the 0 comes before the data is used up, where DecodeAll would go on.
    for (int32_t expected : {1, 1, 0}) {
        uint8_t * p = out;
        uint32_t free = sizeof(out);
        EXPECT_EQ(Mp3DecodeFrame(m_decoder.get(), &p, &free), expected);
    }
}

TEST_F(Mp3Framing, MonoThenStereoOverflowsMonoOutput) {
    Mp3TestFrame mono;
    mono.mono = true;
    std::vector<uint8_t> stream = Mp3TestStream(mono, 2);
    Mp3TestAppend(&stream, Mp3TestFrame{});
    Mp3PcmFormat format{};
    ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), &format), 1);
    // Sized from the format of the first frame: 1152 mono samples, 2304 bytes. The stereo frame at
    // the end needs 4608 and gives -2.
    const uint32_t frameBytes = Mp3GetFrameBytes(format.samplesPerSec, format.channels, 2);
    EXPECT_EQ(DecodeAll(stream, frameBytes).results, (std::vector<int32_t>{1, 1, -2, 0}));
    ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
    const Decoded wide = DecodeAll(stream, 2 * frameBytes);
    EXPECT_EQ(wide.results, (std::vector<int32_t>{1, 1, 1, 0}));
    // Two mono frames and one stereo frame of double size make four times the mono size.
    EXPECT_EQ(wide.bytes, 4 * frameBytes);
}

TEST_F(Mp3Framing, SmallOutputLosesEveryFrame) {
    const std::vector<uint8_t> stream = Mp3TestStream(Mp3TestFrame{}, 5);
    // 4607 is one byte short of a stereo frame, so even a near fit writes nothing.
    for (uint32_t free : {0u, 1u, 4607u}) {
        ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
        const Decoded decoded = DecodeAll(stream, free);
        // A frame that does not fit is used up, not kept for a retry: five frames give five times
        // -2 and then the end.
        EXPECT_EQ(decoded.results, (std::vector<int32_t>{-2, -2, -2, -2, -2, 0}));
        EXPECT_EQ(decoded.bytes, 0u);
    }
}

// Frames that refer back to main data: entered in the middle, the first ones give no samples.
TEST_F(Mp3Framing, CutStreamSkipsMissingMainData) {
    Mp3TestFrame frame;
    // Each frame's data starts 300 bytes back, in main data carried by the frame before it.
    frame.mainDataBegin = 300;
    frame.part23Length = 100;
    // In this table the code 1111 stands for four zeros, so a fill of 0xFF is valid data: 100 bits
    // are 25 such codes.
    frame.count1TableB = true;
    frame.fill = 0xFF;
    Mp3TestFrame first = frame;
    // Nothing lies before the first frame, so it must not refer back.
    first.mainDataBegin = 0;
    std::vector<uint8_t> stream;
    Mp3TestAppend(&stream, first);
    // The length of the first frame, so the tail below begins exactly at the second frame's
    // header.
    const size_t cut = stream.size();
    for (int i = 0; i < 5; ++i)
        Mp3TestAppend(&stream, frame);
    ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
    EXPECT_EQ(DecodeAll(stream, 4608).results, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 0}));

    // Each frame carries 381 bytes: the first frame after the cut reaches 300 bytes before the data.
    const std::vector<uint8_t> tail(stream.begin() + cut, stream.end());
    ASSERT_EQ(Mp3Open(m_decoder.get(), tail.data(), tail.size(), nullptr), 1);
    // The first frame gives 0 but its 381 bytes are stored, enough for the 300 the next one needs,
    // so decoding starts there.
    EXPECT_EQ(DecodeAll(tail, 4608).results, (std::vector<int32_t>{0, 1, 1, 1, 1, 0}));
    // Missing main data after a cut is not counted as corruption.
    EXPECT_EQ(m_decoder->corruptGranules, 0u);
}

// Main data marked per frame, spanning the reservoir's shift: every frame's data is found
// where main_data_begin points, across the move.
TEST_F(Mp3Framing, ReservoirShift) {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> mainData;   // all main data in stream order
    for (uint32_t i = 0; i < 60; ++i) {
        Mp3TestFrame frame;
        frame.mainDataBegin = i ? 200 : 0;
        // Values 1 to 60, different for each frame, so data taken from the wrong frame cannot
        // compare equal.
        frame.fill = uint8_t(i + 1);
        // Every third frame is a byte longer, so the main data does not advance in equal steps.
        frame.padding = i % 3 == 0;
        Mp3TestAppend(&stream, frame);
        mainData.insert(mainData.end(), frame.MainDataBytes(), frame.fill);
    }
    ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
    size_t received = 0;
    bool shifted = false;
    uint8_t out[4608];
    for (uint32_t i = 0; i < 60; ++i) {
        const uint32_t before = m_decoder->reservoirWritePos;
        uint8_t * p = out;
        uint32_t free = sizeof(out);
        ASSERT_EQ(Mp3DecodeFrame(m_decoder.get(), &p, &free), 1);
        received += m_decoder->mainDataLength;
        // The write position normally grows; it can only fall when the reservoir has moved its
        // contents to the front.
        shifted = shifted || m_decoder->reservoirWritePos < before;
        // Where this frame's data starts in stream order. For frame 1, 382 + 381 = 763 bytes are
        // received, and 763 - 381 - 200 = 182.
        const size_t start = received - m_decoder->mainDataLength - m_decoder->side.mainDataBegin;
        // After the call reservoirBitPos still marks the start of the frame's data, in bits; it is
        // compared up to the last byte received.
        const uint8_t * data = m_decoder->reservoir + m_decoder->reservoirBitPos / 8;
        ASSERT_TRUE(std::equal(mainData.begin() + start, mainData.begin() + received, data)) << i;
        // The data must end exactly at the write position, with nothing left over behind it.
        EXPECT_EQ(data + (received - start), m_decoder->reservoir + m_decoder->reservoirWritePos);
    }
    // Without a move among the 60 frames the test would prove nothing about it.
    EXPECT_TRUE(shifted);
}

// A cut end: the last frame's missing main data reads as zeros, and the frame still decodes.
TEST_F(Mp3Framing, TruncatedLastFrame) {
    Mp3TestFrame frame;
    frame.fill = 0x77;
    std::vector<uint8_t> stream = Mp3TestStream(frame, 2);
    // Takes 100 of the last frame's 381 main data bytes; its header and side information stay
    // whole.
    stream.resize(stream.size() - 100);
    ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
    EXPECT_EQ(DecodeAll(stream, 4608).results, (std::vector<int32_t>{1, 1, 0}));
    const uint8_t * end = m_decoder->reservoir + m_decoder->reservoirWritePos;
    // The last byte really in the stream is followed by exactly 100 zeros, up to the write
    // position.
    EXPECT_EQ(end[-101], 0x77);
    EXPECT_EQ(end[-100], 0);
    EXPECT_EQ(end[-1], 0);
}

TEST_F(Mp3Framing, CorruptSideInformation) {
    // bigValues counts pairs, so 288 fill all 576 lines and 289 are too many. The regions span
    // region0 + 1 and region1 + 1 bands: 15 and 5 give 22, the end of the band table, while 15 and
    // 6 give 23.
    struct Case {
        uint32_t bigValues, region0, region1, part23;
        // Counted per granule, not per channel: with all four parts of a frame bad it is 2. Main
        // data holds 3048 bits; four parts of 762 fit exactly, while with 763 the first three end
        // at 2289 and only the fourth runs over.
        uint32_t corruptPerFrame;
    } const cases[] = {
        // 288 zero pairs of one bit each in tables 1 and 2.
        {288, 15, 5, 288, 0},
        {289, 0, 0, 0, 2},
        {0, 15, 6, 0, 2},
        // 144 zero quadruples of four bits reach line 576; the bits left over are not read.
        {0, 0, 0, 381 * 8 / 4, 0},
        // Only the second granule's last channel runs past the frame's data.
        {0, 0, 0, 381 * 8 / 4 + 1, 1},
        // Huffman data past part2_3_length: the pairs need 288 bits.
        {288, 15, 5, 287, 2},
    };
    for (const Case & c : cases) {
        Mp3TestFrame frame;
        // All ones are valid codes for zeros in the tables used here, so only the side information
        // can make a frame corrupt.
        frame.fill = 0xFF;
        frame.count1TableB = true;
        frame.bigValues = c.bigValues;
        frame.region0Count = c.region0;
        frame.region1Count = c.region1;
        frame.part23Length = c.part23;
        const std::vector<uint8_t> stream = Mp3TestStream(frame, 3);
        // A new capture for each case, so lines of an earlier case are not counted again.
        CTestLogLines log;
        ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
        const Decoded decoded = DecodeAll(stream, 4608);
        // The granules still give their samples.
        EXPECT_EQ(decoded.results, (std::vector<int32_t>{1, 1, 1, 0}));
        EXPECT_EQ(decoded.bytes, 3 * 4608u);
        EXPECT_EQ(m_decoder->corruptGranules, 3 * c.corruptPerFrame);
        // However many granules are corrupt, one line is logged for the stream, so a damaged file
        // cannot flood the log.
        EXPECT_EQ(log.Lines().size(), c.corruptPerFrame ? 1u : 0u);
    }
}

TEST_F(Mp3Framing, Misuse) {
    const std::vector<uint8_t> stream = Mp3TestStream(Mp3TestFrame{}, 1);
    // The format pointer may be null; a null decoder, output pointer or free count, as below,
    // asserts.
    ASSERT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
    uint8_t out[4608];
    uint8_t * p = out;
    uint32_t free = sizeof(out);
    EXPECT_ASSERTS(Mp3DecodeFrame(nullptr, &p, &free));
    EXPECT_ASSERTS(Mp3DecodeFrame(m_decoder.get(), nullptr, &free));
    EXPECT_ASSERTS(Mp3DecodeFrame(m_decoder.get(), &p, nullptr));
    EXPECT_ASSERTS(Mp3Open(nullptr, stream.data(), stream.size(), nullptr));
}

} // namespace
