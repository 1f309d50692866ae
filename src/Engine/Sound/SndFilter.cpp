// The level meter: one level per block of sample frames (a thousandth of a second), queued while
// the sound is decoded and handed out one entry per elapsed millisecond.
#include "Engine/Sound/SndFilter.h"
#include "Base/rtl/EdError.h"
#include "Engine/Sound/Snd.h"

#include <algorithm>
#include <cmath>

namespace ISndFilter {

// The reading starts this many entries behind the writing.
constexpr uint32_t READ_LAG = 200;
// A full-scale peak of 32768 becomes 0.9, well above TOP_LEVEL, so loud sound drives the level
// into its ceiling.
constexpr float PEAK_SCALE = 2.746582e-5f;  // 0.9 / 32768
// This and MOST_FALL bound the change of the level's speed per block, not the change of the level
// itself.
constexpr float MOST_RISE = 0.00009f;
constexpr float MOST_FALL = 0.00004f;
constexpr float TOP_LEVEL = 0.4f;

// The decode thread feeds Process, which finds each block's peak and lets CloseBlock smooth it
// into the ring; GetLevel takes entries out at the sound clock's pace. Only atomics are shared
// between the two sides, while the peak, the counters and the speed belong to the writing side.
class CSndLevelFilter final : public CSndFilter {
public:
    void Init(const SndWaveFormat & pcm, uint32_t size) override {
        // The reader may be looking at the ring: a second start keeps it.
        if (!m_ring) {
            m_ring = std::make_unique<std::atomic<float>[]>(size);
            for (uint32_t i = 0; i < size; ++i)
                m_ring[i].store(0.0f, std::memory_order_relaxed);
            CSndFilter::Init(pcm, size);
        } else {
            format = pcm;
            elapsed.store(SndGetTimeMs());
        }
        // 44100 Hz gives blocks of 44 frames, the remainder being dropped.
        m_blockFrames = pcm.samplesPerSec / 1000;
        m_channels = std::max<uint32_t>(pcm.channels, 1);
        m_channel = 0;
        m_frames = 0;
        m_peak = 0;
        m_write.store(0);
        Reset();
    }

    // Hands out the entry at the read position, then moves on by the elapsed milliseconds. The
    // elapsed time is not used up, so a second call before it is set again moves on by the same
    // amount. Without elapsed time or processed data the latest smoothed level is returned
    // instead.
    void GetLevel(float * out) override {
        const uint32_t ms = elapsed.load();
        if (!ms || !m_hasData.load(std::memory_order_acquire)) {
            *out = m_level.load(std::memory_order_relaxed);
            return;
        }
        // Pairs with the release store in CloseBlock, so the levels written before this index are
        // visible here.
        const uint32_t write = m_write.load(std::memory_order_acquire);
        uint32_t read = m_read.load();
        if (read == write || !ringSize) {
            *out = 0.0f;
            return;
        }
        *out = m_ring[read].load(std::memory_order_relaxed);
        // Stops at the write position, however long the elapsed time is.
        for (uint32_t i = 0; i < ms && read != write; ++i)
            read = (read + 1) % ringSize;
        m_read.store(read);
    }

    // The channel and frame counters outlive the call, so a frame or block may be split between
    // two buffers. An odd last byte is ignored.
    void Process(const void * samples, uint32_t bytes) override {
        const auto * values = static_cast<const uint8_t *>(samples);
        for (uint32_t i = 0; i + 1 < bytes; i += 2) {
            // Below 1 kHz the block length is 0: every frame closes a block before it counts.
            if (m_channel == 0 && m_frames >= m_blockFrames)
                CloseBlock();
            // Low byte first: 0x00, 0x80 becomes -32768. It is widened before std::abs, since
            // 32768 does not fit in int16_t.
            const auto value = int16_t(uint16_t(values[i] | values[i + 1] << 8));
            m_peak = std::max(m_peak, float(std::abs(int32_t(value))));
            if (++m_channel == m_channels) {
                m_channel = 0;
                ++m_frames;
            }
        }
        m_hasData.store(true, std::memory_order_release);
    }

    // The remainder keeps the index inside a ring shorter than the lag: 150 entries start at 50.
    // An empty ring must not reach the division.
    void Reset() override { m_read.store(ringSize ? READ_LAG % ringSize : 0); }

private:
    // The level chases the scaled peak through a speed that changes by a bounded step. From rest,
    // a full-scale peak gives speed 0.00009 and level 0.00009, then 0.00018 and 0.00027; TOP_LEVEL
    // is reached after 94 such blocks.
    void CloseBlock() {
        float level = m_level.load(std::memory_order_relaxed);
        const float d = std::clamp(m_peak * PEAK_SCALE - level - m_velocity, -MOST_FALL, MOST_RISE);
        m_velocity += d;
        level += m_velocity;
        if (level < 0.0f) {
            // The speed is cleared at both limits, or it would go on pressing the level against
            // the limit after the peak has turned.
            level = 0.0f;
            m_velocity = 0.0f;
        } else if (level > TOP_LEVEL) {
            level = TOP_LEVEL;
            m_velocity = 0.0f;
        }
        m_level.store(level, std::memory_order_relaxed);
        if (ringSize) {
            const uint32_t write = m_write.load(std::memory_order_relaxed);
            m_ring[write].store(level, std::memory_order_relaxed);
            // Stored after the entry itself, so a reader that sees the new index also sees the
            // level.
            m_write.store((write + 1) % ringSize, std::memory_order_release);
        }
        m_frames = 0;
        m_peak = 0.0f;
    }

    std::unique_ptr<std::atomic<float>[]> m_ring;
    std::atomic<uint32_t> m_read{READ_LAG};
    std::atomic<uint32_t> m_write{0};
    uint32_t              m_blockFrames = 0;
    uint32_t              m_channels = 1;
    uint32_t              m_channel = 0;  // of the frame under way
    uint32_t              m_frames = 0;   // frames in the block under way
    float                 m_peak = 0.0f;
    std::atomic<float>    m_level{0.0f};
    float                 m_velocity = 0.0f;
    std::atomic<bool>     m_hasData{false};
};

// The chain's only reference count in use is the one on its last filter, so any filter of a chain
// leads to the same count.
CSndFilter * Last(CSndFilter * filter) {
    ASSERT(filter);
    while (filter->next)
        filter = filter->next;
    return filter;
}

} // namespace ISndFilter

void CSndFilter::Init(const SndWaveFormat & pcm, uint32_t size) {
    format = pcm;
    ringSize = size;
    elapsed.store(SndGetTimeMs());
}

void CSndFilter::GetLevel(float *) {}

// The new filter already holds one reference, which the caller gives back with SndFilterRelease.
CSndFilter * SndFilterCreate(CSndFilter * next) {
    ASSERT(!next);
    return new ISndFilter::CSndLevelFilter;
}

void SndFilterAddRef(CSndFilter * filter) {
    ++ISndFilter::Last(filter)->references;
}

void SndFilterRelease(CSndFilter * filter) {
    CSndFilter * last = ISndFilter::Last(filter);
    // The result of the atomic decrement itself is tested, so only one of several releasing
    // threads can see zero.
    const int32_t left = --last->references;
    ASSERT(left >= 0);
    if (left == 0)
        delete last;
}

void SndFilterChainReset(CSndFilter * filter) {
    for (; filter; filter = filter->next)
        filter->Reset();
}

void SndFilterChainProcess(CSndFilter * filter, const void * samples, uint32_t bytes) {
    for (; filter; filter = filter->next)
        filter->Process(samples, bytes);
}

void SndFilterChainSetElapsed(CSndFilter * filter, uint32_t ms) {
    for (; filter; filter = filter->next)
        filter->elapsed.store(ms);
}

// Two seconds of 44100 Hz 16-bit stereo are 352800 bytes, or 88200 frames; at 44 frames a block
// that is 2004 + 1 + 200 = 2205 entries. The lower bounds of 1 avoid division by zero for an
// unfilled format or a rate below 1 kHz.
uint32_t SndFilterRingSize(const SndWaveFormat & format, uint64_t bytes) {
    const uint64_t frames = bytes / std::max<uint32_t>(format.blockAlign, 1);
    const uint64_t blockFrames = std::max<uint32_t>(format.samplesPerSec / 1000, 1);
    return uint32_t(std::min<uint64_t>(frames / blockFrames + 1 + ISndFilter::READ_LAG, UINT32_MAX));
}
