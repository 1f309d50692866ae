// The gadget view: a placed world object with idle, activation and launch animations, the
// projectiles it fires, its team colours and the items it lets go when opened.
#pragma once
#include "AgentView/AvAgent.h"
#include "Base/rtl/List.h"

#include <cstdint>

// Gadget view flags.
enum : uint32_t {
    AV_GADGET_ACTIVATED  = 0x8000,
    AV_GADGET_UNSELECTABLE = 0x20000,
};

// Sequences and key points of gadget models.
constexpr uint32_t AV_GADGET_IDLE = 0x36F05E31;
constexpr uint32_t AV_GADGET_ACTIVATE = 0x35E6AE29;  // also the trigger parameter that lets items go
constexpr uint32_t AV_GADGET_LAUNCH = 0x6EBF21C4;
constexpr uint32_t AV_GADGET_LAUNCH_POINT = 0x884E;

// A word set waiting on one of the view's triggers: type 11 a projectile to launch, type 12 the
// gadget action to complete.
struct AvGadgetSubRecord {
    CListLink viewLink;
    CListLink triggerLink;
    uint32_t  type;
    uint32_t  key;     // type 11: the word kept unused; type 12: the action key
    float     flight;  // seconds
    uint32_t  effect;
    float     x, y;
    uint32_t  plane;
};

class CGadgetView final : public CAgentView {
public:
    CGadgetView(AgentId agent, uint32_t gadget);
    ~CGadgetView() override;
    void GetHighlight(uint32_t variant, AvHighlight * out) override;
    void GetNameTag(AvNameTag * tag, AvNameText * text) override;
    void ProcessTriggers() override;
    bool Animate(bool culled, float elapsed, ModelRenderList * models) override;
    bool CanSelect(uint32_t mask, float * priority) override;
    void OnEvent(const AvTrigger * trigger) override;

    void PlayActivate(uint32_t playFlags);
    void PlayIdle(uint32_t playFlags);
    void PlayLaunch();
    // The pending trigger of the kind, or a new one due now.
    AvTrigger * PendingTrigger(uint32_t kind);
    AvGadgetSubRecord * AddSubRecord(AvTrigger * trigger, uint32_t type);
    void SetColor(uint32_t color);
    void SetEmblem(uint32_t teamKey);
    void SetState(bool on);

    CListHead subRecords{ListMemberOffset(&AvGadgetSubRecord::viewLink)};
    uint32_t  gadgetId;
    uint32_t  gadgetFlags = 0;
};

// The view as a gadget view: null unless it is one, whatever its kind says.
CGadgetView * AvGadgetViewOf(CAgentView * view);

// The gadget client's record; null for a number it has not announced.
struct GdCliGadget;
const GdCliGadget * AvGadgetRecord(uint32_t gadget);
// The shut-down's steps: the items still waiting for a holder, then the gadgets' held items.
void AvGadgetsShutdown();
void AvGadgetHeldItemsShutdown();
