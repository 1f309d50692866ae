// The character list selector's panel: one entry per card (null for an empty slot), the
// empty-card material and the ring of render targets the portraits take in turn.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/Model.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Pregame/Characters/UiChSelector.h"

#include <vector>

// A character's card: the backdrop of its region, its model and its record.
class CharCardEntry {
public:
    CharCardEntry(const GcCharacterEntry & record, UiChModel * model);
    ~CharCardEntry();
    CharCardEntry(const CharCardEntry &) = delete;
    CharCardEntry & operator=(const CharCardEntry &) = delete;

    bool HasName(const wchar_t name[]) const;
    void Rename(const wchar_t name[GC_NAME_UNITS]);

    HGrModel          backdrop = nullptr;
    UiChModel *       model = nullptr;  // a reference held; may be null
    GcCharacterEntry  record{};
    uint32_t          region = 0;
    ModelRenderList   handles;          // while the portrait is drawn
    std::vector<Vec3> keyPoints;
};

// One slot of the portrait ring.
struct UiChSelectorTarget {
    HandleRec * texture = nullptr;
    HandleRec * material = nullptr;
};

class CUiChSelector : public CUiCtl {
public:
    ~CUiChSelector();

    void OnCreate(uintptr_t param) override;
    void OnEnable(uintptr_t data) override;
    void OnChildNotify(uintptr_t data) override;
    void OnRender(uintptr_t data) override;
    void OnDrawContent(uintptr_t data) override;

    // The selector's own messages 70-75.
    void Command(uint32_t message, uintptr_t data, uintptr_t result);

    uint32_t Count() const { return uint32_t(m_entries.size()); }
    const CharCardEntry * Entry(uint32_t index) const { return m_entries[index]; }
    bool Portraits() const { return m_portraits != 0; }
    uint32_t RingSlot() const { return m_ringSlot; }
    const UiChSelectorTarget & Target(uint32_t slot) const { return m_ring[slot]; }
    HandleRec * EmptyMaterial() const { return m_emptyMaterial; }

private:
    FrameId Cards() const;
    void Add(const UiChSelectorCard & card);
    void Clear();
    int32_t Find(const wchar_t name[]) const;
    void Remove(const wchar_t name[]);
    void MakeRing();
    void ReleaseRing();
    void DrawPortrait(uint32_t index, CharCardEntry & entry);

    std::vector<CharCardEntry *> m_entries;
    HandleRec *        m_emptyMaterial = nullptr;
    UiChSelectorTarget m_ring[UI_CH_SELECTOR_RING];
    uint32_t           m_ringSlot = 0;  // the slot used last
    uint32_t           m_portraits = 0;
};
