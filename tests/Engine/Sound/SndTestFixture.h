// An engine started afresh for each test, with recording devices in the audio kit and
// DirectSound slots, a driven clock and the log lines it writes.
#pragma once
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SndTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // SndInitialize for a device kind.
    void Start(uint32_t kind);
    std::vector<std::string> LogLines() const;
    // Loads a categories file made of `text` (profile lines).
    void LoadCategories(const std::string & text);

    CSndTestClock m_clock;
    CSndRecDevice m_kit;
    CSndRecDevice m_dsound;
    CTestFolder   m_folder{"snd"};
};
