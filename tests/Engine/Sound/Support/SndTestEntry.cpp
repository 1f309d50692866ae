/*
 * Creates PCM silence on the current device and registers itself under its name, so that voices
 * for the name come straight from that sound. The device must exist before the entry is
 * constructed and must outlive it, because the destructor releases the sound through the stored
 * pointer.
 */
#include "Engine/Sound/Support/SndTestEntry.h"
#include "Engine/Sound/Snd.h"

#include <gtest/gtest.h>

#include <algorithm>

SndWaveFormat SndTestPcmFormat(uint32_t rate, uint16_t channels) {
    SndWaveFormat format{};
    format.formatTag = 1;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.blockAlign = uint16_t(channels * 2);
    format.avgBytesPerSec = rate * format.blockAlign;
    format.bitsPerSample = 16;
    return format;
}

CSndTestEntry::CSndTestEntry(const wchar_t name[], uint32_t ms, uint16_t channels, uint32_t rate)
    : m_name(name), m_ms(ms), m_format(SndTestPcmFormat(rate, channels)), m_device(SndGetDevice()) {
    // The 64-bit product keeps long durations from wrapping: 1000 ms at 22050 Hz mono gives 44100
    // bytes.
    const std::vector<char> pcm(size_t(uint64_t(m_format.avgBytesPerSec) * ms / 1000), 0);
    m_bytes = uint32_t(pcm.size());
    m_sound = m_device->CreateSound(0, &m_format, m_bytes, pcm.data());
    SndDevSetTestEntry(name, this);
}

CSndTestEntry::~CSndTestEntry() {
    // The loop below ends only if deleting a sound brings it to DetachSound.
    SndDevSetTestEntry(m_name.c_str(), nullptr);
    // The cache keeps entries until their sounds are gone; a test may end before.
    while (!m_sounds.empty())
        SndSoundDelete(m_sounds.back());
    if (m_sound)
        m_device->Release(m_sound);
}

void CSndTestEntry::AttachSound(CSoundImp * sound) {
    m_sounds.push_back(sound);
}

void CSndTestEntry::DetachSound(CSoundImp * sound) {
    const auto found = std::find(m_sounds.begin(), m_sounds.end(), sound);
    ASSERT_NE(found, m_sounds.end());
    m_sounds.erase(found);
}

SndVoice * CSndTestEntry::CreateVoice() {
    if (soundPerVoice)
        return reinterpret_cast<SndVoice *>(SndGetDevice()->CreateSound(0, &m_format, m_bytes, nullptr));
    return m_sound ? SndGetDevice()->CreateVoice(m_sound) : nullptr;
}
