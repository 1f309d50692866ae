// Development builds: the placement trace line and solid backgrounds of demo frames.
#include "Ui/Controls/UiCtlDev.h"
#ifdef OV_DEV
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterial.h"
#include "Const/ConstFont.h"

#include <set>

void UiDevTracePlacement(const char owner[], FrameId frame) {
    Vec2 position, size, parent;
    FrGetRect(frame, &position, &size, &parent, nullptr);
    // Frames below the root's children say where they are on the screen.
    const FrameId up = FrGetParent(frame);
    if (up && FrGetParent(up)) {
        position = FrMapPoint(up, position, 0);
        parent = FrGetRootClientSize();
    }
    LogPrintA(0, "%s: frame %u at %.2f %.2f size %.2f %.2f in %.2f %.2f scale %.6f", owner, frame,
              double(position.x), double(position.y), double(size.x), double(size.y), double(parent.x),
              double(parent.y), double(FrGetUiScale()));
}

void UiDevTraceNotify(const char owner[], FrameId frame, const FrNotify & notify) {
    LogPrintA(0, "%s: frame %u notified by frame %u child %u code %u value %u", owner, frame, notify.frame,
              notify.childId, notify.code, notify.value);
}

void UiDevDrawSolid(FrameId frame, const FrBackgroundRecord & record, uint32_t argb) {
    HGrTexture texture = GrBuildSolidTexture(argb);
    const uint32_t blended = 7;
    // Modulated by the model colour (colour and alpha), so that the frame's alpha shows.
    const uint32_t tinted = 0x2 | 0x8 | 0x10;
    HGrMaterial material = GrMaterialCreate(1, &texture, &blended, &tinted, nullptr, nullptr, 0, 0);
    HandleClose(texture);
    const float uvStart[2] = {0, 0}, uvEnd[2] = {1, 1};
    FrDrawQuad(frame, record.rect, material, uvStart, uvEnd, record.layer, record.model);
    HandleClose(material);
}
uint32_t UiDevTextStyle() {
    constexpr uint32_t DEV_FONT = 30, DEV_STYLE = 30;
    constexpr uint32_t DEV_FONT_SIZE[2] = {18, 21};
    std::set<std::pair<uint32_t, uint32_t>> lists;
    for (uint32_t i = 0; i < CONST_FONTS; ++i)
        lists.insert({ConstGetFont(i)->family, ConstGetFont(i)->style});
    for (const auto & [fontSet, sizeStep] : lists)
        FrSetFontEntry(fontSet, sizeStep, DEV_FONT, 0, DEV_FONT_SIZE, 0, nullptr, nullptr);
    FrDefineTextStyle(DEV_STYLE, DEV_FONT, 0, 0xFFFFFFFF, nullptr);
    return DEV_STYLE;
}
#endif
