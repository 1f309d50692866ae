/*
 * Runs the sound engine on the DirectSound device for a test and then puts its shared settings
 * back, since they outlive the fixture object. Start selects the device kind and opens it, and
 * MakeSound then creates sounds on whichever device is current. Call Start before MakeSound.
 */
#include "DsDevFixture.h"

#include <algorithm>

SndWaveFormat TestFormat() {
    return {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
}

void DsDevTest::SetUp() {
    DsDevResetInfo();
    // The fake never looks at the window; the device only needs one to have been given.
    SndSetWindow(reinterpret_cast<HWND__ *>(GetDesktopWindow()));
}

void DsDevTest::TearDown() {
    SndShutdown();
    SndSetDeviceKind(SND_DEVICE_DEFAULT);
    SndResetOptions();
    SndSetWindow(nullptr);
    SndDsDevice()->SetMaxHardwareVoices(256);
    SndDsDevice()->SetMaxEaxLevel(5);
}

bool DsDevTest::Start(bool hardware) {
    SndSetHardwareSound(hardware);
    SndSetDeviceKind(SND_DEVICE_DSOUND);
    SndInitialize(1);
    // Success is judged by which device ended up current, so falling back to the null device
    // counts as a failure.
    return !SndIsNullDevice();
}

bool DsDevTest::Logged(const std::string & line) const {
    const std::vector<std::string> & lines = m_log.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

SndSound * DsDevTest::MakeSound(uint32_t flags, bool withData, uint16_t channels) {
    uint8_t data[100];
    for (int i = 0; i < 100; ++i)
        data[i] = uint8_t(i * 7 + 1);
    SndWaveFormat format = TestFormat();
    format.channels = channels;
    // With 2 channels a frame is 2 * 16 / 8 = 4 bytes and a second 22050 * 4 = 88200 bytes.
    format.blockAlign = uint16_t(channels * format.bitsPerSample / 8);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    return Device()->CreateSound(flags, &format, sizeof data, withData ? data : nullptr);
}
