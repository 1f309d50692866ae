// The wait before a new sound is heard: milliseconds from SndPlay of a 256 KiB MP3 file, at sound
// quality 2, to the device's PlaySound, on the mute device with the real file layer and decode
// thread. SndUpdate runs every millisecond, so the figure is the cache's and the decoder's time
// rather than a frame's. Each repeat plays a copy under another name, so every play starts from
// an empty cache entry (bench/run writes the copies; the file system may still hold them).
#include "BenchUtil.h"
#include "Base/rtl/Handle.h"
#include "Engine/Sound/Snd.h"
#include "Os/OsThread.h"

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int    COPIES     = 17;    // the first is a warm-up: it also opens the file layer and decoder
constexpr double TIME_LIMIT = 10.0;  // seconds a play may take before the run counts as failed

// Sounds holding a voice: the device has been asked to play them.
uint32_t Voiced() {
    return SndGetStatistic(0) + SndGetStatistic(1);
}

// Seconds from the play to the sound's voice, or a negative value when it never came.
double FirstSound(const std::wstring & path) {
    const auto start = std::chrono::steady_clock::now();
    HSound sound = SndPlay(path.c_str(), 0);
    double seconds = -1;
    for (;;) {
        SndUpdate();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (Voiced()) {
            seconds = elapsed;
            break;
        }
        if (elapsed > TIME_LIMIT)
            break;
        OsSleep(1);
    }
    if (sound) {
        SndStop(sound, 0);
        HandleClose(sound);
    }
    SndUpdate();
    return seconds;
}

} // namespace

int main() {
    const char * folder = std::getenv("OV_BENCH_SOUNDS");
    if (!folder) {
        std::printf("# SndFirstSound: OV_BENCH_SOUNDS is not set (bench/run sets it)\n");
        return 0;
    }
    SndSetDeviceKind(SND_DEVICE_MUTE);
    SndLoadCategories(L"");
    SndSetQuality(2);
    SndInitialize(1);
    std::vector<double> times;
    for (int i = 0; i < COPIES; ++i) {
        const std::string name = std::string(folder) + "\\first" + std::to_string(i) + ".mp3";
        const double seconds = FirstSound(std::wstring(name.begin(), name.end()));
        if (seconds < 0) {
            std::printf("# SndFirstSound: %s never reached the device\n", name.c_str());
            SndShutdown();
            return 1;
        }
        if (i > 0)
            times.push_back(seconds);
    }
    SndShutdown();
    const double best = *std::min_element(times.begin(), times.end());
    const double worst = *std::max_element(times.begin(), times.end());
    std::printf("BENCH snd_first_sound ours=%.4g ref=- unit=ms ratio=- spread=%.2f/-\n", BenchMedian(times) * 1e3,
                worst / best);
    std::fflush(stdout);
    return 0;
}
