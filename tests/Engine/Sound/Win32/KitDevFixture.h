// The engine on the audio kit device: a scripted driver list, the kit's call trace and the log.
#pragma once
#include "Engine/Sound/Kit/SndKit.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Win32/SndKitDev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct KitScriptedDriver {
    std::string      name;
    SndKitDriverCaps caps;
};

class CKitScriptedPlatform final : public CSndKitPlatform {
public:
    int32_t DriverCount() override { return int32_t(drivers.size()); }
    void    DriverInfo(int32_t driver, char name[], size_t size, SndKitDriverCaps * caps) override;
    CSndKitOutput * OpenOutput(int32_t, int32_t, uint32_t, int32_t, SndKitSystem *) override { return nullptr; }

    std::vector<KitScriptedDriver> drivers;
};

class KitDevTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the engine on the kit (kind 1, or the kind given); true when the kit device is current.
    bool Start(uint32_t kind = SND_DEVICE_AUDIO_KIT);
    // Trace lines that start with the text, cleared by ClearTrace.
    std::vector<std::string> Trace(const std::string & start) const;
    void ClearTrace();
    std::vector<std::string> LogLines() const;
    // A sound of 16-bit PCM with its voice; the sound's reference is released at once.
    SndVoice * MakeVoice(uint32_t flags, const SndWaveFormat & format, const std::vector<int16_t> & data);

    CKitScriptedPlatform m_platform;
};

SndWaveFormat KitFormat(uint16_t channels, uint32_t rate);
