// The engine on the DirectSound device over the scripted DirectSound, with the log lines it writes.
#pragma once
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/FakeDSound.h"
#include "Engine/Sound/Win32/DsDev.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DsDevTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // SndInitialize with device kind 2 and the hardware option; true when the device opened.
    bool Start(bool hardware = false);
    CSndDevice * Device() { return SndGetDevice(); }
    bool Logged(const std::string & line) const;
    // A sound of 100 bytes of a counting pattern, 16-bit mono 22,050 Hz.
    SndSound * MakeSound(uint32_t flags, bool withData = true, uint16_t channels = 1);

    CTestLogLines m_log{true};
    CFakeDSound m_fake;
    CFakeDsInstall m_install{&m_fake};
};

SndWaveFormat TestFormat();
