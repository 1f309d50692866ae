// The gadget client: the server's gadget definitions, one record per gadget agent (kind 2; kind 3
// carries no data), the gadget views and map props driven by the gadget messages, and the
// gadget notices and dialogs passed on to the UI.
#pragma once
#include "Engine/Agent/Agent.h"

#include <cstdint>
#include <optional>
#include <string>

constexpr unsigned GDCLI_PROP_SLOT = 14;
constexpr AgentKind GDCLI_KIND_GADGET = 2;
constexpr AgentKind GDCLI_KIND_NO_DATA = 3;
// Gadget numbers the server uses; message 266 and 267 refuse the others.
constexpr uint32_t GDCLI_GADGET_LIMIT = 65536;
constexpr uint32_t GDCLI_SEQUENCES = 26;

constexpr uint32_t UI_MSG_GADGET_NOTIFY = 0x100000A2;  // GdCliNotice
constexpr uint32_t UI_MSG_DIALOG_SHOW = 0x100000A4;    // GdCliNotice, text null when none

enum : uint32_t {
    GDCLI_FLAG_NO_VIEW     = 1u << 0,
    GDCLI_STATE_ACTIVE     = 1u << 0,
    GDCLI_STATE_SECOND     = 1u << 5,
};

struct GdCliNotice {
    uint32_t        zero;
    uint32_t        agent;
    const wchar_t * text;
};

// A gadget definition, by gadget number.
struct GdCliGadget {
    uint32_t                    modelFile;
    uint32_t                    flags;
    uint8_t                     smallValue;
    std::optional<std::wstring> name;
};

// A gadget agent's record.
struct GdCliRecord {
    AgentId                     agent;
    uint32_t                    flags;
    uint32_t                    gadget;
    uint32_t                    state;
    std::optional<std::wstring> name;
};

// What message 266 carries besides the number and the name.
struct GdCliGadgetInfo {
    uint32_t value1;  // model file
    uint32_t value2;  // flags
    uint8_t  kind;    // small value
    uint8_t  pad[3];
};
static_assert(sizeof(GdCliGadgetInfo) == 12);

bool  GdCliRegisterContextSlot();
void * GdCliContextCreate();
void  GdCliContextDestroy(void * context);

void GdCliGadgetKindFactory(AgentId agent, uint32_t identity, uint32_t reserved, AgKindEventFn * callback,
                            void ** record);
void GdCliNoDataKindFactory(AgentId agent, uint32_t identity, uint32_t reserved, AgKindEventFn * callback,
                            void ** record);
void GdCliGadgetKindEvent(const AgEvent * event);

// The number must lie within the gadgets announced so far (GdCliGetGadgetCount).
const GdCliGadget * GdCliGetGadget(uint32_t number);
uint32_t            GdCliGetGadgetCount();
// The agent must be a present gadget agent; null when neither it nor its gadget has a name.
const wchar_t *     GdCliGetGadgetName(AgentId agent);

// Handlers of the game server's gadget messages; numbers as the receive glue widened them.
void GdCliOnGadgetAdd(uint32_t number, const GdCliGadgetInfo * info, const wchar_t name[]);
void GdCliOnGadgetRemove(uint32_t number);
void GdCliOnGadgetNotify(uint32_t agent, const wchar_t text[]);
// The text assembled from the pieces before it, null when there were none.
void GdCliOnDialogShow(uint32_t agent, const wchar_t text[]);
void GdCliOnGadgetActivate(uint32_t agent);
void GdCliOnPropSequence(uint32_t prop, uint32_t sequence, uint32_t flags);
void GdCliOnPropColor(uint32_t prop, uint32_t color);
void GdCliOnPropTexture(uint32_t prop, uint32_t file);
void GdCliOnPropPaths(uint32_t prop, uint32_t stateBits, uint32_t mask);
void GdCliOnGadgetValue(uint32_t agent, uint32_t value);
void GdCliOnGadgetName(uint32_t agent, const wchar_t name[]);
void GdCliOnGadgetData(uint32_t agent, uint32_t teamKey);
void GdCliOnGadgetFlags(uint32_t agent, uint32_t flags);

struct HandleRec;
// The map's call when it prepares a prop texture given by message 275.
void GdCliTeamTextureCallback(HandleRec * texture, uint32_t teamKey, uint32_t flag);
