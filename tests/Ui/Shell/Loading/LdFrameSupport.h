// The loading screen's tests: the screen on the recording device under a host frame, on a
// downloader archive of the test's own; the downloader's progress scripted, or real against a
// file server when a port is given.
#pragma once
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "Net/Game/Download/Dn.h"
#include "Support/TestFolder.h"
#include "Ui/Shell/Loading/LdFrame.h"

#include <initializer_list>
#include <string>

class CLdFrameTest : public CUiErrorTest {
protected:
    static constexpr uint32_t MAP = 3;
    static constexpr uint32_t FULL_SCREEN_RATE = 120, WINDOWED_RATE = 45;

    // With a port, the file cache fetches from the file server there and nothing is scripted.
    explicit CLdFrameTest(uint32_t serverPort = 0) : m_port(serverPort) {}
    void SetUp() override;
    void TearDown() override;

    FrameId Open(const LdFrameParam & param = {MAP, 0, 0}, Vec2 size = {1024, 768});
    // One tick of the context with its clock moved on by `ms`: a UI frame of that length.
    void Step(uint32_t ms);
    // The downloader reports this from now on.
    static void Report(uint32_t key, uint32_t phase, uint32_t bytes, uint32_t rate, uint32_t remaining,
                       uint32_t percent = 40);
    // The encoded text a child was last given.
    std::wstring TextOf(uint32_t child);
    // Text `id` with up to three numbers, encoded as the program does.
    static std::wstring Encoded(uint32_t id, std::initializer_list<uint32_t> numbers = {});
    bool     Shown(uint32_t child);
    uint32_t BarValue();
    static uint32_t Rate(uint32_t mode);

    CTestFolder    m_folder{"Loading"};
    FrameId        m_screen = 0;
    const uint32_t m_port;
};
