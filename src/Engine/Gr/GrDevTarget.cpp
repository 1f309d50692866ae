// Render targets, the back buffer and the hardware cursor.
#include "Engine/Gr/grint.h"

GrIdObject * IGrDev::Texture(HandleRec * texture) {
    auto * object = static_cast<GrIdObject *>(HandleGetObject(texture, HandleKey("grtx")));
    ASSERT(object && object->Kind() == GR_KIND_TEXTURE);
    return object;
}

void GrDeviceSetRenderTarget(HGrDevice device, HandleRec * texture, bool withDepth) {
    ASSERT(texture || withDepth);
    GrDevice * found = IGrDev::Resolve(device);
    GrIdObject * target = nullptr;
    if (texture) {
        ASSERT(!found->sceneOpen);
        target = IGrDev::Texture(texture);
    }
    IGrDev::ApplyPending(found);
    IGrDev::Flush(found);
    found->renderTarget.Reset(target);
    auto * command = IGrDev::Append<DdiCmdSetRenderTarget>(found, DDI_BUFFER_MAIN, DDI_CMD_SET_RENDER_TARGET);
    command->textureId = target ? target->Id() : DDI_NO_TEXTURE;
    command->withDepth = withDepth;
    IGrDev::BeginScene(found);
    // What was drawn into the texture is sent before the back buffer is drawn on again.
    if (!target)
        IGrDev::EndScene(found);
}

bool GrDeviceCopyBackBuffer(HGrDevice device, HandleRec * texture) {
    GrDevice * found = IGrDev::Resolve(device);
    ASSERT(!found->sceneOpen);
    IGrDev::Append<DdiCmdId>(found, DDI_BUFFER_MAIN, DDI_CMD_COPY_BACK_BUFFER)->id = IGrDev::Texture(texture)->Id();
    return IGrDev::Flush(found);
}

void GrDeviceSetCursor(HGrDevice device, HandleRec * texture, int32_t hotX, int32_t hotY) {
    GrDevice * found = IGrDev::Resolve(device);
    GrIdObject * cursor = nullptr;
    if (texture) {
        ASSERT(!found->sceneOpen);
        cursor = IGrDev::Texture(texture);
    }
    IGrDev::ApplyPending(found);
    IGrDev::Flush(found);
    found->cursor.Reset(cursor);
    auto * command = IGrDev::Append<DdiCmdSetCursor>(found, DDI_BUFFER_MAIN, DDI_CMD_SET_CURSOR);
    command->textureId = cursor ? cursor->Id() : DDI_NO_TEXTURE;
    command->hotX = hotX;
    command->hotY = hotY;
}
