// Random plays, stops and fades on the application thread while a decode thread refills two
// streams and an output thread mixes: no deadlock, no assertion, every channel free at the end.
#include "KitDevFixture.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

namespace {

// The application thread draws from SEED and the decode thread from SEED + 1. The sequence of
// operations therefore repeats from run to run, but the interleaving of the threads does not.
constexpr uint32_t SEED = 89;
constexpr int      OPERATIONS = 1000;
// A whole number of refills, 8 of 4096 bytes, so the write offset wraps exactly to 0.
constexpr uint32_t STREAM_BYTES = 32768;

// The one pointer serves as the sound for locking and, cast, as the voice for playing. Once the
// decode thread runs, only that thread changes written.
struct Stream {
    SndSound *    sound;
    SndWaveFormat format;
    uint32_t      written = 0;  // bytes, wrapping
};

// What the decode thread does to a stream: refill what has played, and fade it.
void Refill(CSndDevice * device, Stream & stream, std::mt19937 & random) {
    auto * voice = reinterpret_cast<SndVoice *>(stream.sound);
    uint32_t position = 0;
    if (!device->GetPlayPosition(voice, &position))
        return;
    // Bytes from the play position forward to the write offset, around the ring. Adding
    // STREAM_BYTES first keeps the unsigned difference from wrapping: written 4096 and position
    // 28672 give 8192 ahead and 24576 of room. Equal offsets count as nothing ahead.
    const uint32_t ahead = (stream.written + STREAM_BYTES - position) % STREAM_BYTES;
    const uint32_t room = (STREAM_BYTES - ahead) / 4 * 4;
    if (room < 4096)
        return;
    void * p1 = nullptr;
    void * p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The locked range can come back in two pieces, so both are filled by their own lengths. A
    // failed lock leaves written alone, and the next call tries the same offset again.
    if (!device->LockSound(stream.sound, stream.written, 4096, &p1, &n1, &p2, &n2))
        return;
    for (uint32_t i = 0; i < n1 / 2; ++i)
        static_cast<int16_t *>(p1)[i] = int16_t(random() & 0x3FFF);
    for (uint32_t i = 0; i < n2 / 2; ++i)
        static_cast<int16_t *>(p2)[i] = int16_t(random() & 0x3FFF);
    device->UnlockSound(stream.sound, p1, n1, p2, n2);
    stream.written = (stream.written + 4096) % STREAM_BYTES;
    // The remainder is taken while the value is unsigned and negated after the cast, which gives 0
    // to -2999.
    device->SetVolume(voice, -int32_t(random() % 3000));
    // The result is not used; the call is here to run against the other threads.
    device->IsDeviceLost();
}

TEST_F(KitDevTest, RandomPlaysStopsAndFadesWhileTwoStreamsRefill) {
    std::printf("seed %u\n", SEED);
    ASSERT_TRUE(Start());
    CSndDevice * device = SndGetDevice();
    std::mt19937 random(SEED);

    Stream streams[2] = {{nullptr, KitFormat(2, 44100)}, {nullptr, KitFormat(1, 22050)}};
    for (Stream & stream : streams) {
        stream.sound = device->CreateSound(SND_FLAG_STREAMED, &stream.format, STREAM_BYTES, nullptr);
        ASSERT_NE(stream.sound, nullptr);
        SndPlayParams params;
        params.flags = SND_FLAG_STREAMED;
        device->PlaySound(&params, &stream.format, reinterpret_cast<SndVoice *>(stream.sound));
    }

    std::atomic<bool> stop{false};
    std::thread decode([&] {
        // The decode thread has its own generator because std::mt19937 must not be shared between
        // threads without a lock.
        std::mt19937 decodeRandom(SEED + 1);
        while (!stop)
            for (Stream & stream : streams)
                Refill(device, stream, decodeRandom);
    });
    SndKitSystem * system = SndKitDevSystem();
    std::thread output([&] {
        // 1024 stereo frames of two samples each.
        std::vector<int16_t> block(2048);
        while (!stop)
            SndKitMix(system, block.data(), 1024);
    });

    const SndWaveFormat formats[] = {KitFormat(1, 22050), KitFormat(2, 44100), KitFormat(1, 44100)};
    const uint32_t flagChoices[] = {0, SND_FLAG_LOOP, SND_FLAG_PAN, SND_FLAG_PITCH, SND_FLAG_3D,
                                    SND_FLAG_3D | SND_FLAG_RANGE | SND_FLAG_LOOP, SND_FLAG_TIMED_LOOP};
    std::vector<SndVoice *> voices;
    for (int i = 0; i < OPERATIONS; ++i) {
        // Actions 0 to 2 make a voice, and so does any action while there is none, which keeps the
        // remainder by voices.size() below from dividing by zero. With three makes to one stop in
        // eight, the list grows to about 250 voices, including those that have played out.
        const uint32_t action = random() % 8;
        if (action < 3 || voices.empty()) {
            const SndWaveFormat & format = formats[random() % 3];
            const uint32_t flags = flagChoices[random() % std::size(flagChoices)];
            const uint32_t frames = 64 + random() % 4000;
            SndVoice * voice = MakeVoice(flags, format, std::vector<int16_t>(frames * format.channels, 1000));
            ASSERT_NE(voice, nullptr);
            SndPlayParams params;
            params.flags = flags;
            params.attenuation = -int32_t(random() % 10000);
            // The cast to int comes before the subtraction, since an unsigned 0 - 100 would wrap.
            // The pan runs from -1 to 1 in steps of 0.01.
            params.pan = float(int(random() % 201) - 100) / 100.0f;
            params.pitch = 0.5f + float(random() % 300) / 100.0f;
            params.range = 1.0f + float(random() % 10);
            params.position = {float(random() % 2000), float(random() % 2000), 0};
            device->PlaySound(&params, &format, voice);
            voices.push_back(voice);
            continue;
        }
        const size_t index = random() % voices.size();
        SndVoice * voice = voices[index];
        switch (action) {
        case 3:  // stop
            device->Release(voice);
            // The last voice fills the gap, as the order of the list does not matter. Without this
            // the released pointer could be picked again.
            voices[index] = voices.back();
            voices.pop_back();
            break;
        case 4:  // a fade's steps
            for (int32_t level = 0; level >= -10000; level -= 2500)
                device->SetVolume(voice, level);
            break;
        case 5:
            device->StopLooping(voice);
            break;
        case 6:
            device->SetPosition3D(voice, {float(random() % 100), 0, 0});
            device->SetListener({float(random() % 100), 0, 0}, {0, 1, 0});
            break;
        // Only action 7 gets here, as 0 to 2 took the branch above. The answers depend on timing
        // and are not checked.
        default: {
            uint32_t position = 0;
            device->IsPlaying(voice);
            device->GetPlayPosition(voice, &position);
            device->Update();
            break;
        }
        }
    }
    // Both threads must end before anything they use is released: the decode thread locks the
    // streams, and both hold references to locals of this test.
    stop = true;
    decode.join();
    output.join();
    for (SndVoice * voice : voices)
        device->Release(voice);
    for (Stream & stream : streams)
        device->Release(stream.sound);
    // Checked after the voices and both streams are released, so a channel still in use has been
    // leaked.
    EXPECT_EQ(SndKitChannelsInUse(system), 0);
}

} // namespace
