// Tests of the Sound folder: the agent views' sounds and the combat music.
// The agent view started as the program starts it, in an explorable instance, over a sound engine
// with the recording device and the driven clock; fighters are character views of an allegiance
// class that answer the selection masks by their class, as the character filter does.
#pragma once
#include "AgentView/Av.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/Sound/AvMusic.h"
#include "AgentView/Sound/AvSound.h"
#include "AgentView/AvUtil.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"

#include "AgentView/AvTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A character of allegiance class 1-6 (1 the player's side, 3 an enemy).
class CAvFighter final : public CCharView {
public:
    CAvFighter(AgentId agent, uint32_t allegianceClass) : CCharView(agent, 0, allegianceClass, 0) {}
    bool CanSelect(uint32_t mask, float * priority) override {
        if (priority)
            *priority = 0.0f;
        static constexpr uint32_t CLASS_BITS[7] = {0, 0x1, 0x2, 0x8, 0x10, 0x40, 0x80};
        return allegiance < 7 && (mask & CLASS_BITS[allegiance]) != 0;
    }
};

class CAvSoundFixture : public ::testing::Test {
protected:
    static constexpr float MAP_SIZE = 16384.0f;
    static constexpr Vec3  EYE = {4000.0f, 4000.0f, 0.0f};

    // The camera the game screen gives each frame; a start of the agent view has none before it.
    static void LookFromEye() { AvSetCamera(EYE, {EYE.x + 1.0f, EYE.y, EYE.z + 1.0f}); }

    CAvSoundFixture() {
        MapDevSetRect(0.0f, 0.0f, MAP_SIZE, MAP_SIZE);
        LookFromEye();
        SndDevSetKindDevice(SND_DEVICE_DSOUND, &m_device);
        SndSetDeviceKind(SND_DEVICE_DSOUND);
        SndResetOptions();
        SndLoadCategories(L"");
        SndInitialize(1);
        SndSetListener(EYE, {0.0f, 1.0f, 0.0f});
        SndDevSetStartHook(HearRequest);
        s_requests.clear();
        Explorable(true);
        AvInitialize();
    }
    ~CAvSoundFixture() override {
        AvShutdown();
        SndDevSetStartHook(nullptr);
        SndSetMusicState(0, 0);
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndResetOptions();
        SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
        MsCliReset();
        MapDevReset();
    }

    // The instance the agent view starts in (it reads the flag at its start).
    static void Explorable(bool on) {
        const uint32_t record[7] = {414, 1, 100, 0, 0, 0, on ? 1u : 0u};
        MsCliOnInstanceInfo(record, nullptr);
    }

    // A fighter `distance` units east of the camera; its level is the character's type byte.
    CAvFighter * Fighter(AgentId agent, uint32_t allegianceClass, uint8_t level, float distance, uint32_t flags = 0) {
        auto * view = new CAvFighter(agent, allegianceClass);
        view->position = {EYE.x + distance, EYE.y, EYE.z};
        view->data.type = level;
        view->viewFlags |= flags;
        EXPECT_TRUE(AvManagerRegisterView(view));
        return view;
    }

    // Frames of `seconds` each on both clocks.
    void Frames(uint32_t count, float seconds) {
        for (uint32_t i = 0; i < count; ++i) {
            m_clock.Advance(uint32_t(seconds * 1000.0f));
            AvUpdate(seconds);
            SndUpdate();
        }
    }

    // Every sound asked for by name, in order.
    static inline std::vector<std::wstring> s_requests;
    static void HearRequest(SndDevStart what, const wchar_t name[]) {
        if (what == SND_DEV_START_REQUEST)
            s_requests.emplace_back(name);
    }
    static size_t Requests(const wchar_t name[]) {
        size_t n = 0;
        for (const std::wstring & r : s_requests)
            n += r == name;
        return n;
    }

    CAvTestContext m_context;
    CSndTestClock  m_clock;
    CSndRecDevice  m_device;
};
