// Render targets, the back buffer and the hardware cursor.
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Gr/GrTexInt.h"

GrIdObject * IGrDev::Texture(HandleRec * texture) {
    return GrTextureRefFromHandle(texture)->data;
}

namespace IGrDev {

// Replaces the texture the device keeps for the target or cursor, after sending what came
// before; a texture (not its removal) needs no open scene.
GrIdObject * ReplaceTexture(GrDevice * device, TGrRef<GrIdObject> * kept, HandleRec * texture) {
    GrIdObject * object = nullptr;
    if (texture) {
        ASSERT(!device->sceneOpen);
        object = Texture(texture);
    }
    ApplyPending(device);
    Flush(device);
    kept->Reset(object);
    return object;
}

} // namespace IGrDev

void GrDeviceSetRenderTarget(HGrDevice device, HandleRec * texture, bool withDepth) {
    ASSERT(texture || withDepth);
    GrDevice * found = IGrDev::Resolve(device);
    GrIdObject * target = IGrDev::ReplaceTexture(found, &found->renderTarget, texture);
    auto * command = IGrDev::Append<DdiCmdSetRenderTarget>(found, DDI_BUFFER_MAIN, DDI_CMD_SET_RENDER_TARGET);
    command->textureId = target ? target->Id() : DDI_NO_TEXTURE;
    command->withDepth = withDepth;
    IGrDev::BeginScene(found);
    // What was drawn into the texture is sent before the back buffer is drawn on again.
    if (!target)
        IGrDev::EndScene(found);
}

uint32_t GrDeviceCheckRenderTargets(HGrDevice device, uint32_t count, HandleRec * const textures[]) {
    if (!count)
        return 0;
    // What the scene holds goes first, so that each flush's result is the selection's.
    GrDeviceEndScene(device);
    uint32_t works = 0;
    for (; works < count; ++works) {
        GrDeviceSetRenderTarget(device, textures[works], false);
        if (!GrDeviceEndScene(device))
            break;
    }
    GrDeviceEndScene(device);
    GrDeviceSetRenderTarget(device, nullptr, true);
    return works;
}

bool GrDeviceCopyBackBuffer(HGrDevice device, HandleRec * texture) {
    GrDevice * found = IGrDev::Resolve(device);
    ASSERT(!found->sceneOpen);
    IGrDev::Append<DdiCmdId>(found, DDI_BUFFER_MAIN, DDI_CMD_COPY_BACK_BUFFER)->id = IGrDev::Texture(texture)->Id();
    return IGrDev::Flush(found);
}

bool GrDeviceSetCursor(HGrDevice device, HandleRec * texture, int32_t hotX, int32_t hotY) {
    GrDevice * found = IGrDev::Resolve(device);
    // The back end reads the cursor's image at once.
    if (texture)
        GrTextureComplete(GrTextureRefFromHandle(texture));
    GrIdObject * cursor = IGrDev::ReplaceTexture(found, &found->cursor, texture);
    auto * command = IGrDev::Append<DdiCmdSetCursor>(found, DDI_BUFFER_MAIN, DDI_CMD_SET_CURSOR);
    command->textureId = cursor ? cursor->Id() : DDI_NO_TEXTURE;
    command->hotX = hotX;
    command->hotY = hotY;
    // Sent at once, so that the back end's answer is known.
    return IGrDev::Flush(found);
}
