// Which back-end resources each device holds, and the textures touched since its last flush.
#include "Engine/Gr/GrDevInt.h"

#include <vector>

namespace IGrId {

// Keeps bit sets of the ids each device's back end holds and of the textures used on it, and turns
// them into commands. GrIdSetResident records a holding; GrIdRelease and GrIdUpdateTexture read
// those bits to queue commands only for devices that hold the id. GrIdTouch gathers texture ids,
// GrIdFlushTouched copies them into a command, and GrIdClearTouched must follow, or the next flush
// would send the same ids again.
constexpr uint32_t SET_GROWTH = 64;

// Bit n of word n / 32 stands for id n.
class CIdSet {
public:
    CIdSet() : m_words(SET_GROWTH) {}

    // An id beyond the stored words counts as absent, so a lookup does not grow the set. Id 70 is
    // bit 6 of word 2.
    bool Has(uint32_t id) const { return id / 32 < m_words.Count() && (m_words[id / 32] >> (id % 32) & 1); }
    void Set(uint32_t id) {
        size_t count = m_words.Count();
        if (id / 32 >= count) {
            m_words.Reserve(id / 32 + 1);
            // Words gained by growing must start at zero, or stray bits would read as ids nobody
            // set.
            MemZero(m_words.Data() + count, (m_words.Count() - count) * sizeof(uint32_t));
        }
        m_words[id / 32] |= 1u << (id % 32);
    }
    // Has no range check of its own, so the id must already lie within the stored words, as Has
    // confirms.
    void Clear(uint32_t id) { m_words[id / 32] &= ~(1u << (id % 32)); }
    void ZeroAll() { MemZero(m_words.Data(), m_words.Count() * sizeof(uint32_t)); }
    void Free() { m_words = TArray<uint32_t>(SET_GROWTH); }
    const TArray<uint32_t> & Words() const { return m_words; }

private:
    TArray<uint32_t> m_words;
};

struct CDeviceRecord {
    CIdSet resident[GR_KIND_COUNT];
    CIdSet touched;
};

// Indexed by device id; entry 0 is never used.
std::vector<CDeviceRecord> s_devices;
// Kinds some back end has made resident at least once.
bool s_kindUsed[GR_KIND_COUNT];

// Growing the list can move the records, so a reference from an earlier call must not be kept
// across this one.
CDeviceRecord & Record(uint32_t device) {
    if (device >= s_devices.size())
        s_devices.resize(size_t(device) + 1);
    return s_devices[device];
}

} // namespace IGrId

void GrIdSetResident(uint32_t device, uint32_t kind, uint32_t id) {
    ASSERT(kind < GR_KIND_COUNT);
    IGrId::Record(device).resident[kind].Set(id);
    IGrId::s_kindUsed[kind] = true;
}

void GrIdRelease(uint32_t kind, uint32_t id) {
    ASSERT(kind < GR_KIND_COUNT);
    if (!IGrId::s_kindUsed[kind])
        return;
    // The test sees the index before the decrement: with three entries the loop visits 2 and 1,
    // skips entry 0, and with none it ends at once.
    for (size_t device = IGrId::s_devices.size(); device-- > 1;) {
        IGrId::CIdSet & set = IGrId::s_devices[device].resident[kind];
        if (!set.Has(id))
            continue;
        // With the bit cleared, a later object given the same id does not inherit this residency.
        set.Clear(id);
        auto * release = reinterpret_cast<DdiCmdReleaseResource *>(
            GrDeviceAllocCommand(uint32_t(device), DDI_BUFFER_RELEASE, sizeof(DdiCmdReleaseResource)));
        release->hdr.type = DDI_CMD_RELEASE_RESOURCE;
        release->kind = kind;
        release->id = id;
    }
}

void GrIdTouch(uint32_t device, uint32_t count, const uint32_t ids[], uint32_t mask, float priority) {
    ASSERT(priority >= 0.0f);
    IGrId::CIdSet & touched = IGrId::Record(device).touched;
    // With count 3 and mask 5, ids[0] and ids[2] are marked. From 32 entries on the mask is not
    // read, which also keeps the shift below 32.
    for (uint32_t i = 0; i < count; ++i)
        if (ids[i] != GR_ID_NONE && (count >= 32 || (mask >> i & 1)))
            touched.Set(ids[i]);
}

void GrIdFlushTouched(uint32_t device) {
    if (device >= IGrId::s_devices.size())
        return;
    const TArray<uint32_t> & words = IGrId::s_devices[device].touched.Words();
    // After a clear the words are still there, so a flush without new touches sends zeros.
    if (words.Empty())
        return;
    uint32_t count = uint32_t(words.Count());
    auto * touch = reinterpret_cast<DdiCmdTouchTextures *>(
        GrDeviceAllocCommand(device, DDI_BUFFER_TEXTURE, DdiCmdTouchTextures::Bytes(count)));
    touch->hdr.type = DDI_CMD_TOUCH_TEXTURES;
    touch->words = count;
    MemCopy(touch->Bits(), words.Data(), count * sizeof(uint32_t));
}

void GrIdClearTouched(uint32_t device) {
    if (device < IGrId::s_devices.size())
        IGrId::s_devices[device].touched.ZeroAll();
}

void GrIdUpdateTexture(uint32_t texture, const GrIdRect & rect) {
    if (!IGrId::s_kindUsed[GR_KIND_TEXTURE])
        return;
    for (size_t device = IGrId::s_devices.size(); device-- > 1;) {
        if (!IGrId::s_devices[device].resident[GR_KIND_TEXTURE].Has(texture))
            continue;
        auto * update = reinterpret_cast<DdiCmdUpdateTexture *>(
            GrDeviceAllocCommand(uint32_t(device), DDI_BUFFER_TEXTURE, sizeof(DdiCmdUpdateTexture)));
        update->hdr.type = DDI_CMD_UPDATE_TEXTURE;
        update->textureId = texture;
        update->left = rect.left;
        update->top = rect.top;
        update->right = rect.right;
        update->bottom = rect.bottom;
    }
}

void GrIdFreeDevice(uint32_t device) {
    if (device >= IGrId::s_devices.size())
        return;
    IGrId::CDeviceRecord & record = IGrId::s_devices[device];
    // The record itself stays, since its position is the device id; only its sets are emptied, and
    // no release is queued.
    for (IGrId::CIdSet & set : record.resident)
        set.Free();
    record.touched.Free();
}
