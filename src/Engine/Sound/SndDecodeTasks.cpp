// The decode task families: fades, whole files decoded into one device sound, and MP3 streams
// that keep a looping device buffer filled ahead of its play position.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDecodeTask.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusicAddOn.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

namespace ISndDecode {

// Work is cut into short steps: Run does one, GetDelay gives the pause before the next, and a
// false result ends the task. A fade sets a voice's volume from the time elapsed. A file task
// gathers all PCM, trims and filters it, and only then makes its sound, while a stream task makes
// and fills its buffer on the first run and tops it up on later ones. File and stream tasks set
// done after their results are in place, and a missing handle tells them to stop.
constexpr uint32_t FADE_DELAY_MS = 50;
constexpr uint32_t FILE_DELAY_MS = 1;
constexpr uint32_t STREAM_DELAY_MS = 166;
// Bytes left unwritten behind the play position. A write cursor level with that position counts as
// a full buffer in Refill, so the two are kept apart.
constexpr uint32_t REFILL_SLACK = 32;
constexpr uint32_t LOOP_FLAGS = SND_FLAG_LOOP | SND_FLAG_TIMED_LOOP;

// A size above 10 means that the 11 header bytes are all there. With the tag, 1000 bytes of file
// leave 989 bytes of MP3 data from offset 11. m_data only points into the block that m_owner keeps
// alive, and is taken from m_owner because data has been moved from by then.
CMp3Source::CMp3Source(std::shared_ptr<const uint8_t> data, uint32_t size)
    : m_owner(std::move(data)), m_data(m_owner.get()), m_size(size), m_decoder(std::make_unique<Mp3Decoder>()) {
    ASSERT(m_data);
    SndAmpHeader header;
    if (size > 10 && !std::memcmp(m_data, "AMP", 3)) {
        std::memcpy(&header, m_data, sizeof(header));
        startTrim = header.startTrim;
        endTrim = header.endTrim;
        hasTrims = startTrim || endTrim;
        m_data += sizeof(header);
        m_size -= sizeof(header);
    }
}

bool CMp3Source::Open(SndWaveFormat * format) {
    Mp3PcmFormat pcm{};
    if (!Mp3Open(m_decoder.get(), m_data, m_size, &pcm))
        return false;
    static_assert(sizeof(pcm) == sizeof(*format));
    // Copied as raw bytes. The assertion checks only the size, so both structs must also keep the
    // same field order and types.
    std::memcpy(format, &pcm, sizeof(pcm));
    return true;
}

bool CMp3Source::Decode(uint8_t * out, uint32_t * produced) {
    uint8_t * at = out;
    uint32_t free = MP3_OUTPUT_BYTES;
    const int32_t result = Mp3DecodeFrame(m_decoder.get(), &at, &free);
    *produced = uint32_t(at - out);
    // A damaged frame gives nothing, but the data goes on after it.
    return result != 0 || m_decoder->streamPos < m_size;
}

class CFadeTask final : public CTask {
public:
    // At least 1 ms, so that Run does not divide by zero. The reference taken here keeps the voice
    // until the destructor gives it back.
    CFadeTask(SndVoice * voice, uint32_t fadeMs, int32_t base)
        : m_voice(voice), m_fadeMs(std::max(fadeMs, 1u)), m_base(base), m_startMs(ISnd::ReadClock()) {
        SndGetDevice()->AddRef(voice);
    }
    ~CFadeTask() override { SndGetDevice()->Release(m_voice); }

    bool Run() override {
        const float elapsed = float(ISnd::ReadClock() - m_startMs);
        // The level follows the clock, not the number of runs: a 200 ms fade is at 0.75 after 50
        // ms and at 0 from 200 ms on. The volume is set before the test for the end, so the last
        // run still brings the voice to silence.
        const float level = std::max(1.0f - elapsed / float(m_fadeMs), 0.0f);
        SndGetDevice()->SetVolume(m_voice, SndMilliBelFromVolume(level) + m_base);
        return level != 0.0f;
    }
    uint32_t GetDelay() const override { return FADE_DELAY_MS; }

private:
    SndVoice * m_voice;
    uint32_t   m_fadeMs;
    int32_t    m_base;
    uint32_t   m_startMs;
};

class CFileTask final : public CTask {
public:
    // Opens the source at once, in the creating thread. A failed open is remembered in m_open and
    // leads to Finish with no PCM, which logs the name.
    CFileTask(std::shared_ptr<const uint8_t> data, uint32_t size, uint32_t taskFlags, const wchar_t name[])
        : m_source(std::move(data), size) {
        flags = taskFlags;
        StrCopyName(name);
        m_open = m_source.Open(&format);
        ++RunningCount();
    }
    ~CFileTask() override { --RunningCount(); }

    bool Run() override {
        // Nobody waits for the sound any more.
        if (!handle.load()) {
            done.store(1);
            return false;
        }
        const int32_t steps = SndGetDecodeSteps();
        // No steps means a pause: the task stays alive and asks again on its next run.
        if (steps <= 0)
            return true;
        for (int32_t i = 0; i < steps; ++i) {
            if (!m_open || !Step()) {
                Finish();
                return false;
            }
        }
        return true;
    }
    uint32_t GetDelay() const override { return FILE_DELAY_MS; }

private:
    void StrCopyName(const wchar_t name[]) {
        // The array starts zeroed and takes at most 259 characters, so it stays terminated.
        if (name)
            std::wcsncpy(m_name, name, std::size(m_name) - 1);
    }

    // Makes room for the largest frame, then cuts back to what came, so the frames lie end to end.
    bool Step() {
        const size_t before = m_out.size();
        m_out.resize(before + MP3_OUTPUT_BYTES);
        uint32_t produced = 0;
        const bool more = m_source.Decode(m_out.data() + before, &produced);
        m_out.resize(before + produced);
        return more;
    }

    // Trims count sample frames; whatever they leave becomes the device sound.
    void Finish() {
        // 16-bit stereo has 4 bytes per sample frame: of 10000 bytes, a start trim of 100 and an
        // end trim of 50 take 400 and 200 and leave 9400. The sums are 64-bit because a trim can
        // be any 32-bit number, and trims that cover everything leave no sound.
        const uint64_t unit = uint64_t(format.bitsPerSample / 8) * format.channels;
        const uint64_t front = uint64_t(m_source.startTrim) * unit;
        const uint64_t back = uint64_t(m_source.endTrim) * unit;
        if (front + back >= m_out.size()) {
            m_out.clear();
        } else {
            m_out.resize(m_out.size() - size_t(back));
            m_out.erase(m_out.begin(), m_out.begin() + ptrdiff_t(front));
        }
        if (!m_out.empty()) {
            bytes = uint32_t(m_out.size());
            if (filter) {
                // The PCM is filtered in place, so this has to come before the device sound is
                // made from it.
                filter->Init(format, SndFilterRingSize(format, bytes));
                SndFilterChainProcess(filter, m_out.data(), bytes);
            }
            sound = SndGetDevice()->CreateSound(flags, &format, bytes, m_out.data());
        } else {
            LogPrintA(LOG_LEVEL_ERROR, "Sound '%S' has no sound data", m_name);
        }
        m_out.clear();
        // clear alone would keep the capacity for as long as the task lives.
        m_out.shrink_to_fit();
        // Comes last, because whoever sees done set goes on to read the sound, its size and its
        // format.
        done.store(1);
    }

    CMp3Source           m_source;
    bool                 m_open;
    std::vector<uint8_t> m_out;
    wchar_t              m_name[260] = {};
};

// A looping device buffer kept filled ahead of its play position from a source of PCM.
class CStreamTask : public CTask {
public:
    bool IsStream() const override { return true; }
    uint32_t GetDelay() const override { return STREAM_DELAY_MS; }

    // The first run builds the buffer and sets done even on failure, so that a poller does not
    // wait for a sound that stays null. Later runs refill it until the source has ended, the
    // handle is gone or a callback is set.
    bool Run() override {
        if (!sound) {
            const bool started = Start();
            done.store(1);
            return started;
        }
        return Refill() && handle.load() && !callback.load();
    }

protected:
    // The source's format, buffer size and chunk size; false when it has none.
    virtual bool OpenSource() = 0;
    // PCM into the region, silence after the source's end; sets m_ended then.
    virtual void Fill(uint8_t * region, uint32_t size) = 0;

    uint32_t m_chunk = 0;
    bool     m_ended = false;

private:
    bool Start() {
        if (!OpenSource())
            return false;
        if (filter)
            filter->Init(format, SndFilterRingSize(format, uint64_t(bytes) * 2));
        CSndDevice * device = SndGetDevice();
        SndSound * made = device->CreateSound(flags, &format, bytes, nullptr);
        if (!made)
            return false;
        void * p1 = nullptr;
        void * p2 = nullptr;
        uint32_t n1 = 0;
        uint32_t n2 = 0;
        if (!device->LockSound(made, 0, bytes, &p1, &n1, &p2, &n2)) {
            device->Release(made);
            return false;
        }
        FillRegion(p1, n1);
        FillRegion(p2, n2);
        device->UnlockSound(made, p1, n1, p2, n2);
        // The whole buffer has been written, so the next write begins at its start again.
        m_cursor = 0;
        sound = made;
        return true;
    }

    bool Refill() {
        CSndDevice * device = SndGetDevice();
        SndVoice * voice = reinterpret_cast<SndVoice *>(sound);
        uint32_t position = 0;
        if (!device->GetPlayPosition(voice, &position))
            return true;
        // With 1000 bytes of buffer, the cursor at 900 and the play position at 200, 300 bytes are
        // free. At a chunk size of 100, the 268 left after the slack make two chunks, written to
        // 900-999 and 0-99, and the cursor moves on to 100.
        const uint32_t free = (position + bytes - m_cursor % bytes) % bytes;
        if (free <= m_chunk + REFILL_SLACK)
            return true;
        const uint32_t lockBytes = (free - REFILL_SLACK) / m_chunk * m_chunk;
        void * p1 = nullptr;
        void * p2 = nullptr;
        uint32_t n1 = 0;
        uint32_t n2 = 0;
        if (!device->LockSound(sound, m_cursor, lockBytes, &p1, &n1, &p2, &n2))
            return true;
        // Cleared before each refill, so that it tells whether this write met the source's end.
        m_ended = false;
        FillRegion(p1, n1);
        FillRegion(p2, n2);
        device->UnlockSound(sound, p1, n1, p2, n2);
        // After the source's end the task goes on until a write reaches the end of the buffer;
        // looping must not stop earlier.
        if (!m_ended || m_cursor + lockBytes < bytes) {
            m_cursor = (m_cursor + n1 + n2) % bytes;
            return true;
        }
        device->StopLooping(voice);
        return false;
    }

    void FillRegion(void * region, uint32_t size) {
        if (region)
            Fill(static_cast<uint8_t *>(region), size);
    }

    uint32_t m_cursor = 0;
};

class CMp3StreamTask final : public CStreamTask {
public:
    CMp3StreamTask(std::shared_ptr<const uint8_t> data, uint32_t size, uint32_t taskFlags)
        : m_source(std::move(data), size) {
        flags = taskFlags;
    }

private:
    bool OpenSource() override {
        if (!m_source.Open(&format))
            return false;
        flags |= SND_FLAG_STREAMED;
        m_chunk = Mp3GetFrameBytes(format.samplesPerSec, format.channels, 2);
        // At 4608 bytes a frame this makes 700416 bytes. As a whole number of chunks, it lets the
        // cursor land exactly on the buffer's end.
        bytes = m_chunk * SND_STREAM_CHUNKS;
        return true;
    }

    // Regions need not end on a frame: with 4608-byte frames, a region of 10000 takes two whole
    // ones and 784 bytes of a third, and 3824 wait in m_pending for the next call. The filter runs
    // as bytes are copied out, so each passes it once and the closing silence not at all.
    void Fill(uint8_t * region, uint32_t size) override {
        uint32_t at = 0;
        while (at < size && !m_ended) {
            if (m_pendingAt < m_pending.size()) {
                const uint32_t n = std::min(size - at, uint32_t(m_pending.size() - m_pendingAt));
                std::memcpy(region + at, m_pending.data() + m_pendingAt, n);
                if (filter)
                    SndFilterChainProcess(filter, region + at, n);
                at += n;
                m_pendingAt += n;
                continue;
            }
            m_pending.resize(MP3_OUTPUT_BYTES);
            uint32_t produced = 0;
            const bool more = m_source.Decode(m_pending.data(), &produced);
            m_pending.resize(produced);
            m_pendingAt = 0;
            m_sinceRestart += produced;
            if (more)
                continue;
            // A restart that gives nothing before the end again would loop for ever.
            if ((flags & LOOP_FLAGS) && m_sinceRestart && m_source.Open(&m_restartFormat)) {
                m_sinceRestart = 0;
                continue;
            }
            m_ended = true;
        }
        std::memset(region + at, 0, size - at);
    }

    CMp3Source           m_source;
    // What a frame gave beyond the last region, and whether a restart has given anything yet.
    std::vector<uint8_t> m_pending;
    size_t               m_pendingAt = 0;
    uint64_t             m_sinceRestart = 0;
    // Restarts write their format here, so that the one the device sound was made with stays
    // untouched.
    SndWaveFormat        m_restartFormat{};
};

// Endless music from the add-on: four seconds of buffer, refilled in hundredths of it.
class CAddOnStreamTask final : public CStreamTask {
public:
    explicit CAddOnStreamTask(uint32_t stream) : m_stream(stream) { flags = SND_FLAG_STREAMED; }
    // The task owns the add-on's stream from construction on and stops it however the task ends.
    ~CAddOnStreamTask() override { SndMusicAddOnStop(m_stream); }

private:
    static constexpr uint32_t BUFFER_SECONDS = 4;
    static constexpr uint32_t CHUNKS = 100;

    bool OpenSource() override {
        if (!SndMusicAddOnGetFormat(m_stream, &format))
            return false;
        // Both sizes are rounded down to whole blocks, so no sample frame is split: 176400 bytes a
        // second in blocks of 4 give a buffer of 705600 and chunks of 7056.
        bytes = format.avgBytesPerSec * BUFFER_SECONDS / format.blockAlign * format.blockAlign;
        m_chunk = bytes / CHUNKS / format.blockAlign * format.blockAlign;
        return true;
    }

    void Fill(uint8_t * region, uint32_t size) override {
        // A short delivery counts as the end, and a second region of the same refill then gets
        // silence without asking the stream again.
        const uint32_t got = m_ended ? 0 : SndMusicAddOnGetData(m_stream, region, size);
        if (filter && got)
            SndFilterChainProcess(filter, region, got);
        if (got < size) {
            std::memset(region + got, 0, size - got);
            m_ended = true;
        }
    }

    uint32_t m_stream;
};

// Only builds the task; SndDecodeQueueTask is what hands it to the thread. The handle must be set
// before the first run, which otherwise ends the task without a sound, and a filter must be there
// before Finish.
CTask * NewFileTask(std::shared_ptr<const uint8_t> data, uint32_t size, uint32_t flags, const wchar_t name[]) {
    return new CFileTask(std::move(data), size, flags, name);
}

CTask * NewStreamTask(std::shared_ptr<const uint8_t> data, uint32_t size, uint32_t flags) {
    return new CMp3StreamTask(std::move(data), size, flags);
}

CTask * NewAddOnStreamTask(uint32_t stream) {
    return new CAddOnStreamTask(stream);
}

CTask * NewFadeTask(SndVoice * voice, uint32_t fadeMs, int32_t baseAttenuation) {
    return new CFadeTask(voice, fadeMs, baseAttenuation);
}

} // namespace ISndDecode
