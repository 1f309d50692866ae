// Character animation data: a model file's sequence runs, the cache of its animation slots by
// weapon stance, its link locations and idle variations, shared by every view of the file.
#pragma once
#include "Engine/Model/Model.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t AV_CHAR_STANCES = 12;
constexpr uint32_t AV_CHAR_SLOTS = 63;  // slot 63 is none
constexpr uint32_t AV_CHAR_STANCE_ORDER = 8;

struct AvCharSlotInfo {
    uint32_t key1;      // AV_SEQ_NO_ID: none, or the sequence is always given explicitly
    uint32_t key2;
    uint32_t priority;
    bool     ownStanceFirst;  // the first alias tries only the own stance
    uint32_t holdBits;        // animation-state bits held while the slot plays
    uint32_t entryBits;       // set on entry
    bool     keepsDrawn;      // entry keeps bit 0x20
    uint32_t playFlags;       // model play flags
};
const AvCharSlotInfo & AvCharSlot(uint32_t slot);
// Stance s's fallback order; the first is s itself.
const std::array<uint8_t, AV_CHAR_STANCE_ORDER> & AvCharStanceOrder(uint32_t stance);
// The sequence id of family key `key` in the stance.
uint32_t AvCharStanceSeqId(uint32_t key, uint32_t stance);

// Consecutive sequences of one id.
struct AvCharAnimRun {
    uint32_t id;
    uint32_t first;
    uint32_t count;
};
static_assert(sizeof(AvCharAnimRun) == 12);

class CCharAnimData {
public:
    // True with the run's id and a sequence index (a random variant of the run); else id
    // AV_SEQ_NO_ID and index 0. A resolved slot of one sequence is answered inline.
    bool     GetAnimation(uint32_t stance, uint32_t slot, uint32_t * id, int32_t * index) {
        if (stance < AV_CHAR_STANCES && slot < AV_CHAR_SLOTS) {
            const uint16_t entry = slotCache[stance + AV_CHAR_STANCES * slot];
            if (entry != UNRESOLVED && entry != NO_RUN && runs[entry - 1u].count == 1) {
                *id = runs[entry - 1u].id;
                *index = int32_t(runs[entry - 1u].first);
                return true;
            }
        }
        return Lookup(stance, slot, id, index);
    }
    // A skill's own key: the run's first sequence.
    bool     GetAnimationByKey(uint32_t stance, uint32_t key, int32_t * index) const;
    bool     HasLink(uint32_t link) const;
    // AV_SEQ_NO_ID when there are none.
    uint32_t RandomIdleVariation() const;
    bool     HasIdleVariations() const { return !idleVariations.empty(); }
    // The run of the id, -1 when the model has none.
    int32_t  FindRun(uint32_t id) const;

    // Slot cache entries: the run index + 1, or these.
    static constexpr uint16_t UNRESOLVED = 0, NO_RUN = 0xFFFF;
    static constexpr size_t   MAX_RUNS = 0xFFFE;

    uint32_t                  lastUse = 0;
    std::atomic<int32_t>      references{0};
    std::wstring              name;
    std::array<uint16_t, AV_CHAR_STANCES * AV_CHAR_SLOTS> slotCache{};
    std::vector<AvCharAnimRun> runs;
    std::vector<uint32_t>     idleVariations;  // listed for the first view that asks
    bool                      idleListed = false;
    std::vector<uint32_t>     links;  // ascending
    bool                      tooManyRuns = false;  // every slot resolves to none

private:
    bool    Lookup(uint32_t stance, uint32_t slot, uint32_t * id, int32_t * index);
    int32_t Resolve(uint32_t stance, const AvCharSlotInfo & info) const;
    int32_t ResolveFamily(uint32_t stance, uint32_t family, bool ownOnly) const;
};

// The model's data with one more reference; null when the model is null.
CCharAnimData * AvCharAnimAcquire(HModel model, bool idleVariations);
void            AvCharAnimRelease(CCharAnimData * data);
void            AvCharAnimShutdown();

#ifdef OV_DEV
// Slot resolutions that searched the runs since the start.
uint32_t AvCharAnimDevSearches();
// Entries in the cache.
size_t   AvCharAnimDevEntries();
#endif
