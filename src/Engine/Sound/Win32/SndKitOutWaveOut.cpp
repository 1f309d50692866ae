// The kit's wave-out output: its blocks queued on the wave mapper and refilled as each is done.
#include "Engine/Sound/Win32/SndKitOut.h"

#include <windows.h>
#include <mmsystem.h>
#include <vector>

namespace ISndKitOut {

// Plays the kit's mix through a ring of sample blocks on the Windows wave mapper. Open mixes and
// queues each block before it starts the thread, so Loop begins with a full queue and then refills
// the blocks in the order they were queued. The device signals m_event, and WHDR_DONE in a header
// tells that its block may be written again. The destructor stops the thread and resets the device
// before the headers and samples go, since both use that memory.
class CWaveOutOutput final : public COutputThread {
public:
    CWaveOutOutput(uint32_t blockFrames, int32_t blocks, SndKitSystem * system)
        : m_system(system), m_blockFrames(blockFrames), m_headers(size_t(blocks)),
          m_data(size_t(blocks) * blockFrames * 2) {}

    ~CWaveOutOutput() override {
        // The thread must end here, not in the base destructor: by then the headers and samples
        // that Loop uses would be gone.
        Stop();
        if (m_wave) {
            // The reset hands back the blocks still queued; a header cannot be unprepared while
            // the device holds it. After an Open that failed part way, the flag picks out the
            // headers that were prepared.
            waveOutReset(m_wave);
            for (WAVEHDR & header : m_headers)
                if (header.dwFlags & WHDR_PREPARED)
                    waveOutUnprepareHeader(m_wave, &header, sizeof(header));
            waveOutClose(m_wave);
        }
        if (m_event)
            CloseHandle(m_event);
    }

    bool Open() {
        m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        WAVEFORMATEX format;
        KitFormat(&format);
        if (!m_event || waveOutOpen(&m_wave, WAVE_MAPPER, &format, DWORD_PTR(m_event), 0, CALLBACK_EVENT) !=
                            MMSYSERR_NOERROR) {
            m_wave = nullptr;
            return false;
        }
        for (size_t i = 0; i < m_headers.size(); ++i) {
            WAVEHDR & header = m_headers[i];
            // Two samples a frame: with blocks of 512 frames, block 1 starts at sample 1024.
            header.lpData = reinterpret_cast<char *>(m_data.data() + i * m_blockFrames * 2);
            header.dwBufferLength = m_blockFrames * FRAME_BYTES;
            if (waveOutPrepareHeader(m_wave, &header, sizeof(header)) != MMSYSERR_NOERROR)
                return false;
            Mix(m_system, header.lpData, m_blockFrames);
            if (waveOutWrite(m_wave, &header, sizeof(header)) != MMSYSERR_NOERROR)
                return false;
        }
        Start();
        return true;
    }

private:
    // The blocks complete in order: each done one is mixed again and queued.
    void Loop() override {
        size_t next = 0;
        while (!m_stop) {
            // The event resets itself and may stand for several finished blocks, hence the inner
            // loop. The 50 ms limit lets a stop be noticed without a signal.
            WaitForSingleObject(m_event, 50);
            while (!m_stop && m_headers[next].dwFlags & WHDR_DONE) {
                WAVEHDR & header = m_headers[next];
                header.dwFlags &= ~DWORD(WHDR_DONE);
                Mix(m_system, header.lpData, m_blockFrames);
                waveOutWrite(m_wave, &header, sizeof(header));
                next = (next + 1) % m_headers.size();
            }
        }
    }

    SndKitSystem *       m_system;
    uint32_t             m_blockFrames;
    std::vector<WAVEHDR> m_headers;
    std::vector<int16_t> m_data;
    HWAVEOUT             m_wave = nullptr;
    HANDLE               m_event = nullptr;
};

CSndKitOutput * OpenWaveOutOutput(uint32_t blockFrames, int32_t blocks, SndKitSystem * system) {
    return OpenOutputOf<CWaveOutOutput>(blockFrames, blocks, system);
}

} // namespace ISndKitOut
