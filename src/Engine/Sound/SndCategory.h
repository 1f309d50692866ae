// Named sound categories: groups of sounds with a volume offset, an environment send level, a
// voice limit that follows the engine's voice scale, play flags, a 3-D mode, solo and mute.
#pragma once
#include <cstdint>

// The key of a short lower-case name: at most 7 letters packed in base 23, plus 0x30000000.
// Other characters drop out; letters that share a digit collide.
uint32_t SndNameKey(const wchar_t name[]);
uint32_t SndNameKeyA(const char name[]);

class CSndCategory {
public:
    virtual ~CSndCategory() = default;
    virtual int32_t      GetVolume() const = 0;
    virtual int32_t      GetEffects() const = 0;
    virtual int32_t      GetVoiceLimit() const = 0;
    virtual int32_t      GetPlayingCount() const = 0;
    virtual void         AddPlaying() = 0;
    virtual void         RemovePlaying() = 0;
    virtual uint32_t     GetSoundType() const = 0;
    virtual int32_t      Get3DMode() const = 0;
    virtual int32_t      GetSolo() const = 0;
    virtual int32_t      GetMute() const = 0;
    virtual const char * GetName() const = 0;
};

// The category of a key, created empty when there is none.
CSndCategory * SndCategoryGet(uint32_t key);
// The category of a key, or the default category when there is none.
CSndCategory * SndCategoryFind(uint32_t key);
uint32_t       SndCategoryDefaultKey();
uint32_t       SndCategoryMusicKey();
// Recomputes every category's voice limit from the voice scale.
void           SndCategoryUpdateLimits();
void           SndCategoryFreeAll();

#ifdef OV_DEV
// Test seams: the voice scale the limits follow, whether some category was loaded solo (a
// later section of the same key may have taken it back), and a walk over every category.
void SndDevSetVoiceScale(float scale);
bool SndDevSomeSolo();
void SndDevForEachCategory(void (*visit)(const CSndCategory & category, int32_t minSounds, int32_t maxSounds));
#endif
