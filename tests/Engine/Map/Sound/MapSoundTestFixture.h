// The sound engine on the recording device with a test clock and a decode thread the test runs
// itself, the program's event context, and "Sound" section bodies put together by hand.
#pragma once
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Engine/Sound/Support/SndTestEntry.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class MapSoundFixture : public GrTextureFixture {
protected:
    MapSoundFixture() {
        EvtTestSetManualScheduling(true);
        EvtTestResetQuit();
        m_context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
        TestTick(m_context, m_context->lastTickMs + 1);
        PropSetContext(m_context->prop);
        SndDevDecodeSetManual(true);
        m_sound.playMs = 600000;  // the voices play through the test
        SndDevSetKindDevice(SND_DEVICE_AUDIO_KIT, &m_sound);
        SndSetDeviceKind(SND_DEVICE_AUDIO_KIT);
        SndResetOptions();
        SndSetMasterVolume(1.0f);
        SndLoadCategories(L"");
        SndInitialize(1);
    }
    ~MapSoundFixture() override {
        m_entries.clear();
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndResetOptions();
        SndDevSetKindDevice(SND_DEVICE_AUDIO_KIT, nullptr);
        SndDevDecodeSetManual(false);
        EvtEndCurrentContext();
        PropSetContext(nullptr);
        TestTick(m_context, m_context->lastTickMs + 1);
        EvtTestResetQuit();
    }

    // Sounds by these names start at once and play for a minute.
    void Sounds(const std::vector<std::wstring> & names) {
        for (const std::wstring & name : names)
            m_entries.push_back(std::make_unique<CSndTestEntry>(name.c_str(), 60000));
    }

    EvtContext *                                m_context = nullptr;
    CSndTestClock                               m_clock;
    CSndRecDevice                               m_sound;
    std::vector<std::unique_ptr<CSndTestEntry>> m_entries;
};

namespace MapSoundTest {

struct Source {
    uint16_t ambient, background;
    int32_t  x, y;
    uint32_t inner, outer, back;
};

template <typename T> void Put(std::vector<uint8_t> * out, T value) {
    const auto * bytes = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), bytes, bytes + sizeof value);
}

// Signature, version 2, tag 0 with the defaults, tag 1 with the sources.
inline std::vector<uint8_t> Body(uint16_t ambient, uint16_t background, const std::vector<Source> & sources) {
    std::vector<uint8_t> body;
    Put(&body, uint32_t(0x6D736E64));
    Put(&body, uint32_t(2));
    body.push_back(0);
    Put(&body, ambient);
    Put(&body, background);
    body.push_back(1);
    Put(&body, uint16_t(sources.size()));
    for (const Source & s : sources) {
        Put(&body, s.ambient), Put(&body, s.background), Put(&body, s.x), Put(&body, s.y);
        Put(&body, s.inner), Put(&body, s.outer), Put(&body, s.back);
    }
    return body;
}

// A dependency list: the names, each ended by a zero, then one more zero.
inline std::wstring Names(const std::vector<std::wstring> & names) {
    std::wstring list;
    for (const std::wstring & name : names)
        list += name + L'\0';
    return list + L'\0';
}

} // namespace MapSoundTest
