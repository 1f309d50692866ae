// The kit's WAV file output (a development setting): blocks written at the pace they would play.
#include "Engine/Sound/Win32/SndKitOut.h"
#include "Engine/Sound/Snd.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace ISndKitOut {

#pragma pack(push, 1)
// Writes the kit's mix to a 16-bit stereo WAV file in real time. The constructor writes a header
// with a zero data size and starts the thread, which mixes a block, writes it and sleeps until
// that block would have finished playing. The destructor ends the thread, then writes the header
// again with the final sizes. Packing keeps the header at the 44 bytes the file needs.
struct WavHeader {
    char     riff[4] = {'R', 'I', 'F', 'F'};
    uint32_t riffBytes = 36;
    char     wave[4] = {'W', 'A', 'V', 'E'};
    char     fmt[4] = {'f', 'm', 't', ' '};
    uint32_t fmtBytes = 16;
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t rate = SND_KIT_RATE;
    uint32_t byteRate = SND_KIT_RATE * FRAME_BYTES;
    uint16_t blockAlign = FRAME_BYTES;
    uint16_t bits = 16;
    char     data[4] = {'d', 'a', 't', 'a'};
    uint32_t dataBytes = 0;
};
#pragma pack(pop)
static_assert(sizeof(WavHeader) == 44);

class CWavOutput final : public COutputThread {
public:
    CWavOutput(FILE * file, uint32_t blockFrames, SndKitSystem * system)
        : m_file(file), m_system(system), m_block(size_t(blockFrames) * 2) {
        std::fwrite(&m_header, sizeof(m_header), 1, m_file);
        // Started last, once the file position is past the header and all members are set.
        Start();
    }

    ~CWavOutput() override {
        Stop();
        // The 36 is the header's 44 bytes less the 8 of the RIFF tag and size. The thread has
        // ended, so the count is final.
        m_header.riffBytes = 36 + m_header.dataBytes;
        std::fseek(m_file, 0, SEEK_SET);
        std::fwrite(&m_header, sizeof(m_header), 1, m_file);
        std::fclose(m_file);
    }

private:
    void Loop() override {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
#ifdef OV_DEV
        SndDevReportStart(SND_DEV_START_OUTPUT, nullptr);
#endif
        const auto frames = uint32_t(m_block.size() / 2);
        uint64_t written = 0;
        while (!m_stop) {
            Mix(m_system, m_block.data(), frames);
            const size_t bytes = m_block.size() * sizeof(int16_t);
            // Stops on a short write or near the 32-bit size limit; the block that ends the loop
            // is not counted in the header.
            if (std::fwrite(m_block.data(), 1, bytes, m_file) != bytes || m_header.dataBytes > 0x7FF00000u - bytes)
                break;
            m_header.dataBytes += uint32_t(bytes);
            written += frames;
            // Each deadline is computed from the start, so rounding and late wakes do not add up:
            // 1024 frames end at 23219 microseconds and 2048 at 46439.
            std::this_thread::sleep_until(start + std::chrono::microseconds(written * 1000000 / SND_KIT_RATE));
        }
    }

    FILE *               m_file;
    SndKitSystem *       m_system;
    std::vector<int16_t> m_block;
    WavHeader            m_header;
};

CSndKitOutput * OpenWavOutput(const wchar_t path[], uint32_t blockFrames, SndKitSystem * system) {
    FILE * file = _wfopen(path, L"wb");
    return file ? new CWavOutput(file, blockFrames, system) : nullptr;
}

} // namespace ISndKitOut
