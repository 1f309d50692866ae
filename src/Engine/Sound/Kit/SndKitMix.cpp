// The mixer: every playing channel is resampled by linear interpolation, weighted by its volume,
// pan and distance, and summed in float; the sum saturates at 16 bits.
#include "Engine/Sound/Kit/SndKitInternal.h"

#include <algorithm>
#include <cmath>

namespace ISndKit {

// Maps a pan of -1 to 1, once raised by one, onto angles from 0 to a quarter turn.
constexpr float QUARTER_PI = 0.785398163f;
// One frame in the 32.32 fixed point of a channel's position, 2 to the power 32.
constexpr double FIXED_ONE = 4294967296.0;

SndKitVector Sub(const SndKitVector & a, const SndKitVector & b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const SndKitVector & a, const SndKitVector & b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

SndKitVector Cross(const SndKitVector & a, const SndKitVector & b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Left and right weights of a channel.
void Gains(const SndKitSystem & system, const Channel & c, float * left, float * right) {
    float pan = c.pan;
    float gain = c.volume;
    const bool positioned = (c.sound->mode & SND_KIT_MODE_3D) != 0;
    if (positioned) {
        const SndKitVector offset = Sub(c.place, system.listenerPosition);
        const float distance = std::sqrt(Dot(offset, offset));
        const float clamped = std::clamp(distance, c.minDistance, c.maxDistance);
        // Inverse distance: with a minimum of 1 and a rolloff of 1, a distance of 5 gives 1 / (1 +
        // 4) = 0.2. Inside the minimum the channel keeps its full volume, beyond the maximum it
        // fades no further, and a rolloff of 0 turns the fading off.
        gain *= c.minDistance / (c.minDistance + system.rolloff * (clamped - c.minDistance));
        // Right is up x front, the convention of the platform's own 3-D sound.
        const SndKitVector side = Cross(system.listenerUp, system.listenerForward);
        const float sideLength = std::sqrt(Dot(side, side));
        // A source at the listener, or an up parallel to the front, gives no direction and would
        // divide by zero, so it is centred.
        pan = distance > 1e-6f && sideLength > 1e-6f ? std::clamp(Dot(offset, side) / (distance * sideLength), -1.0f, 1.0f)
                                                     : 0.0f;
    }
    if (c.sound->channels == 1 || positioned) {
        // Equal power: the centre is 3.01 dB down on each side.
        const float angle = (pan + 1.0f) * QUARTER_PI;
        *left = gain * std::cos(angle);
        *right = gain * std::sin(angle);
    } else {
        *left = gain * (pan > 0 ? 1.0f - pan : 1.0f);
        *right = gain * (pan < 0 ? 1.0f + pan : 1.0f);
    }
}

// Adds one channel into the accumulator; false when its sound ended.
template <int CHANNELS, bool DOWNMIX>
bool MixChannel(Channel & c, float left, float right, float * acc, uint32_t frames) {
    const auto * data = reinterpret_cast<const int16_t *>(c.sound->data.data());
    const uint64_t length = uint64_t(c.sound->frames) << 32;
    // Source frames per output frame: a channel at half the output rate steps by 0.5, or
    // 2147483648. Double keeps fraction bits that a float would round away, and that would add up
    // to drift.
    const auto step = uint64_t(double(c.frequency) / double(SND_KIT_RATE) * FIXED_ONE);
    uint64_t position = c.position;
    const uint32_t last = c.sound->frames - 1;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto index = uint32_t(position >> 32);
        const float t = float(uint32_t(position)) * (1.0f / 4294967296.0f);
        uint32_t next = index + 1;
        // There is no frame after the last one. A channel that will loop blends towards frame 0,
        // so that the seam is smooth; one on its final pass holds its last frame.
        if (index == last)
            next = c.loopCount != 0 ? 0 : index;
        if constexpr (CHANNELS == 1) {
            // Halfway between samples of 100 and 300, t is 0.5 and the result is 200.
            const float a = data[index], b = data[next];
            const float s = a + (b - a) * t;
            acc[2 * i] += s * left;
            acc[2 * i + 1] += s * right;
        } else {
            const float la = data[2 * index], lb = data[2 * next];
            const float ra = data[2 * index + 1], rb = data[2 * next + 1];
            const float l = la + (lb - la) * t;
            const float r = ra + (rb - ra) * t;
            if constexpr (DOWNMIX) {
                const float s = (l + r) * 0.5f;
                acc[2 * i] += s * left;
                acc[2 * i + 1] += s * right;
            } else {
                acc[2 * i] += l * left;
                acc[2 * i + 1] += r * right;
            }
        }
        position += step;
        // A loop and not a single test, because one step at a high frequency can pass over a short
        // sound several times, and each pass uses up a repeat. A count of -1 is left as it is.
        while (position >= length) {
            if (c.loopCount == 0) {
                c.position = position;
                return false;
            }
            if (c.loopCount > 0)
                --c.loopCount;
            position -= length;
        }
    }
    c.position = position;
    return true;
}

// The caller holds the kit's lock and asks for no more frames than the accumulator has room for.
// Weights are worked out once for each channel, so a change of volume, pan or place is heard from
// the next block on.
void MixBlock(SndKitSystem & system, int16_t * out, uint32_t frames) {
    float * acc = system.accumulator.data();
    std::fill_n(acc, size_t(frames) * 2, 0.0f);
    for (Channel & c : system.channels) {
        if (!c.sound || c.paused)
            continue;
        float left, right;
        Gains(system, c, &left, &right);
        bool alive;
        // A positioned stereo sound is folded to mono first, so that it comes from one point.
        if (c.sound->channels == 1)
            alive = MixChannel<1, false>(c, left, right, acc, frames);
        else if (c.sound->mode & SND_KIT_MODE_3D)
            alive = MixChannel<2, true>(c, left, right, acc, frames);
        else
            alive = MixChannel<2, false>(c, left, right, acc, frames);
        // The slot is free from here on, and the channel's number is stale by the next call.
        if (!alive)
            FreeChannel(c);
    }
    // Only the finished sum is clamped, so loud channels may cancel each other on the way; a sum
    // of 40000 comes out as 32767. The L suffixes match the long of lrint, as std::clamp needs one
    // type.
    for (size_t i = 0; i < size_t(frames) * 2; ++i)
        out[i] = int16_t(std::clamp(std::lrint(acc[i]), -32768L, 32767L));
}

} // namespace ISndKit

SndKitResult SndKitMix(SndKitSystem * system, int16_t * out, uint32_t frames) {
    if (!system || !out)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    if (!system->initialised)
        return SND_KIT_ERR_STATE;
    // The accumulator was sized for one block of stereo, so longer requests are cut up: with
    // blocks of 1024, 2500 frames are mixed as 1024, 1024 and 452.
    const auto block = uint32_t(system->accumulator.size() / 2);
    while (frames > 0) {
        const uint32_t n = std::min(frames, block);
        ISndKit::MixBlock(*system, out, n);
        out += size_t(n) * 2;
        frames -= n;
    }
    return SND_KIT_OK;
}
