// Audio kit test tool: plays WAV files through the kit's mixer and writes what it mixed.
//   KitTool render <out.wav> <frames> [--sound <in.wav> [options]]...
// Options of a sound: --volume V, --pan P (-1..1), --pitch R (times the file's rate),
// --at X,Y,Z (3-D; the listener stands at the origin facing +y, up -z), --range MIN,MAX,
// --loop N (-1 endless), --stoploop-at F (loop count 0 once F frames are mixed).
// A mono file is played positioned when --at is given, otherwise in 2-D.
#include "Engine/Sound/Kit/SndKit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The data holds the samples as raw bytes, just as the file stores them and as SndKitCreateSound
// takes them.
struct Wav {
    int32_t              channels = 0;
    int32_t              rate = 0;
    std::vector<uint8_t> data;
};

// Puts the lowest byte first, whatever the host's order: 44 AC 00 00 gives 0xAC44, which is 44100.
// The casts come before the shifts because p[3] << 24 could overflow an int.
uint32_t Le32(const uint8_t * p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads the whole file, then walks its chunks. Succeeds only with 16-bit samples and some data; on
// failure wav may be partly filled.
bool ReadWav(const char path[], Wav * wav) {
    FILE * file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    // The 12-byte head is "RIFF", a length that is not looked at, and "WAVE".
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
        return false;
    size_t at = 12;
    bool format = false;
    // A chunk needs 8 bytes for its name and size; fewer bytes left at the end are ignored.
    while (at + 8 <= bytes.size()) {
        const uint32_t size = Le32(&bytes[at + 4]);
        const uint8_t * body = &bytes[at + 8];
        // The loop condition keeps this subtraction from going below zero, and comparing against
        // the rest avoids a sum that could wrap.
        if (size > bytes.size() - at - 8)
            return false;
        // The fields read below reach up to byte 15 of the body, hence the minimum of 16.
        if (!std::memcmp(&bytes[at], "fmt ", 4) && size >= 16) {
            wav->channels = body[2] | body[3] << 8;
            wav->rate = int32_t(Le32(body + 4));
            format = (body[14] | body[15] << 8) == 16;
        } else if (!std::memcmp(&bytes[at], "data", 4)) {
            wav->data.assign(body, body + size);
        }
        // Chunks are padded to an even length, so one of 5 bytes takes 8 + 5 + 1 = 14. Without the
        // pad the next name would be read one byte early.
        at += 8 + size + (size & 1);
    }
    return format && !wav->data.empty();
}

// Writes a 44-byte header and then the samples, which must be interleaved stereo at the kit's
// rate, as SndKitMix leaves them.
void WriteWav(const char path[], const std::vector<int16_t> & samples) {
    FILE * file = std::fopen(path, "wb");
    if (!file)
        std::exit(2);
    const auto bytes = uint32_t(samples.size() * 2);
    // Numbers go out in the host's byte order, which is the file's order on a little-endian
    // machine.
    auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    // Counts everything after this field: "WAVE" 4, the format chunk 8 + 16 and the data chunk's
    // head 8 make 36.
    put32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put32(16);
    // The format fields in order: 1 for PCM, two channels, the rate, bytes per second, 4 bytes per
    // frame and 16 bits per sample.
    put16(1);
    put16(2);
    put32(SND_KIT_RATE);
    put32(SND_KIT_RATE * 4);
    put16(4);
    put16(16);
    std::fwrite("data", 1, 4, file);
    put32(bytes);
    std::fwrite(samples.data(), 2, samples.size(), file);
    std::fclose(file);
}

// One --sound of the command line with its options; the defaults leave a sound as it is in the
// file.
struct Play {
    Wav           wav;
    float         volume = 1.0f, pan = 0, pitch = 1.0f;
    bool          positioned = false;
    SndKitVector  at{0, 0, 0};
    float         minDistance = 1.0f, maxDistance = 10000.0f;
    int32_t       loop = 0;
    // In frames of the output. Mixing starts at 0 and only goes up, so -1 is never reached.
    long          stopLoopAt = -1;
    SndKitChannel channel = 0;
};

// Ends the tool with code 1 at the first kit call that fails; bad usage and files it cannot open
// end with 2.
void Check(SndKitResult result, const char what[]) {
    if (result != SND_KIT_OK) {
        std::fprintf(stderr, "%s failed: %d\n", what, int(result));
        std::exit(1);
    }
}

int Render(int argc, char ** argv) {
    const char * out = argv[2];
    const long frames = std::atol(argv[3]);
    std::vector<Play> plays;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        // An option at the very end gets an empty string, so argv is not read past its last entry.
        const char * value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--sound") {
            // Options apply to the last sound added, so each --sound has to come before its own
            // options.
            plays.emplace_back();
            if (!ReadWav(value, &plays.back().wav)) {
                std::fprintf(stderr, "cannot read %s\n", value);
                return 2;
            }
        } else if (plays.empty()) {
            return 2;
        } else if (option == "--volume") {
            plays.back().volume = std::strtof(value, nullptr);
        } else if (option == "--pan") {
            plays.back().pan = std::strtof(value, nullptr);
        } else if (option == "--pitch") {
            plays.back().pitch = std::strtof(value, nullptr);
        } else if (option == "--at") {
            SndKitVector & v = plays.back().at;
            // Only three parsed numbers make the sound positioned; with fewer it stays 2-D.
            plays.back().positioned = std::sscanf(value, "%f,%f,%f", &v.x, &v.y, &v.z) == 3;
        } else if (option == "--range") {
            std::sscanf(value, "%f,%f", &plays.back().minDistance, &plays.back().maxDistance);
        } else if (option == "--loop") {
            plays.back().loop = std::atoi(value);
        } else if (option == "--stoploop-at") {
            plays.back().stopLoopAt = std::atol(value);
        } else {
            return 2;
        }
        // Every option takes exactly one value, which is skipped here.
        ++i;
    }
    SndKitSystem * system = nullptr;
    Check(SndKitSystemCreate(&system), "create");
    Check(SndKitSetOutput(system, SND_KIT_OUTPUT_NONE), "output");
    Check(SndKitInit(system, SND_KIT_MAX_CHANNELS, 0), "init");
    const SndKitVector origin{0, 0, 0}, front{0, 1, 0}, up{0, 0, -1};
    Check(SndKitSetListener(system, 0, &origin, &origin, &front, &up), "listener");
    for (Play & play : plays) {
        // Any nonzero loop count, -1 included, needs the loop mode; the exact count is set on the
        // channel below.
        const uint32_t mode = SND_KIT_MODE_SOFTWARE | SND_KIT_MODE_MEMORY | SND_KIT_MODE_RAW |
                              (play.loop ? SND_KIT_MODE_LOOP : SND_KIT_MODE_NO_LOOP) |
                              (play.positioned ? SND_KIT_MODE_3D : SND_KIT_MODE_2D);
        const SndKitSoundInfo info{uint32_t(play.wav.data.size()), play.wav.channels, play.wav.rate};
        SndKitSound * sound = nullptr;
        Check(SndKitCreateSound(system, play.wav.data.data(), mode, &info, &sound), "sound");
        // Starts paused and is let go at the end of the loop body, once volume, loop count, rate
        // and place are set.
        Check(SndKitPlaySound(system, sound, true, &play.channel), "play");
        Check(SndKitChannelSetVolume(system, play.channel, play.volume), "volume");
        Check(SndKitChannelSetLoopCount(system, play.channel, play.loop), "loop");
        // The pitch scales the file's own rate: 22050 at pitch 2 plays at 44100.
        Check(SndKitChannelSetFrequency(system, play.channel, float(play.wav.rate) * play.pitch), "frequency");
        // The kit refuses a position on a 2-D channel, so each kind gets only its own calls; --pan
        // has no effect on a positioned sound.
        if (play.positioned) {
            Check(SndKitChannelSet3DMinMax(system, play.channel, play.minDistance, play.maxDistance), "range");
            Check(SndKitChannelSet3DAttributes(system, play.channel, &play.at, &origin), "position");
        } else {
            Check(SndKitChannelSetPan(system, play.channel, play.pan), "pan");
        }
        Check(SndKitChannelSetPaused(system, play.channel, false), "unpause");
    }
    std::vector<int16_t> samples(size_t(frames) * 2);
    long done = 0;
    while (done < frames) {
        // Mixes up to the nearest stop point still ahead, so that the loop count changes on the
        // exact frame. With 1000 frames and stops at 300 and 700 the steps are 300, 400 and 300.
        long step = frames - done;
        for (const Play & play : plays)
            if (play.stopLoopAt > done && play.stopLoopAt - done < step)
                step = play.stopLoopAt - done;
        Check(SndKitMix(system, samples.data() + done * 2, uint32_t(step)), "mix");
        done += step;
        // Equality is enough because no step passes over a stop point. The result is not checked,
        // since a sound that has already ended answers with a stale channel.
        for (const Play & play : plays)
            if (play.stopLoopAt == done)
                SndKitChannelSetLoopCount(system, play.channel, 0);
    }
    SndKitSystemRelease(system);
    WriteWav(out, samples);
    return 0;
}

} // namespace

int main(int argc, char ** argv) {
    // Render reads argv[2] and argv[3] without looking, so both must be there.
    if (argc >= 4 && !std::strcmp(argv[1], "render"))
        return Render(argc, argv);
    std::fprintf(stderr, "usage: KitTool render <out.wav> <frames> [--sound <in.wav> [options]]...\n");
    return 2;
}
