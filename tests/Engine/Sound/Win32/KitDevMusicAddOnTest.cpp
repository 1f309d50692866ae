// The music add-on heard through the kit device's WAV output, written for tools/sound_check.py
// --addon: the add-on (in the folder OV_MUSIC_ADDON names) is found through the machine's
// registry value, which the test sets and removes; a music without the file flag plays its stream.
#include "KitDevFixture.h"
#include "Base/rtl/Handle.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndMusicAddOn.h"
#include "Os/OsReg.h"
#include "Support/TestCaseFile.h"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr wchar_t PRODUCT_KEY[] = L"Software\\Tallomer\\Orvalis";
constexpr wchar_t ADD_ON_KEY[] = L"Software\\Tallomer\\Orvalis\\MusicAddOn";

std::wstring Wide(const std::string & text) {
    return std::wstring(text.begin(), text.end());
}

class KitMusicAddOnForCheck : public KitDevTest {
protected:
    void SetUp() override {
        KitDevTest::SetUp();
        SndKitDevSetPlatform(nullptr);
        SndKitDevSetNoOutput(false);
        m_window = CreateWindowW(L"STATIC", L"music add-on test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        SndSetWindow(reinterpret_cast<HWND__ *>(m_window));
    }

    void TearDown() override {
        KitDevTest::TearDown();
        DestroyWindow(m_window);
        // A sub-key left under the product's key would keep the installation tests from removing it.
        if (OsRegKey product = OsRegOpenKey(OsRegLocalMachine(), PRODUCT_KEY, OS_REG_ALL)) {
            OsRegDeleteKey(product, L"MusicAddOn");
            OsRegCloseKey(product);
        }
    }

    HWND m_window = nullptr;
};

TEST_F(KitMusicAddOnForCheck, DISABLED_WritesTheAddOnsMusic) {
    const char * addOn = TestCaseFilePath("OV_MUSIC_ADDON");
    const char * out = TestCaseFilePath("OV_SND_ADDON_DIR");
    ASSERT_TRUE(addOn && out) << "run by tools/sound_check.py --addon";
    OsRegKey key = OsRegCreateKey(OsRegLocalMachine(), ADD_ON_KEY, OS_REG_ALL);
    ASSERT_NE(key, nullptr);
    OsRegSetString(key, L"MusicPath", Wide(addOn).c_str());
    OsRegCloseKey(key);
    const std::wstring wav = Wide(std::string(out) + "\\addon.wav");
    SndKitDevSetWavPath(wav.c_str());
    ASSERT_TRUE(Start());
    ASSERT_EQ(SndGetMusicAddOnStatus(), SND_MUSIC_ADDON_READY);
    SndSetMasterVolume(1);
    SndSetCategoryVolume(SND_CATEGORY_MUSIC, 1);
    SndPlayParams params;
    params.flags = SND_CATEGORY_MUSIC;
    // The add-on plays in place of the file, which need not exist.
    HMusic music = SndMusicOpen(L"absent.mp3", params);
    ASSERT_NE(music, nullptr);
    for (int i = 0; i < 150; ++i) {
        SndUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(SndGetMusicAddOnStatus(), SND_MUSIC_ADDON_STREAMING);
    EXPECT_TRUE(SndMusicIsPlaying(music));
    HandleClose(music);
    SndShutdown();
}

} // namespace
