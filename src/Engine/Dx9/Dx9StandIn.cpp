// Stands in for the texture, buffer, draw, state and overlay handlers until they are built.
#include "Engine/Dx9/Dx9Int.h"

// Fog and lights wait for the state module; the rest needs the modules not built yet.
DdiResult Dx9DdiPending(IDx9::DxDevice * device, const DdiCommand * command) {
    switch (command->type) {
    case DDI_CMD_SET_FOG:
    case DDI_CMD_SET_FOG_RANGE:
    case DDI_CMD_SET_LIGHT:
    case DDI_CMD_PERF_GRAPH_DATA:
        return DDI_OK;
    default:
        return device ? DDI_FAILED : DDI_NO_DEVICE;
    }
}

DdiResult Dx9DrawBatch(IDx9::DxDevice * device, const DdiCmdDrawBatch *) {
    return device ? DDI_FAILED : DDI_NO_DEVICE;
}

DdiResult Dx9ShaderPrepareMaterial(IDx9::DxDevice *, const DdiCmdId *) {
    return DDI_FAILED;
}

void Dx9TexTouch(IDx9::DxDevice *, const DdiCmdTouchTextures *) {}
void Dx9TexUpdate(IDx9::DxDevice *, const DdiCmdUpdateTexture *) {}
void Dx9TexRelease(IDx9::DxDevice *, uint32_t) {}
void Dx9BufReleaseGeoset(IDx9::DxDevice *, uint32_t) {}
void Dx9PerfReleaseGraph(IDx9::DxDevice *, uint32_t) {}
void Dx9ShaderRelease(IDx9::DxDevice *, uint32_t) {}
