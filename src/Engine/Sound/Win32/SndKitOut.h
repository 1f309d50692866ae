// The kit's platform on Windows: DirectSound's output devices as its drivers, and its outputs.
#pragma once
#include "Engine/Sound/Kit/SndKit.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

struct tWAVEFORMATEX;

namespace ISndKitOut {

constexpr uint32_t FRAME_BYTES = 4;  // 16-bit stereo

CSndKitPlatform * Platform();

// An output whose thread runs Loop until the output is deleted.
class COutputThread : public CSndKitOutput {
public:
    ~COutputThread() override;

protected:
    void Start();
    // Ends the thread; each output calls it first thing in its destructor, before its own parts go.
    void Stop();
    virtual void Loop() = 0;
    // Mixes one block and counts it.
    void Mix(SndKitSystem * system, void * out, uint32_t frames);
    std::atomic<bool> m_stop{false};

private:
    std::thread m_thread;
};

// The kit's output format: 44.1 kHz 16-bit stereo PCM.
void KitFormat(tWAVEFORMATEX * format);

// An output that opened, or null.
template <typename T, typename... A>
CSndKitOutput * OpenOutputOf(A... arguments) {
    auto output = std::make_unique<T>(arguments...);
    return output->Open() ? output.release() : nullptr;
}

CSndKitOutput * OpenDsOutput(uint32_t blockFrames, int32_t blocks, SndKitSystem * system);
CSndKitOutput * OpenWaveOutOutput(uint32_t blockFrames, int32_t blocks, SndKitSystem * system);
CSndKitOutput * OpenWavOutput(const wchar_t path[], uint32_t blockFrames, SndKitSystem * system);

extern std::atomic<uint32_t> s_blocks;

#ifdef OV_DEV
// The development setting's WAV file (empty: none).
const wchar_t * WavPath();
#endif

} // namespace ISndKitOut
