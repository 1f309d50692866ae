/*
 * Fills a rectangle in a frame's layer by wrapping a solid texture in a one-texture material and
 * drawing a quad with it.
 */
#include "Ui/Controls/UiCtlFill.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterial.h"

void UiCtlFillRect(FrameId frame, const FrRect & rect, uint32_t argb, uint32_t layer, HandleRec ** model) {
    HGrTexture texture = GrBuildSolidTexture(argb);
    const uint32_t blended = 7;
    const uint32_t tinted = 0x2 | 0x8 | 0x10;
    HGrMaterial material = GrMaterialCreate(1, &texture, &blended, &tinted, nullptr, nullptr, 0, 0);
    HandleClose(texture);
    const float uvStart[2] = {0, 0}, uvEnd[2] = {1, 1};
    FrDrawQuad(frame, rect, material, uvStart, uvEnd, layer, model);
    // Both local handles are closed here, so repeated fills do not pile up references.
    HandleClose(material);
}
