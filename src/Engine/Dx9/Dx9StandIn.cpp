// Stands in for the game window, device life, frame, texture, buffer, draw, state and overlay handlers until they are built.
#include "Engine/Dx9/Dx9Int.h"

// A slot opens as far as the binding and the adapter's record; no game window exists yet.
DdiResult Dx9DevOpen(IDx9::DxDevice * device, const DdiCmdCreateDevice * command) {
    device->displayMode = 1;
    if (!Dx9BindAcquire())
        return DDI_NO_D3D;
    // The adapter's record is copied when the index is valid; either way there is no window.
    Dx9EnumGetAdapter(command->adapter, &device->adapter);
    return DDI_NO_DEVICE;
}

DdiResult Dx9DevTeardown(IDx9::DxDevice *) {
    Dx9BindRelease();
    return DDI_OK;
}

// Without a window nothing is applied or destroyed; the rest needs a Direct3D device.
DdiResult Dx9DdiPending(IDx9::DxDevice * device, const DdiCommand * command) {
    switch (command->type) {
    case DDI_CMD_DESTROY_WINDOW:
    case DDI_CMD_DISABLE_FEATURES:
    case DDI_CMD_GET_WINDOW:
    case DDI_CMD_SET_FOG:
    case DDI_CMD_SET_FOG_RANGE:
    case DDI_CMD_IME_CONTROL:
    case DDI_CMD_APPLY_CHANGES:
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
