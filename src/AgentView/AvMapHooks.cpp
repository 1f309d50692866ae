// Facts about the current map that the views read, taken when the agent view starts.
#include "AgentView/AvUtil.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Const/ConstTypes.h"

namespace IAvMapHooks {

constexpr uint32_t NO_INSTANCE = 2;

uint32_t             s_instanceKind = NO_INSTANCE;
const ConstMission * s_map;
bool                 s_explorable;

} // namespace IAvMapHooks

void AvMapHooksInit() {
    IAvMapHooks::s_instanceKind = MsCliGetInstanceKind();
    IAvMapHooks::s_explorable = MsCliIsExplorable();
    const uint32_t map = MsCliGetMapId();
    // No map (between maps) reads as type 0 without flags.
    IAvMapHooks::s_map = map < CONST_MAP_NONE ? ConstGetMission(map) : nullptr;
}

void AvMapHooksShutdown() {
    IAvMapHooks::s_instanceKind = IAvMapHooks::NO_INSTANCE;
    IAvMapHooks::s_map = nullptr;
    IAvMapHooks::s_explorable = false;
}

uint32_t AvMapGetInstanceKind() {
    return IAvMapHooks::s_instanceKind;
}

uint32_t AvMapGetType() {
    return IAvMapHooks::s_map ? IAvMapHooks::s_map->type : 0;
}

uint32_t AvMapGetFlags() {
    return IAvMapHooks::s_map ? IAvMapHooks::s_map->flags : 0;
}

bool AvMapIsExplorable() {
    return IAvMapHooks::s_explorable;
}
