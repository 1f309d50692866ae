// The kit's sounds: PCM in the kit's memory, and the locks through which streams refill it.
#include "Engine/Sound/Kit/SndKitInternal.h"

#include <algorithm>
#include <cstring>

using namespace ISndKit;

// Copies the caller's PCM into a new sound and lists it in the system. The caller ends it with
// SndKitSoundRelease; what is left is deleted with the system.
SndKitResult SndKitCreateSound(SndKitSystem * system, const void * data, uint32_t mode, const SndKitSoundInfo * info,
                               SndKitSound ** sound) {
    if (!system || !info || !sound)
        return SND_KIT_ERR_ARGUMENT;
    Trace("CreateSound mode=%u length=%u channels=%d rate=%d data=%d", mode, info->length, info->channels, info->rate,
          data != nullptr);
    *sound = nullptr;
    const uint32_t blockAlign = uint32_t(info->channels) * 2;
    const bool loop = (mode & SND_KIT_MODE_LOOP) != 0;
    // The channel test comes first, so that a count of 0 never reaches the remainder below. At
    // least one whole frame is required, because the mixer takes the frame count minus one as its
    // last frame.
    if ((info->channels != 1 && info->channels != 2) || info->rate <= 0 || info->rate > 192000 ||
        info->length < blockAlign || info->length % blockAlign || (loop && (mode & SND_KIT_MODE_NO_LOOP)) ||
        (mode & SND_KIT_MODE_2D && mode & SND_KIT_MODE_3D))
        return SND_KIT_ERR_ARGUMENT;
    auto created = std::make_unique<SndKitSound>();
    created->system = system;
    created->mode = mode;
    created->channels = info->channels;
    created->rate = info->rate;
    created->frames = info->length / blockAlign;
    try {
        // The new bytes are zero, so a sound made without data is silent until it is filled
        // through SndKitSoundLock.
        created->data.resize(info->length);
    } catch (const std::bad_alloc &) {
        return SND_KIT_ERR_MEMORY;
    }
    if (data)
        std::memcpy(created->data.data(), data, info->length);
    std::lock_guard hold(system->lock);
    // Ownership is given up only after the listing, so a throwing push_back still frees the sound.
    system->sounds.push_back(created.get());
    *sound = created.release();
    return SND_KIT_OK;
}

SndKitResult SndKitSoundRelease(SndKitSound * sound) {
    if (!sound)
        return SND_KIT_ERR_ARGUMENT;
    SndKitSystem * system = sound->system;
    Trace("SoundRelease");
    std::lock_guard hold(system->lock);
    // Several channels may play the same sound. All are freed under the lock before the delete, so
    // the mixer finds none that points to it.
    for (Channel & channel : system->channels)
        if (channel.sound == sound)
            FreeChannel(channel);
    std::erase(system->sounds, sound);
    delete sound;
    return SND_KIT_OK;
}

// Treats the sound as a ring and hands out pointers straight into its data. Locking 300 bytes at
// 800 of 1000 gives 200 bytes at 800, then 100 at the start.
SndKitResult SndKitSoundLock(SndKitSound * sound, uint32_t offset, uint32_t bytes, void ** ptr1, void ** ptr2,
                             uint32_t * bytes1, uint32_t * bytes2) {
    if (!sound || !ptr1 || !bytes1)
        return SND_KIT_ERR_ARGUMENT;
    Trace("SoundLock offset=%u bytes=%u", offset, bytes);
    const uint32_t length = uint32_t(sound->data.size());
    if (offset >= length || bytes > length || bytes == 0)
        return SND_KIT_ERR_ARGUMENT;
    const uint32_t first = std::min(bytes, length - offset);
    *ptr1 = sound->data.data() + offset;
    *bytes1 = first;
    if (first < bytes && !ptr2)
        return SND_KIT_ERR_ARGUMENT;
    // A null second pointer tells the caller that the range did not wrap.
    if (ptr2)
        *ptr2 = first < bytes ? sound->data.data() : nullptr;
    if (bytes2)
        *bytes2 = bytes - first;
    return SND_KIT_OK;
}

SndKitResult SndKitSoundUnlock(SndKitSound * sound, void * ptr1, void *, uint32_t bytes1, uint32_t bytes2) {
    if (!sound || !ptr1)
        return SND_KIT_ERR_ARGUMENT;
    // The caller wrote into the sound itself, so there is nothing to copy back.
    Trace("SoundUnlock bytes=%u+%u", bytes1, bytes2);
    return SND_KIT_OK;
}
