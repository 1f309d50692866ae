// The kit's system: drivers, output set-up, initialisation, the listener and the call trace.
#include "Engine/Sound/Kit/SndKitInternal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ISndKit {

// Read when a system is created, which then keeps its own pointer: a platform set later serves
// only later systems.
CSndKitPlatform * s_platform;
void (*s_traceSink)(const char line[]);

bool Tracing() {
    return s_traceSink != nullptr;
}

// Formats into a fixed buffer, so a longer line is cut to 255 characters. Many calls trace while
// they hold the kit's lock, so a sink must not call back into a kit function that takes it.
void Trace(const char format[], ...) {
    if (!s_traceSink)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    s_traceSink(line);
}

// Logs a failure and hands the result back, so that a check can trace and return in one statement.
SndKitResult Traced(SndKitResult result, const char what[]) {
    if (result != SND_KIT_OK)
        Trace("%s failed: %d", what, int(result));
    return result;
}

} // namespace ISndKit

using namespace ISndKit;

void SndKitSetPlatform(CSndKitPlatform * platform) {
    s_platform = platform;
}

void SndKitSetTrace(void (*sink)(const char line[])) {
    s_traceSink = sink;
}

// Asks the platform for its drivers once and keeps the answers, so the driver queries read this
// list and not the platform. Without a platform the list is empty, and SndKitInit can succeed only
// with SND_KIT_OUTPUT_NONE.
SndKitResult SndKitSystemCreate(SndKitSystem ** system) {
    Trace("SystemCreate");
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    auto * created = new SndKitSystem;
    created->platform = s_platform;
    if (s_platform) {
        // A negative count is taken as no drivers.
        const int32_t count = std::max(s_platform->DriverCount(), 0);
        for (int32_t i = 0; i < count; ++i) {
            char name[256] = {};
            Driver driver;
            s_platform->DriverInfo(i, name, sizeof(name), &driver.caps);
            // Ends the name even when the platform filled the whole buffer.
            name[sizeof(name) - 1] = 0;
            driver.name = name;
            created->drivers.push_back(driver);
        }
    }
    *system = created;
    return SND_KIT_OK;
}

SndKitResult SndKitSystemRelease(SndKitSystem * system) {
    Trace("SystemRelease");
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    // The output's thread mixes under the kit's lock: stop it before anything goes.
    system->output.reset();
    // Deleted directly and not through SndKitSoundRelease, which would erase from the list being
    // walked. The caller's pointers to these sounds end here too.
    for (SndKitSound * sound : system->sounds)
        delete sound;
    delete system;
    return SND_KIT_OK;
}

SndKitResult SndKitGetDriverCount(SndKitSystem * system, int32_t * count) {
    if (!system || !count)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    *count = int32_t(system->drivers.size());
    Trace("GetDriverCount -> %d", *count);
    return SND_KIT_OK;
}

SndKitResult SndKitGetDriverName(SndKitSystem * system, int32_t driver, char name[], int32_t size) {
    if (!system || !name || size <= 0)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    if (driver < 0 || driver >= int32_t(system->drivers.size()))
        return Traced(SND_KIT_ERR_ARGUMENT, "GetDriverName");
    const std::string & text = system->drivers[size_t(driver)].name;
    // Room is kept for the closing zero, and a longer name is cut: with a size of 8, "Speakers"
    // becomes "Speaker".
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(name, text.data(), n);
    name[n] = 0;
    Trace("GetDriverName %d -> \"%s\"", driver, name);
    return SND_KIT_OK;
}

SndKitResult SndKitGetDriverCaps(SndKitSystem * system, int32_t driver, SndKitDriverCaps * caps) {
    if (!system || !caps)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    if (driver < 0 || driver >= int32_t(system->drivers.size()))
        return Traced(SND_KIT_ERR_ARGUMENT, "GetDriverCaps");
    *caps = system->drivers[size_t(driver)].caps;
    Trace("GetDriverCaps %d -> flags=0x%X min=%d max=%d speakers=%d", driver, caps->flags, caps->minFrequency,
          caps->maxFrequency, caps->speakerMode);
    return SND_KIT_OK;
}

// A cap that SndKitInit applies to its own count, so it has to be set before. Zero is accepted and
// leaves no slots, and then SndKitPlaySound reports that no channel is free.
SndKitResult SndKitSetSoftwareChannels(SndKitSystem * system, int32_t count) {
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    Trace("SetSoftwareChannels %d", count);
    if (system->initialised)
        return Traced(SND_KIT_ERR_STATE, "SetSoftwareChannels");
    if (count < 0 || count > SND_KIT_MAX_CHANNELS)
        return Traced(SND_KIT_ERR_ARGUMENT, "SetSoftwareChannels");
    system->softwareChannels = count;
    return SND_KIT_OK;
}

SndKitResult SndKitSetSpeakerMode(SndKitSystem * system, int32_t mode) {
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    Trace("SetSpeakerMode %d", mode);
    if (system->initialised)
        return Traced(SND_KIT_ERR_STATE, "SetSpeakerMode");
    if (mode < SND_KIT_SPEAKER_RAW || mode > SND_KIT_SPEAKER_7_1)
        return Traced(SND_KIT_ERR_ARGUMENT, "SetSpeakerMode");
    // Every mode mixes to stereo; the mode is kept for what it reports.
    system->speakerMode = mode;
    return SND_KIT_OK;
}

// Must come before SndKitInit, which sizes the accumulator from the block and passes both values
// to the output.
SndKitResult SndKitSetBufferSize(SndKitSystem * system, uint32_t blockFrames, int32_t blocks) {
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    Trace("SetBufferSize %u x %d", blockFrames, blocks);
    if (system->initialised)
        return Traced(SND_KIT_ERR_STATE, "SetBufferSize");
    // The lower bound also keeps SndKitMix going, since it moves on by one block at a time and a
    // block of 0 frames would not advance.
    if (blockFrames < 64 || blockFrames > 65536 || blocks < 2 || blocks > 64)
        return Traced(SND_KIT_ERR_ARGUMENT, "SetBufferSize");
    system->blockFrames = blockFrames;
    system->blocks = blocks;
    return SND_KIT_OK;
}

SndKitResult SndKitSetOutput(SndKitSystem * system, int32_t type) {
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    Trace("SetOutput %d", type);
    if (system->initialised)
        return Traced(SND_KIT_ERR_STATE, "SetOutput");
    // The type is stored as given; SndKitInit is where one that cannot be opened fails.
    system->outputType = type;
    return SND_KIT_OK;
}

// Works in two steps: the state is made ready under the lock, then the output is opened without
// it. If the output fails, the first step is undone, so that SndKitInit can be called again, for
// instance with another output type.
SndKitResult SndKitInit(SndKitSystem * system, int32_t channels, uint32_t flags) {
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    {
        std::lock_guard hold(system->lock);
        Trace("Init %d flags=0x%X output=%d", channels, flags, system->outputType);
        if (system->initialised)
            return Traced(SND_KIT_ERR_STATE, "Init");
        if (channels <= 0 || channels > SND_KIT_MAX_CHANNELS || flags != 0)
            return Traced(SND_KIT_ERR_ARGUMENT, "Init");
        // The smaller count wins: 64 asked for under a cap of 32 gives 32 slots. The vector keeps
        // its size while the system is initialised, which keeps pointers to its channels valid.
        system->channels.assign(size_t(std::min(channels, system->softwareChannels)), Channel{});
        system->accumulator.assign(size_t(system->blockFrames) * 2, 0.0f);
        // Set before the output is opened, because SndKitMix refuses a system that is not
        // initialised and the output's thread may ask for its first block straight away.
        system->initialised = true;
    }
    // Nothing pulls blocks in this case; the caller can draw them through SndKitMix itself.
    if (system->outputType == SND_KIT_OUTPUT_NONE)
        return SND_KIT_OK;
    // Opened outside the lock: its thread mixes under it at once.
    CSndKitOutput * output = nullptr;
    // The low-latency type is not passed on to the platform, so it ends in the output error below,
    // as a missing platform does.
    if (system->platform && system->outputType != SND_KIT_OUTPUT_LOW_LATENCY)
        output = system->platform->OpenOutput(system->outputType, 0, system->blockFrames, system->blocks, system);
    if (!output) {
        std::lock_guard hold(system->lock);
        system->initialised = false;
        system->channels.clear();
        return Traced(SND_KIT_ERR_OUTPUT, "Init");
    }
    // The system owns the output from here on, and SndKitSystemRelease ends it ahead of the sounds
    // and channels.
    system->output.reset(output);
    return SND_KIT_OK;
}

SndKitResult SndKitGetHardwareChannels(SndKitSystem * system, int32_t * channels2d, int32_t * channels3d) {
    if (!system || !channels2d || !channels3d)
        return SND_KIT_ERR_ARGUMENT;
    // Everything is mixed in software.
    *channels2d = 0;
    *channels3d = 0;
    Trace("GetHardwareChannels -> 0 0");
    return SND_KIT_OK;
}

// There is no work to do for each update, as setters write straight into the state that the mixer
// reads at its next block. The call only tells whether the system is initialised.
SndKitResult SndKitUpdate(SndKitSystem * system) {
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    Trace("Update");
    return system->initialised ? SND_KIT_OK : SND_KIT_ERR_STATE;
}

SndKitResult SndKitSet3DSettings(SndKitSystem * system, float doppler, float distanceFactor, float rolloffScale) {
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    Trace("Set3DSettings doppler=%g distance=%g rolloff=%g", doppler, distanceFactor, rolloffScale);
    // A rolloff of zero or more keeps the divisor in Gains from falling below the minimum
    // distance, so distance can only lower a volume. The negated tests also refuse NaN.
    if (!(rolloffScale >= 0.0f && rolloffScale <= 10.0f) || !(distanceFactor > 0.0f))
        return Traced(SND_KIT_ERR_ARGUMENT, "Set3DSettings");
    system->doppler = doppler;
    system->distanceFactor = distanceFactor;
    system->rolloff = rolloffScale;
    return SND_KIT_OK;
}

// A null position, front or up keeps the listener's present one, so a caller may move it without
// turning it. The lock is taken first because these fallbacks refer to the system's own fields.
SndKitResult SndKitSetListener(SndKitSystem * system, int32_t listener, const SndKitVector * position,
                               const SndKitVector * velocity, const SndKitVector * forward, const SndKitVector * up) {
    if (!system)
        return SND_KIT_ERR_ARGUMENT;
    std::lock_guard hold(system->lock);
    const SndKitVector none{0, 0, 0};
    const SndKitVector & p = position ? *position : system->listenerPosition;
    const SndKitVector & v = velocity ? *velocity : none;
    const SndKitVector & f = forward ? *forward : system->listenerForward;
    const SndKitVector & u = up ? *up : system->listenerUp;
    Trace("SetListener %d pos=(%g %g %g) vel=(%g %g %g) forward=(%g %g %g) up=(%g %g %g)", listener, p.x, p.y, p.z,
          v.x, v.y, v.z, f.x, f.y, f.z, u.x, u.y, u.z);
    // There is one listener, number 0. The check follows the trace, so a refused call still shows
    // its values there.
    if (listener != 0)
        return Traced(SND_KIT_ERR_ARGUMENT, "SetListener");
    // Stored as given, without scaling to unit length, because Gains divides by the length of the
    // side vector it makes from front and up.
    system->listenerPosition = p;
    system->listenerForward = f;
    system->listenerUp = u;
    return SND_KIT_OK;
}
