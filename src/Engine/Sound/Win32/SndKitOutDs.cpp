// The kit's default output: a looping DirectSound buffer of the kit's blocks, refilled behind
// the play cursor.
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Win32/SndDsLib.h"
#include "Engine/Sound/Win32/SndKitOut.h"

namespace ISndKitOut {

// Plays the kit's mix through a ring of equal blocks in one looping DirectSound buffer. Open
// creates the device and buffer, fills the whole ring on the calling thread, starts playback and
// then the refill thread. That thread follows the play cursor and mixes again each block the
// cursor has left. Deleting the output ends the thread before the buffer and device are released.
class CDsOutput final : public COutputThread {
public:
    CDsOutput(uint32_t blockFrames, int32_t blocks, SndKitSystem * system)
        : m_system(system), m_blockBytes(blockFrames * FRAME_BYTES), m_blocks(uint32_t(blocks)) {}

    ~CDsOutput() override {
        Stop();
        // Open can fail at any step, so each pointer is checked; the buffer goes before the device
        // that made it.
        if (m_buffer) {
            m_buffer->Stop();
            m_buffer->Release();
        }
        if (m_sound)
            m_sound->Release();
    }

    bool Open() {
        HWND window = reinterpret_cast<HWND>(SndGetWindow());
        if (FAILED(SndDsLibCreate8(nullptr, &m_sound, nullptr)) ||
            FAILED(m_sound->SetCooperativeLevel(window ? window : GetDesktopWindow(), DSSCL_PRIORITY)))
            return false;
        WAVEFORMATEX format;
        KitFormat(&format);
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        // Global focus keeps the buffer audible when another program's window is in front.
        desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
        desc.dwBufferBytes = m_blockBytes * m_blocks;
        desc.lpwfxFormat = &format;
        if (FAILED(m_sound->CreateSoundBuffer(&desc, &m_buffer, nullptr)))
            return false;
        for (uint32_t i = 0; i < m_blocks; ++i)
            if (!Fill(i))
                return false;
        if (FAILED(m_buffer->Play(0, 0, DSBPLAY_LOOPING)))
            return false;
        Start();
        return true;
    }

private:
    bool Fill(uint32_t block) {
        void * ptr1 = nullptr;
        void * ptr2 = nullptr;
        DWORD bytes1 = 0, bytes2 = 0;
        // The buffer is a whole number of blocks, so a block's range does not wrap and should come
        // back as one piece. A lost buffer is restored and locked once more.
        HRESULT result = m_buffer->Lock(block * m_blockBytes, m_blockBytes, &ptr1, &bytes1, &ptr2, &bytes2, 0);
        if (result == DSERR_BUFFERLOST && SUCCEEDED(m_buffer->Restore()))
            result = m_buffer->Lock(block * m_blockBytes, m_blockBytes, &ptr1, &bytes1, &ptr2, &bytes2, 0);
        if (FAILED(result))
            return false;
        if (bytes1 == m_blockBytes)
            Mix(m_system, ptr1, m_blockBytes / FRAME_BYTES);
        m_buffer->Unlock(ptr1, bytes1, ptr2, bytes2);
        return true;
    }

    // Every block the play cursor has left is mixed again.
    void Loop() override {
        // Half a block's playing time, but at least 1 ms: 1024 frames at 44100 Hz last 23 ms, so
        // the wait is 11 ms.
        const DWORD waitMs = std::max<DWORD>(1, m_blockBytes / FRAME_BYTES * 1000 / SND_KIT_RATE / 2);
        uint32_t next = 0;
        while (!m_stop) {
            DWORD play = 0, write = 0;
            if (SUCCEEDED(m_buffer->GetCurrentPosition(&play, &write))) {
                // With 4096-byte blocks, a cursor at 9000 is in block 2, so blocks 0 and 1 are
                // refilled if next is 0. The block being played is left alone.
                const uint32_t playing = play / m_blockBytes % m_blocks;
                while (next != playing && !m_stop) {
                    Fill(next);
                    next = (next + 1) % m_blocks;
                }
            }
            Sleep(waitMs);
        }
    }

    SndKitSystem *       m_system;
    uint32_t             m_blockBytes;
    uint32_t             m_blocks;
    IDirectSound8 *      m_sound = nullptr;
    IDirectSoundBuffer * m_buffer = nullptr;
};

CSndKitOutput * OpenDsOutput(uint32_t blockFrames, int32_t blocks, SndKitSystem * system) {
    return OpenOutputOf<CDsOutput>(blockFrames, blocks, system);
}

} // namespace ISndKitOut
