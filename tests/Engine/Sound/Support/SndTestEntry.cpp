#include "Engine/Sound/Support/SndTestEntry.h"
#include "Engine/Sound/Snd.h"

#include <gtest/gtest.h>

#include <algorithm>

CSndTestEntry::CSndTestEntry(const wchar_t name[], uint32_t ms, uint16_t channels, uint32_t rate)
    : m_name(name), m_ms(ms), m_device(SndGetDevice()) {
    m_format.formatTag = 1;
    m_format.channels = channels;
    m_format.samplesPerSec = rate;
    m_format.blockAlign = uint16_t(channels * 2);
    m_format.avgBytesPerSec = rate * m_format.blockAlign;
    m_format.bitsPerSample = 16;
    const std::vector<char> pcm(size_t(uint64_t(m_format.avgBytesPerSec) * ms / 1000), 0);
    m_bytes = uint32_t(pcm.size());
    m_sound = m_device->CreateSound(0, &m_format, m_bytes, pcm.data());
    SndDevSetTestEntry(name, this);
}

CSndTestEntry::~CSndTestEntry() {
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
