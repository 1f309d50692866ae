// The development demo of the frames (-devuidemo): a black full-screen background, three solid
// panels anchored lower-left, upper-right and centred, a popup over two of them and an overlay
// at half alpha over the popup. Each frame logs its rectangle once laid out.
#include "Ui/UiDemo.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterial.h"

namespace IUiDemo {

struct CPanel {
    const char * name;
    uint32_t     style;
    uint32_t     argb;
    FrPlacement  placement;
};

constexpr uint32_t LOWER_LEFT = FR_PLACE_LEFT | FR_PLACE_BOTTOM;
constexpr uint32_t UPPER_RIGHT = FR_PLACE_RIGHT | FR_PLACE_TOP;
constexpr uint32_t CENTRED = 0;

// Placement values per axis: lower-left, the edges from the lower-left corner; upper-right, the
// edges back from the upper-right corner; centred, the lower edge below and the upper edge above
// the centre.
constexpr CPanel PANELS[] = {
    {"panel-lower-left", 0, 0xFFC03030, {LOWER_LEFT, {40, 40, 280, 220}}},
    {"panel-upper-right", 0, 0xFF30A040, {UPPER_RIGHT, {280, 220, 40, 40}}},
    {"panel-centre", 0, 0xFF3050C0, {CENTRED, {120, 90, 120, 90}}},
    // Over the lower-left panel's upper right corner and the centred panel's lower left.
    {"popup", FR_STYLE_POPUP, 0xFFE0C020, {CENTRED, {300, 180, -60, -20}}},
    {"overlay", FR_STYLE_OVERLAY, 0xFFFFFFFF, {CENTRED, {260, 150, -100, -50}}},
};
constexpr float OVERLAY_ALPHA = 0.5f;

void PanelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto * record = reinterpret_cast<const FrBackgroundRecord *>(data);
        const uint32_t argb = uint32_t(FrGetUserData(msg->frame));
        HGrTexture texture = GrBuildSolidTexture(argb);
        const uint32_t blended = 7;  // so that the frame's alpha shows
        HGrMaterial material = GrMaterialCreate(1, &texture, &blended, nullptr, nullptr, nullptr, 0, 0);
        HandleClose(texture);
        const float uvStart[2] = {0, 0}, uvEnd[2] = {1, 1};
        FrDrawQuad(msg->frame, record->rect, material, uvStart, uvEnd, record->layer, record->model);
        HandleClose(material);
        return;
    }
    if (msg->message == FR_MSG_RECT_CHANGED) {
        Vec2 position, size, parent;
        FrGetRect(msg->frame, &position, &size, &parent, nullptr);
        LogPrintA(0, "UiDemo: frame %u at %.2f %.2f size %.2f %.2f in %.2f %.2f scale %.6f", msg->frame,
                  double(position.x), double(position.y), double(size.x), double(size.y), double(parent.x),
                  double(parent.y), double(FrGetUiScale()));
    }
    FrDefaultProc(msg, data, result);
}

} // namespace IUiDemo

void UiDemoCreate() {
    using namespace IUiDemo;
    FrCreate(0, FR_STYLE_FILL, 0, FrLayerColorProc, 0, nullptr);
    for (const CPanel & panel : PANELS) {
        const FrameId frame = FrCreate(0, panel.style, 0, PanelProc, 0, nullptr);
        FrSetUserData(frame, panel.argb);
        FrSetPlacementRecord(frame, panel.placement);
        LogPrintA(0, "UiDemo: %s is frame %u, colour %08X", panel.name, frame, panel.argb);
        if (panel.style & FR_STYLE_OVERLAY)
            FrSetAlpha(frame, OVERLAY_ALPHA);
    }
}
