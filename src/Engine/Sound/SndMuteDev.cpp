// The mute device: plays nothing but keeps a play position per voice, so that voices end and
// whatever waits for them goes on.
#include "Engine/Sound/SndMuteDev.h"
#include "Base/rtl/EdError.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndNullDev.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace ISndMuteDev {

// Allocated up front by Initialize; LockSound enlarges it when a larger range is asked for.
constexpr size_t SCRATCH_BYTES = 4410000;
constexpr size_t LOCK_SLACK = 4096;

// A sound, and each voice of it, is one of these; a streamed sound plays as its own voice.
struct CMuteVoice {
    SndWaveFormat         format;
    uint32_t              flags;
    // Copied from the flags at creation, then changed on its own by StopLooping, which leaves
    // flags as they were.
    bool                  looping;
    bool                  playing = false;
    uint32_t              length;
    uint32_t              position = 0;
    uint32_t              lastMs = 0;
    uint32_t              remainder = 0;  // thousandths of a byte not yet advanced
    std::atomic<uint32_t> refCount{1};
};

// SndSound and SndVoice pointers from this device both point to a CMuteVoice, so either can go to
// Release, AddRef or the play calls. What is not overridden here does nothing, as in the base
// class.
class CMuteDev final : public CSndNullDevice {
public:
    void AddRef(void * object) override { Voice(object)->refCount.fetch_add(1); }

    // The sample data is ignored; only format, flags and length matter for timing. The caller gets
    // the first reference.
    SndSound * CreateSound(uint32_t flags, const SndWaveFormat * format, uint32_t bytes, const void *) override {
        ASSERT(format);
        auto * voice = new CMuteVoice{*format, flags, (flags & LOOP_FLAGS) != 0, false, bytes};
        std::lock_guard hold(m_lock);
        m_voices.push_back(voice);
        return reinterpret_cast<SndSound *>(voice);
    }

    void Shutdown() override {
        m_scratch.clear();
        m_scratch.shrink_to_fit();
        m_locked = false;
    }

    // Voices of one sound keep play positions of their own.
    SndVoice * CreateVoice(SndSound * sound) override {
        const CMuteVoice * from = Voice(sound);
        auto * voice = new CMuteVoice{from->format, from->flags, from->looping, false, from->length};
        std::lock_guard hold(m_lock);
        m_voices.push_back(voice);
        return reinterpret_cast<SndVoice *>(voice);
    }


    bool GetPlayPosition(SndVoice * voice, uint32_t * position) override {
        std::lock_guard hold(m_lock);
        *position = Voice(voice)->position;
        return true;
    }


    bool Initialize() override {
        m_scratch.assign(SCRATCH_BYTES, 0);
        return true;
    }

    // Whatever the offset, the range starts at the head of the scratch buffer and is never split,
    // so the second part is empty. The bytes written are not kept for playback.
    bool LockSound(SndSound *, uint32_t offset, uint32_t bytes, void ** ptr1, uint32_t * bytes1, void ** ptr2,
                   uint32_t * bytes2) override {
        ASSERT(!m_locked);
        m_locked = true;
        // Widened before adding, so large 32-bit values don't wrap where size_t has 64 bits.
        // Growing may move the buffer, which is one reason only one lock can be open.
        const size_t needed = size_t(offset) + bytes + LOCK_SLACK;
        if (m_scratch.size() < needed)
            m_scratch.resize(needed);
        *ptr1 = m_scratch.data();
        *bytes1 = bytes;
        if (ptr2)
            *ptr2 = nullptr;
        if (bytes2)
            *bytes2 = 0;
        return true;
    }

    void PlaySound(const SndPlayParams *, const SndWaveFormat *, SndVoice * voice) override {
        CMuteVoice * mute = Voice(voice);
        std::lock_guard hold(m_lock);
        mute->position = 0;
        mute->remainder = 0;
        // The first Advance counts from here, not from the time the voice was created.
        mute->lastMs = SndGetTimeMs();
        mute->playing = true;
    }

    bool IsPlaying(SndVoice * voice) override {
        std::lock_guard hold(m_lock);
        return Voice(voice)->playing;
    }

    void Release(void * object) override {
        CMuteVoice * voice = Voice(object);
        uint32_t count = voice->refCount.load();
        // A failed exchange reloads count, so the assert checks the fresh value each time.
        // Afterwards count holds the value before the decrement, so 1 means this was the last
        // reference.
        do {
            ASSERT(count != 0);
        } while (!voice->refCount.compare_exchange_weak(count, count - 1));
        if (count != 1)
            return;
        {
            std::lock_guard hold(m_lock);
            // Off the list before the delete, or Update would advance a freed voice.
            m_voices.erase(std::find(m_voices.begin(), m_voices.end(), voice));
        }
        delete voice;
    }

    // The current pass plays on to its end, where Advance then stops the voice instead of wrapping
    // it.
    void StopLooping(SndVoice * voice) override {
        std::lock_guard hold(m_lock);
        Voice(voice)->looping = false;
    }

    // Playing voices move on by the sound clock's ms since their last advance.
    void Update() override {
        const uint32_t now = SndGetTimeMs();
        std::lock_guard hold(m_lock);
        for (CMuteVoice * voice : m_voices) {
            if (voice->playing)
                Advance(voice, now);
        }
    }


    void UnlockSound(SndSound *, void *, uint32_t, void *, uint32_t) override {
        ASSERT(m_locked);
        m_locked = false;
    }

    size_t ScratchSize() const { return m_scratch.size(); }

private:
    // Any one of these bits makes a sound loop.
    static constexpr uint32_t LOOP_FLAGS = 0x40004010;

    static CMuteVoice * Voice(void * object) {
        ASSERT(object);
        return static_cast<CMuteVoice *>(object);
    }

    static void Advance(CMuteVoice * voice, uint32_t now) {
        // At 44100 bytes a second, 33 ms is 1455300 thousandths: 1455 bytes and 300 carried over,
        // so rounding never adds up. In 32 bits the product would overflow after about 24 seconds
        // at 176400 bytes a second.
        const uint64_t scaled = uint64_t(now - voice->lastMs) * voice->format.avgBytesPerSec + voice->remainder;
        voice->lastMs = now;
        voice->remainder = uint32_t(scaled % 1000);
        const uint64_t position = voice->position + scaled / 1000;
        if (position < voice->length) {
            voice->position = uint32_t(position);
        } else if (voice->looping && voice->length) {
            // With a length of 1000, position 900 plus 250 wraps to 150. A length of 0 goes to the
            // branch below, which avoids dividing by zero.
            voice->position = uint32_t(position % voice->length);
        } else {
            voice->playing = false;
            // A finished voice rests on its last byte, so the position stays within the sound.
            voice->position = voice->length ? voice->length - 1 : 0;
        }
    }

    // The voice list and the voices' play state: the decode thread creates, releases, polls
    // and stops streams too.
    std::mutex                m_lock;
    // The list owns nothing: reference counts decide when a voice is deleted.
    std::vector<CMuteVoice *> m_voices;
    std::vector<uint8_t>      m_scratch;
    bool                      m_locked = false;  // one stream locks at a time
};

CMuteDev s_device;

} // namespace ISndMuteDev

CSndDevice * SndMuteDevice() {
    return &ISndMuteDev::s_device;
}

#ifdef OV_DEV
size_t SndMuteDevTestScratchSize() {
    return ISndMuteDev::s_device.ScratchSize();
}
#endif
