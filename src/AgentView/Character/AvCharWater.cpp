// A character going into the water and out of it: the highlighted character's splash of the
// map's water kind and the ripple that follows it while it wades (the ghost registered for its
// agent), and the ripple's end when it leaves the water.
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Effects/AvGhost.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/File.h"
#include "Engine/Map/Map.h"

namespace IAvCharWater {

constexpr uint32_t WATER_KINDS = 4;
// By water kind: the splash that follows the character, and its ripple (0: none).
constexpr uint32_t SPLASHES[WATER_KINDS] = {0, 0x0100A922, 0x0101233E, 0};
constexpr uint32_t RIPPLES[WATER_KINDS] = {0, 0x0100A786, 0x0101233D, 0x010234AD};

} // namespace IAvCharWater

using namespace IAvCharWater;

void AvCharWaterChanged(CCharView * view) {
    if (!(view->viewFlags & AV_CHAR_IN_WATER)) {
        if (const auto hook = AvCharGetHooks().ghostEnd)
            hook(view);
        return;
    }
    if (!(view->viewFlags & AV_CHAR_HIGHLIGHTED))
        return;
    const uint32_t kind = MapEnvGetWaterMode();
    if (kind >= WATER_KINDS) {
        AvLogPrintf(2, L"Agent %u: water kind %u unknown", view->agent, kind);
        return;
    }
    if (SPLASHES[kind])
        view->AttachEffectGhostFile(SPLASHES[kind], 0, AV_GHOST_FOLLOWS);
    if (RIPPLES[kind]) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(RIPPLES[kind], name);
        // Registered under the agent, so that the movement step finds it to change its sequence.
        view->AttachEffectGhost(name, 0, view->animState & AV_ANIM_MOVING ? AV_CHAR_SEQ_WADE : AV_CHAR_SEQ_STILL_WATER,
                                AV_GHOST_FOREVER, AV_GHOST_FLAG_WATER);
    }
}
