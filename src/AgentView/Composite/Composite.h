// Composite models: the class behind "HComposite" and "HCompositePlayer" handles. A composite
// keeps one model up to date from its nine equipment slots and the models held at its four
// attach points; slot changes queue a build that CpsUpdatePending works off once a frame.
#pragma once
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/Handle.h"

#include <cstdint>

constexpr uint32_t CPS_ACCESS_KEY = HandleKey("comp");
constexpr uint32_t CPS_ATTACH_NONE = 9;          // an attach point that shows no slot
constexpr uint32_t CPS_PROFESSION_NONE = 11;

// Slot record flag bits.
constexpr uint32_t CPS_ITEM_COMPOSITE = 0x4;             // the file id is a composite id
constexpr uint32_t CPS_ITEM_OWN_COLOR = 0x20000000;      // the record carries its own colour
constexpr uint32_t CPS_ITEM_COSTUME = 0x20000006;        // added by a costume override

// An item's data as a slot keeps it: colour word bits 0-7 the item type, 8-15 the dye byte,
// 16-31 the colour id.
struct CpsSlotRecord {
    uint32_t file;
    uint32_t color;
    uint32_t third;
    uint32_t flags;

    uint32_t Type() const { return color & 0xFF; }
    uint32_t Dye() const { return color >> 8 & 0xFF; }
    uint32_t ColorId() const { return color >> 16; }
};
static_assert(sizeof(CpsSlotRecord) == 16);

class CIComposite : public CRefCounted {
public:
    // Takes over the model handle; the composite joins the list of live composites.
    explicit CIComposite(HModel model);
    ~CIComposite() override;

    virtual uint32_t GetItemClassFlags(uint32_t slot);
    virtual void     OnSlotSet(uint32_t slot);
    virtual void     OnSlotRefresh(uint32_t slot);
    virtual void     RemoveItem(uint32_t slot);
    // Rebuilds the dirty attach points; 1 when done (else it stays pending).
    virtual uint32_t Build();
    virtual uint32_t AcceptAttachModel(HModel model);
    virtual uint32_t GetProfession();

    void     SetSlotItem(uint32_t slot, uint32_t item, uint32_t colorOverride);
    // The slot takes the item's data again after the item changed.
    void     RefreshSlot(uint32_t slot);
    void     QueueBuild();

    HModel        model;
    uint32_t      attachDirty = 0;
    HModel        attached[CPS_ATTACH_POINTS] = {};
    uint8_t       attachSlots[CPS_ATTACH_POINTS] = {CPS_ATTACH_NONE, CPS_ATTACH_NONE, CPS_ATTACH_NONE, CPS_ATTACH_NONE};
    CpsSlotRecord slots[CPS_SLOTS] = {};
    uint32_t      slotItems[CPS_SLOTS] = {};
    uint32_t      overrides[CPS_SLOTS] = {};
    bool          pending = false;  // in the list of pending builds

private:
    // Which attach points an item type shows at (bit n: point n).
    static uint32_t AttachMask(uint32_t type);
    bool ComputeOverride(uint32_t slot, uint32_t item, bool * changed);
    void CostumeRefresh(uint32_t slot);
    void BuildPoint(uint32_t point);
    float HeldScale() const;
    void ColorAttached(HModel attachedModel, const CpsSlotRecord & record) const;
};

class CICompositeMonster : public CIComposite {
public:
    using CIComposite::CIComposite;
};

// A handle of the type name ("HComposite" or "HCompositePlayer") to the composite.
HandleRec *   CpsCreateHandle(CIComposite * composite, const char typeName[]);
// The composite behind a handle of either type; a null handle asserts.
CIComposite * CpsFromHandle(HandleRec * handle);
// Live composites, and those with a build pending.
uint32_t      CpsLiveCount();
uint32_t      CpsPendingCount();
// The item's slot record from the item data; false (logged) when the item client lacks it or
// its composite id is no item composite.
bool          CpsReadItem(uint32_t item, CpsSlotRecord * record);

constexpr uint32_t CPS_RENDER_LAYER = 1;
constexpr uint32_t CPS_CHARACTER_PARTS = 8;          // composite ids a character's model takes
constexpr uint32_t CPS_CHARACTER_COMPOSITE = 0x4;    // character information flag
// The geometry files of a character's composite ids (at most CPS_CHARACTER_PARTS, the
// truncation logged); their count.
uint32_t      CpsCharacterPartFiles(uint32_t agent, uint32_t files[CPS_CHARACTER_PARTS]);

// The composite texture caches, emptied with the last composite.
void          CpsTextureCachesEmpty();
