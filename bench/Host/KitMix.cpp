// The audio kit's mixer, host-native: 32 voices (mono and stereo, 22.05 and 44.1 kHz, panned,
// pitched) mixed into 10 s of 44.1 kHz stereo, against `sox -m` of the same sounds written as
// 44.1 kHz stereo WAV files with per-file gains. sox mixes only equal rates, so it skips the
// resampling and panning the kit does. Median of 5 each, in the same run.
#include "../BenchUtil.h"
#include "Engine/Sound/Kit/SndKit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int      VOICES = 32;
constexpr uint32_t SECONDS = 10;
constexpr uint32_t OUT_FRAMES = SND_KIT_RATE * SECONDS;

struct Voice {
    int32_t              channels;
    int32_t              rate;
    float                pan, pitch, volume;
    std::vector<int16_t> data;  // SECONDS of it at rate * pitch
};

std::vector<Voice> MakeVoices() {
    std::vector<Voice> voices;
    for (int i = 0; i < VOICES; ++i) {
        Voice v{1 + i % 2, i % 4 < 2 ? 22050 : 44100, float(i % 9 - 4) / 4.0f, 1.0f + float(i % 5) * 0.1f,
                0.5f + float(i % 3) * 0.2f, {}};
        const auto frames = size_t(double(v.rate) * v.pitch * SECONDS);
        v.data.resize(frames * size_t(v.channels));
        for (size_t f = 0; f < frames; ++f)
            for (int c = 0; c < v.channels; ++c)
                v.data[f * size_t(v.channels) + size_t(c)] =
                    int16_t(2000.0 * std::sin(double(f) * (0.01 + 0.003 * i + 0.001 * c)));
        voices.push_back(std::move(v));
    }
    return voices;
}

void WriteWav(const std::string & path, const std::vector<int16_t> & stereo) {
    FILE * file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::exit(2);
    const auto bytes = uint32_t(stereo.size() * 2);
    const uint32_t header[] = {0x46464952, 36 + bytes, 0x45564157, 0x20746D66, 16, 0x00020001, SND_KIT_RATE,
                               SND_KIT_RATE * 4, 0x00100004, 0x61746164, bytes};
    std::fwrite(header, sizeof(header), 1, file);
    std::fwrite(stereo.data(), 2, stereo.size(), file);
    std::fclose(file);
}

// Each voice as sox will read it: its 10 s at 44.1 kHz stereo (the nearest sample, as a file
// made for sox would be resampled beforehand).
std::vector<int16_t> AsStereo(const Voice & v) {
    std::vector<int16_t> out(size_t(OUT_FRAMES) * 2);
    const double step = double(v.rate) * v.pitch / SND_KIT_RATE;
    for (uint32_t f = 0; f < OUT_FRAMES; ++f) {
        const size_t at = std::min(size_t(double(f) * step), v.data.size() / size_t(v.channels) - 1);
        out[2 * f] = v.data[at * size_t(v.channels)];
        out[2 * f + 1] = v.data[at * size_t(v.channels) + size_t(v.channels - 1)];
    }
    return out;
}

void MixOurs(const std::vector<Voice> & voices, std::vector<int16_t> & out) {
    SndKitSystem * system = nullptr;
    SndKitSystemCreate(&system);
    SndKitSetOutput(system, SND_KIT_OUTPUT_NONE);
    SndKitInit(system, SND_KIT_MAX_CHANNELS, 0);
    for (const Voice & v : voices) {
        const SndKitSoundInfo info{uint32_t(v.data.size() * 2), v.channels, v.rate};
        SndKitSound * sound = nullptr;
        SndKitChannel channel = 0;
        SndKitCreateSound(system, v.data.data(),
                          SND_KIT_MODE_SOFTWARE | SND_KIT_MODE_MEMORY | SND_KIT_MODE_RAW | SND_KIT_MODE_2D |
                              SND_KIT_MODE_NO_LOOP,
                          &info, &sound);
        SndKitPlaySound(system, sound, true, &channel);
        SndKitChannelSetVolume(system, channel, v.volume);
        SndKitChannelSetPan(system, channel, v.pan);
        SndKitChannelSetFrequency(system, channel, float(v.rate) * v.pitch);
        SndKitChannelSetPaused(system, channel, false);
    }
    SndKitMix(system, out.data(), OUT_FRAMES);
    SndKitSystemRelease(system);
}

} // namespace

int main() {
    const std::vector<Voice> voices = MakeVoices();
    char folder[] = "/tmp/kitmixXXXXXX";
    if (!mkdtemp(folder))
        return 2;
    std::string command = "sox -m";
    for (int i = 0; i < VOICES; ++i) {
        const std::string path = std::string(folder) + "/v" + std::to_string(i) + ".wav";
        WriteWav(path, AsStereo(voices[size_t(i)]));
        command += " -v " + std::to_string(voices[size_t(i)].volume) + " " + path;
    }
    command += " " + std::string(folder) + "/out.wav";
    std::vector<int16_t> out(size_t(OUT_FRAMES) * 2);
    MixOurs(voices, out);
    if (std::system(command.c_str()) != 0)
        return 2;
    const double ours = BenchMedianSeconds(5, [&] { MixOurs(voices, out); });
    const double ref = BenchMedianSeconds(5, [&] { std::system(command.c_str()); });
    BenchPrintTimes("kit_mix", ours, ref);
    std::system(("rm -rf " + std::string(folder)).c_str());
    return 0;
}
