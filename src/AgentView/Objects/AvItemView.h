// The item view: an item lying in the world, its glow, its name tag with the owner it is kept
// for, its drop on a carrier model and its pick-up by a character.
#pragma once
#include "AgentView/AvAgent.h"
#include "AgentView/Objects/AvItemPairs.h"

#include <cstdint>

// Item view flags.
enum : uint32_t {
    AV_ITEM_SHOWN     = 0x8000,
    AV_ITEM_PICKED_UP = 0x10000,  // kept, drawn, while the picker plays its pick-up
};

constexpr uint32_t UI_MSG_ITEM_PICKED_UP = 0x100000F4;

struct AvItemPickedUpRecord {
    uint32_t item;
    uint32_t picker;
};
static_assert(sizeof(AvItemPickedUpRecord) == 8);

// Archive files and sequences of the item views.
constexpr uint32_t AV_ITEM_GLOW_MODEL = 0x01005B39;
constexpr uint32_t AV_ITEM_CARRIER_MODEL = 0x01014C67;
constexpr uint32_t AV_ITEM_REST_SEQUENCE = 0x303E5306;
constexpr uint32_t AV_ITEM_CARRIER_LINK = 0x8EBF;

class CItemView final : public CAgentView {
public:
    CItemView(AgentId agent, uint32_t item);
    ~CItemView() override;
    void GetHighlight(uint32_t variant, AvHighlight * out) override;
    void GetNameTag(AvNameTag * tag, AvNameText * text) override;
    void Update(float elapsed) override;
    void ProcessTriggers() override {}
    bool IntersectRay(const Vec3 & origin, const Vec3 & direction, float * distance) override;
    bool Animate(bool culled, float elapsed, ModelRenderList * models) override;
    bool CanSelect(uint32_t mask, float * priority) override;
    void OnEvent(const AvTrigger * trigger) override;

    // The item's model anew (the old one released first).
    void LoadModel();
    void AppearDirectly();
    void UpdateProximity();
    // The owner is present and is not the player.
    bool OwnerIsOther() const;

    AgentId  owner = 0;
    uint32_t itemId;
    HModel   carrier = nullptr;
    HModel   glow = nullptr;
};

// The item's record from the item client; false (record zeroed) for an item it does not hold.
struct AvItemRecord {
    uint32_t file;
    uint32_t type;
    uint32_t dye;
    uint32_t colorId;
    uint32_t flags;
};
bool AvItemRead(uint32_t item, AvItemRecord * out);

// Item record flags the view reads.
constexpr uint32_t AV_ITEM_FLAG_COMPOSITE = 0x4;
constexpr uint32_t AV_ITEM_FLAG_NO_NEAR_TAG = 0x8;
constexpr uint32_t AV_ITEM_FLAG_NO_GLOW = 0x2000;

// The drop and pick-up sounds of an item type.
uint32_t AvItemDropSound(uint32_t type);
uint32_t AvItemPickUpSound(uint32_t type);

// The view as an item view: null unless it is one, whatever its kind says.
CItemView * AvItemViewOf(CAgentView * view);
// Makes the item appear, on its carrier with `withDrop`.
void AvItemShow(CItemView * view, bool withDrop);
// After registration: shown at once unless a holder lets it go later.
void AvItemStart(CItemView * view);
// The module's lists.
CAvItemPairs & AvItemExpectedDrops();
CAvItemPairs & AvItemPickedUpPairs();
CAvItemPairs & AvGadgetHeldItems();
