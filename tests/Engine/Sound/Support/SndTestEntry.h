// A cache entry that a test registers for a name: its PCM data goes to the current device at
// once, so a sound played by that name starts without the cache.
#pragma once
#include "Engine/Sound/SndSound.h"

#include <string>
#include <vector>

// 16-bit PCM at `rate` Hz with `channels` channels.
SndWaveFormat SndTestPcmFormat(uint32_t rate, uint16_t channels);

class CSndTestEntry final : public CSndCache {
public:
    // Silence of `ms` milliseconds, 16-bit PCM at `rate` Hz with `channels` channels.
    CSndTestEntry(const wchar_t name[], uint32_t ms, uint16_t channels = 1, uint32_t rate = 22050);
    ~CSndTestEntry() override;
    CSndTestEntry(const CSndTestEntry &) = delete;
    CSndTestEntry & operator=(const CSndTestEntry &) = delete;

    const std::vector<CSoundImp *> & Sounds() const { return m_sounds; }
    uint32_t                         Ms() const { return m_ms; }
    float level = 0;
    // The mute device plays every voice of a sound as that one sound, so a new start would
    // restart the others: with this set each voice is a sound of its own.
    bool soundPerVoice = false;

    void                  AttachSound(CSoundImp * sound) override;
    void                  DetachSound(CSoundImp * sound) override;
    void                  ReleaseStreamBytes() override {}
    const SndWaveFormat & GetFormat() const override { return m_format; }
    const wchar_t *       GetName() const override { return m_name.c_str(); }
    uint32_t              GetFlags() const override { return 0; }
    SndVoice *            CreateVoice() override;
    HDecodeTask           StartStreamTask() override { return nullptr; }
    bool                  PollStreamTask(HDecodeTask, SndSound **, uint32_t *, SndWaveFormat *) override { return false; }
    void                  ClearPending() override {}
    void                  AddStreamBytes() override {}
    void                  UpdateFilter(uint32_t) override {}
    float                 GetLevel() const override { return level; }
    HandleRec *           GetScriptCode() const override { return nullptr; }

private:
    std::wstring             m_name;
    uint32_t                 m_ms;
    uint32_t                 m_bytes = 0;
    SndWaveFormat            m_format{};
    CSndDevice *             m_device;
    SndSound *               m_sound = nullptr;
    std::vector<CSoundImp *> m_sounds;
};
