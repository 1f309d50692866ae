// The kit's channels: numbered with a generation, so that a number of an ended channel fails.
#include "Engine/Sound/Kit/SndKitInternal.h"

#include <algorithm>
#include <cmath>

namespace ISndKit {

// The low 7 bits of a channel number minus one hold the slot's index, the 25 bits above them the
// slot's generation. The assertion ties the width to the channel limit, so that an index of any
// slot fits without spilling into the generation.
constexpr uint32_t INDEX_BITS = 7;
static_assert(SND_KIT_MAX_CHANNELS == 1 << INDEX_BITS);

// Generation 3 in slot 5 gives ((3 << 7) | 5) + 1 = 390. The added one moves slot 0 of generation
// 0 to number 1, because FindChannel takes 0 for no channel. The slot's index comes from pointer
// arithmetic, so the channel must be an element of the system's own vector, not a copy.
SndKitChannel ChannelNumber(SndKitSystem * system, const Channel & channel) {
    const auto index = uint32_t(&channel - system->channels.data());
    return ((channel.generation << INDEX_BITS) | index) + 1;
}

// Undoes ChannelNumber: for 390, 389 & 127 is slot 5 and 389 >> 7 is generation 3. The caller must
// hold the kit's lock for as long as it uses the pointer, since the mixer may free the slot once
// the lock is let go.
Channel * FindChannel(SndKitSystem * system, SndKitChannel number) {
    if (number == 0)
        return nullptr;
    const uint32_t index = (number - 1) & ((1u << INDEX_BITS) - 1);
    const uint32_t generation = (number - 1) >> INDEX_BITS;
    // The vector can hold fewer slots than 7 bits can name, and it is empty before initialisation.
    if (index >= system->channels.size())
        return nullptr;
    Channel & channel = system->channels[index];
    // Both tests matter: a slot that was freed has no sound, and a slot that was freed and taken
    // again has a sound but a newer generation.
    if (!channel.sound || channel.generation != generation)
        return nullptr;
    return &channel;
}

// Ends a channel whether it was stopped, ran out or lost its sound. Raising the generation makes
// the numbers handed out for it stale at once; the mask wraps it to the 25 bits that fit in a
// number, or the comparison in FindChannel would fail for a live channel.
void FreeChannel(Channel & channel) {
    channel.sound = nullptr;
    channel.generation = (channel.generation + 1) & (0xFFFFFFFFu >> INDEX_BITS);
}

// Runs an operation on a live channel under the kit's lock.
template <typename F>
SndKitResult WithChannel(SndKitSystem * system, SndKitChannel number, F && operation) {
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    // The lock is held while the operation runs and is not recursive, so an operation must not
    // call a kit function that takes it again.
    std::lock_guard hold(system->lock);
    Channel * channel = FindChannel(system, number);
    if (!channel)
        return SND_KIT_ERR_STALE_CHANNEL;
    return operation(*channel);
}

} // namespace ISndKit

using namespace ISndKit;

// Takes the first free slot and starts the sound from its beginning; a playing channel is not cut
// off to make room. Once the lock is held the number is set to 0, so the later failures leave the
// caller a number that names nothing.
SndKitResult SndKitPlaySound(SndKitSystem * system, SndKitSound * sound, bool paused, SndKitChannel * number) {
    if (!system || !sound || !number || sound->system != system)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    *number = 0;
    if (!system->initialised)
        return SND_KIT_ERR_STATE;
    auto free = std::find_if(system->channels.begin(), system->channels.end(),
                             [](const Channel & c) { return c.sound == nullptr; });
    if (free == system->channels.end()) {
        Trace("PlaySound paused=%d -> no channel", paused);
        return SND_KIT_ERR_NO_CHANNEL;
    }
    Channel & channel = *free;
    // Resetting the slot clears what the last sound left in it, but would also set the generation
    // back to 0 and let old numbers match again, so the generation is carried across.
    const uint32_t generation = channel.generation;
    channel = Channel{};
    channel.generation = generation;
    channel.sound = sound;
    channel.paused = paused;
    // -1 loops without end, 0 plays once. SndKitChannelSetLoopCount can change it afterwards.
    channel.loopCount = sound->mode & SND_KIT_MODE_LOOP ? -1 : 0;
    // Starting at the sound's own rate plays it at its natural pitch, as the mixer divides this by
    // the output rate.
    channel.frequency = float(sound->rate);
    *number = ChannelNumber(system, channel);
    Trace("PlaySound paused=%d -> channel %u", paused, *number);
    return SND_KIT_OK;
}

SndKitResult SndKitChannelSetVolume(SndKitSystem * system, SndKitChannel number, float volume) {
    Trace("SetVolume %u %g", number, volume);
    return WithChannel(system, number, [&](Channel & c) {
        c.volume = std::clamp(volume, 0.0f, 1.0f);
        return SND_KIT_OK;
    });
}

// The count is of repeats, not of passes: 2 set at the start plays the sound three times. It is
// checked inside the operation, so a stale channel is reported ahead of a bad count.
SndKitResult SndKitChannelSetLoopCount(SndKitSystem * system, SndKitChannel number, int32_t count) {
    Trace("SetLoopCount %u %d", number, count);
    return WithChannel(system, number, [&](Channel & c) {
        if (count < -1)
            return SND_KIT_ERR_ARGUMENT;
        c.loopCount = count;
        return SND_KIT_OK;
    });
}

SndKitResult SndKitChannelSetPan(SndKitSystem * system, SndKitChannel number, float pan) {
    Trace("SetPan %u %g", number, pan);
    return WithChannel(system, number, [&](Channel & c) {
        c.pan = std::clamp(pan, -1.0f, 1.0f);
        return SND_KIT_OK;
    });
}

SndKitResult SndKitChannelSetFrequency(SndKitSystem * system, SndKitChannel number, float hz) {
    Trace("SetFrequency %u %g", number, hz);
    return WithChannel(system, number, [&](Channel & c) {
        // Up to eight octaves above the output rate; a negative or absurd rate is refused.
        if (!(hz >= 0.0f && hz <= float(SND_KIT_RATE) * 256.0f))
            return SND_KIT_ERR_ARGUMENT;
        c.frequency = hz;
        return SND_KIT_OK;
    });
}

SndKitResult SndKitChannelSet3DMinMax(SndKitSystem * system, SndKitChannel number, float minDistance,
                                      float maxDistance) {
    Trace("Set3DMinMax %u %g %g", number, minDistance, maxDistance);
    return WithChannel(system, number, [&](Channel & c) {
        // Gains divides by a sum that starts from the minimum distance and clamps between the two
        // distances, so the minimum must be above zero and the maximum not below it. NaN is
        // refused as well.
        if (!(minDistance > 0.0f && maxDistance >= minDistance))
            return SND_KIT_ERR_ARGUMENT;
        c.minDistance = minDistance;
        c.maxDistance = maxDistance;
        return SND_KIT_OK;
    });
}

SndKitResult SndKitChannelSet3DAttributes(SndKitSystem * system, SndKitChannel number, const SndKitVector * position,
                                          const SndKitVector * velocity) {
    const SndKitVector none{0, 0, 0};
    // The zero vector stands in for a null pointer in the trace only; a null position leaves the
    // channel where it was.
    const SndKitVector & p = position ? *position : none;
    const SndKitVector & v = velocity ? *velocity : none;
    Trace("Set3DAttributes %u pos=(%g %g %g) vel=(%g %g %g)", number, p.x, p.y, p.z, v.x, v.y, v.z);
    return WithChannel(system, number, [&](Channel & c) {
        if (!(c.sound->mode & SND_KIT_MODE_3D))
            return SND_KIT_ERR_STATE;
        if (position)
            c.place = *position;
        return SND_KIT_OK;
    });
}

SndKitResult SndKitChannelSetPaused(SndKitSystem * system, SndKitChannel number, bool paused) {
    Trace("SetPaused %u %d", number, paused);
    // MixBlock skips a paused channel, so its position and loop count stand still. It keeps its
    // slot, and its number stays valid.
    return WithChannel(system, number, [&](Channel & c) {
        c.paused = paused;
        return SND_KIT_OK;
    });
}

// The mixer frees a channel when its sound ends, so finding the channel is the whole test. A
// finished one gives false together with the stale-channel error, and a paused one still counts as
// playing.
SndKitResult SndKitChannelIsPlaying(SndKitSystem * system, SndKitChannel number, bool * playing) {
    if (!playing)
        return SND_KIT_ERR_ARGUMENT;
    *playing = false;
    const SndKitResult result = WithChannel(system, number, [&](Channel &) {
        *playing = true;
        return SND_KIT_OK;
    });
    Trace("IsPlaying %u -> %d", number, *playing);
    return result;
}

SndKitResult SndKitChannelGetPosition(SndKitSystem * system, SndKitChannel number, uint32_t * bytes) {
    if (!bytes)
        return SND_KIT_ERR_ARGUMENT;
    *bytes = 0;
    const SndKitResult result = WithChannel(system, number, [&](Channel & c) {
        *bytes = uint32_t(c.position >> 32) * uint32_t(c.sound->channels) * 2;
        return SND_KIT_OK;
    });
    Trace("GetPosition %u -> %u", number, *bytes);
    return result;
}

SndKitResult SndKitChannelStop(SndKitSystem * system, SndKitChannel number) {
    Trace("Stop %u", number);
    // Freeing raises the generation, so a second stop with the same number gets the stale-channel
    // error and cannot end a sound that has since taken the slot.
    return WithChannel(system, number, [&](Channel & c) {
        FreeChannel(c);
        return SND_KIT_OK;
    });
}

int32_t SndKitChannelsInUse(SndKitSystem * system) {
    std::lock_guard hold(system->lock);
    // Paused channels are counted too, since they hold their slots.
    return int32_t(std::count_if(system->channels.begin(), system->channels.end(),
                                 [](const Channel & c) { return c.sound != nullptr; }));
}
