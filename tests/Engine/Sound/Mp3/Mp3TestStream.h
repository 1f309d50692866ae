// Layer III frames written bit by bit for the framing tests: headers, side information and main
// data bytes chosen by the test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Mp3TestFrame {
    bool mpeg25 = false;
    uint32_t id = 1;
    uint32_t bitrateIndex = 9;      // 128 kbit/s for MPEG-1
    uint32_t frequencyIndex = 0;    // 44.1 kHz for MPEG-1
    uint32_t kbps = 128;            // the bitrate the index stands for: it sizes the frame
    uint32_t hz = 44100;
    bool crc = false;
    bool padding = false;
    bool mono = false;
    uint32_t mainDataBegin = 0;
    uint32_t part23Length = 0;      // every granule and channel
    uint32_t bigValues = 0;
    uint32_t region0Count = 0;
    uint32_t region1Count = 0;
    bool count1TableB = false;      // with main data bytes 0xFF its quadruples are all zero;
                                    // table A reads bytes 0 as nine-bit quadruples (1, 0, 1, 1)
    uint32_t globalGain = 150;
    uint8_t fill = 0;               // every main data byte of the frame

    uint32_t Channels() const { return mono ? 1 : 2; }
    uint32_t SideInfoBytes() const { return id ? (mono ? 17 : 32) : (mono ? 9 : 17); }
    uint32_t FrameBytes() const { return kbps * 1000 * (id ? 144 : 72) / hz + (padding ? 1 : 0); }
    uint32_t MainDataBytes() const { return FrameBytes() - SideInfoBytes() - (crc ? 6 : 4); }
    // PCM bytes of one decoded frame.
    uint32_t PcmBytes() const { return (id ? 2 : 1) * 576 * 2 * Channels(); }
};

// Appends one frame to the stream.
void Mp3TestAppend(std::vector<uint8_t> * stream, const Mp3TestFrame & frame);
std::vector<uint8_t> Mp3TestStream(const Mp3TestFrame & frame, uint32_t count);
