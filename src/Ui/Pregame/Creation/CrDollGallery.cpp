/*
 * Builds a development scene around one creation context: a host frame filling a backdrop, a
 * hidden frame that logs the items it is sent, the appearance doll and the item colour group.
 * CrDollGalleryCreate makes the context first, seeds the inventory through Dress, reports the
 * pieces as arrived, and only then creates the two panels that take the context as their
 * parameter. From there HostProc carries the scene: it ticks the context on updates, logs option
 * changes and destroys the context with the host. The context pointer is file-wide, so one gallery
 * can be open at a time.
 */
#include "Ui/Pregame/Creation/CrDollGallery.h"
#ifdef OV_DEV
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Item/ItCliModel.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Pregame/Creation/CrContext.h"
#include "Ui/Pregame/Creation/CrEquipment.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"

#include <cwchar>
#include <string>
#include <utility>

namespace ICrDollGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF101418;
constexpr uint32_t HOST_CHILD = 1, PREGAME_CHILD = 20, DOLL_CHILD = 4, COLOR_CHILD = 5;
constexpr AgentId  OWNER = 1;
constexpr uint32_t EQUIPMENT_WIRE = 100, EQUIPMENT_SLOTS = 9;
constexpr uint32_t PLACE_FILL = FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP;

// equipSlot is both the place in the equipment bag and the index CrDownloadIcon looks up: item 12
// in slot 2 gets icon cell 2.
struct CPiece {
    uint32_t item, equipSlot, file;
};
// The head's file is the indicator's own icons, which the archive holds; the others' files are
// nowhere.
constexpr CPiece PIECES[] = {{11, 4, CR_ART_DOWNLOAD_ICONS}, {12, 2, 3900012}, {13, 3, 3900013}, {14, 5, 3900014}};

CCrContext * s_context;

void PregameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == UI_PREGAME_SET_CREATION_ITEM) {
        const auto & item = *reinterpret_cast<const UiPregameItem *>(data);
        LogPrintA(0, "%s: crdoll wear %u %u", TRACE, item.item, item.slot);
    }
    FrDefaultProc(msg, data, result);
}

// Stands in for the server: the creation character's equipment.
void Dress() {
    // An inventory the owner already has is reused. The bag is made only together with a new
    // inventory, so the lookup by wire id further down relies on bag 100 being registered in both
    // cases.
    ItCliInventory * inventory = ItCliInvGet(OWNER);
    if (!inventory) {
        inventory = ItCliInvCreate(OWNER, false);
        ItCliBag * bag = ItCliBagAlloc();
        ItCliBagSetup(bag, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, EQUIPMENT_WIRE, EQUIPMENT_SLOTS, nullptr);
        ItCliInvAddBag(inventory, bag);
    }
    ItCliBag * bag = ItCliBagFindByWireId(EQUIPMENT_WIRE);
    ASSERT(bag);
    for (const CPiece & piece : PIECES) {
        // Skipping known items keeps a repeated call from placing a piece twice.
        if (ItCliItemExists(piece.item))
            continue;
        const ItCliUpdate update = {piece.item, piece.file, 0, 0, 0, 0, 0, 0, 0};
        bool existed = false;
        ItCliInvPlaceItem(inventory, ItCliItemUpdate(&update, &existed), bag, piece.equipSlot);
    }
}

void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_UPDATE: CrContextTick(s_context); break;
    case CR_MSG_OPTIONS_CHANGED:
        // The mask has every bit set, so no option is filtered out of the logged value.
        LogPrintA(0, "%s: crdoll options %u", TRACE, CrContextTestOptions(s_context, ~0u));
        break;
    // std::exchange empties s_context before the context is destroyed, which lets the assertion in
    // CrDollGalleryCreate pass when the gallery is opened again.
    case FR_MSG_DESTROY:
        // The doll and group went before: the context they read goes last.
        CrContextDestroy(std::exchange(s_context, nullptr));
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace ICrDollGallery

void CrDollGalleryCreate() {
    using namespace ICrDollGallery;
    ASSERT(!s_context);
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    const FrameId host = FrCreate(backdrop, 0, HOST_CHILD, HostProc, 0, nullptr);
    FrSetPlacementRecord(host, {PLACE_FILL, {0, 0, 0, 0}});
    const FrameId pregame = FrCreate(host, FR_STYLE_HIDDEN, PREGAME_CHILD, PregameProc, 0, nullptr);
    // The context is given the hidden frame, so that frame has to be created before it.
    s_context = CrContextCreate(pregame);
    CrContextStart(s_context, false);
    CrContextSetStep(s_context, CR_STEP_BODY);
    // The items need their inventory records before the context is told below that they arrived.
    Dress();
    for (const CPiece & piece : PIECES)
        CrContextItemArrived(s_context, piece.item);
    // The casts give both messages one type, which the braced list needs to be deduced. HostProc
    // hands s_context on for both, so the subscription waits until the context exists.
    for (uint32_t message : {uint32_t(FR_MSG_UPDATE), uint32_t(CR_MSG_OPTIONS_CHANGED)})
        FrSubscribeMessage(host, message);
    const FrameId doll = FrCreate(host, 0, DOLL_CHILD, CrAppearanceDollProc, reinterpret_cast<uintptr_t>(s_context),
                                  L"Doll");
    const FrameId colors = FrCreate(host, 0, COLOR_CHILD, CrItemColorProc, reinterpret_cast<uintptr_t>(s_context),
                                    L"ItemColor");
    for (FrameId frame : {doll, colors})
        FrSetPlacementRecord(frame, {PLACE_FILL, {0, 0, 0, 0}});
    UiDevTraceNamed("doll", doll);
    UiDevTraceNamed("download", FrGetChild(doll, CR_DOLL_CHILD_DOWNLOAD));
    const wchar_t * pickers[CR_ITEM_COLOR_PICKERS] = {L"Head", L"Torso", L"Legs", L"Hands", L"Feet"};
    // A picker's child id equals its index in the names. The string is built by narrowing each
    // wide character, which is lossless for these plain ASCII names.
    for (uint32_t slot = 0; slot < CR_ITEM_COLOR_PICKERS; ++slot)
        UiDevTraceNamed(std::string(pickers[slot], pickers[slot] + wcslen(pickers[slot])), FrGetChild(colors, slot));
    UiDevTraceNamed("showhead", FrGetChild(FrGetChild(colors, 0), CR_PICK_CHILD_SHOW_HEAD));
    FrBringToFront(backdrop);
}
#endif
