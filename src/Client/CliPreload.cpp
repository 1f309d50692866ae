// Model preloading for the character clients: the model library starts fetching a model file
// that a skill or an equipped item will show.
#include "Client/CliPending.h"
#include "Engine/Model/MdlPreload.h"

#ifdef OV_DEV
#include "AgentView/Objects/AvItem.h"

#include <cstdio>
#endif

bool CliPreloadModel(const wchar_t name[]) {
#ifdef OV_DEV
    char line[48];
    std::snprintf(line, sizeof line, "ModelPreload(%u)", FileNameToId(name));
    AvDevCall(line);
#endif
    return ModelPreload(name) != 0;
}
