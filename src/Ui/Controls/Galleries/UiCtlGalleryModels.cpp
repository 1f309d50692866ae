// Development builds: the models gallery. The model view shows the generated content's textured
// box (the screen check imports the build's model folder and checks the id) from an eye far enough
// that its animation keeps it in view, lit by an orange light with a dim white second colour;
// "move" turns the camera by a new target (message 75) and traces it; the web link leads to a
// guild's wiki page. The trace names the frames, the view's model, eye, target and light.
#include "Ui/Controls/Galleries/UiCtlGalleryModels.h"
#ifdef OV_DEV
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Views/Ctl3dModel.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Text/UiCtlWebLink.h"

#include <string>

namespace IUiCtlGalleryModels {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF101010;
constexpr uint32_t VIEW_CHILD = 1, LINK_CHILD = 2, MOVE_CHILD = 3;
constexpr uint32_t BOX_FILE = 124700;  // the textured box in the generated content
constexpr Vec3     EYE{14.4f, -19.2f, -9.6f};
constexpr Vec3     TARGET{0, 0, 0}, MOVED_TARGET{2.0f, 0, 0};
constexpr Vec3     LIGHT_TRAVELS{0, 1, 0};
constexpr uint8_t  MAIN_RGB[3] = {255, 160, 64}, SECOND_RGB[3] = {255, 255, 255};
constexpr float    MAIN_INTENSITY = 0.8f, SECOND_INTENSITY = 0.2f;
const wchar_t      GUILD[] = L"Moss and Ember";

FrameId s_view;

void TraceVector(const char what[], const Vec3 & v) {
    LogPrintA(0, "%s: models %s %.3f %.3f %.3f", TRACE, what, double(v.x), double(v.y), double(v.z));
}

// The move button's click turns the camera; the view shows it at its next drawing.
void MovesProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.childId == MOVE_CHILD && notify.code == CTL_TEXT_BTN_CLICKED) {
            FrSendMessage(s_view, CTL_3D_MODEL_SET_TARGET, reinterpret_cast<uintptr_t>(&MOVED_TARGET), 0);
            TraceVector("target", MOVED_TARGET);
        }
    }
    FrDefaultProc(msg, data, result);
}

FrameId Named(const char name[], FrameId frame, Vec2 position, Vec2 size) {
    FrSetPosition(frame, position, size);
    UiDevTraceNamed(name, frame);
    return frame;
}

} // namespace
} // namespace IUiCtlGalleryModels

void UiCtlGalleryModelsCreate() {
    using namespace IUiCtlGalleryModels;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    FrAttachProc(backdrop, MovesProc, 0);

    s_view = Named("view", FrCreate(backdrop, 0, VIEW_CHILD, Ctl3dModelProc, 0, nullptr), {40, 160}, {320, 240});
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(BOX_FILE, name);
    Ctl3dModelSetModel(s_view, name);
    Ctl3dModelSetLight(s_view, LIGHT_TRAVELS, SECOND_RGB, SECOND_INTENSITY, MAIN_RGB, MAIN_INTENSITY);
    Ctl3dModelSetVector(s_view, EYE);
    FrSendMessage(s_view, CTL_3D_MODEL_SET_TARGET, reinterpret_cast<uintptr_t>(&TARGET), 0);
    LogPrintA(0, "%s: models file %u", TRACE, BOX_FILE);
    TraceVector("eye", EYE);
    TraceVector("target", TARGET);
    LogPrintA(0, "%s: models light %u %u %u %.3f second %u %u %u %.3f travels %.3f %.3f %.3f", TRACE, MAIN_RGB[0],
              MAIN_RGB[1], MAIN_RGB[2], double(MAIN_INTENSITY), SECOND_RGB[0], SECOND_RGB[1], SECOND_RGB[2],
              double(SECOND_INTENSITY), double(LIGHT_TRAVELS.x), double(LIGHT_TRAVELS.y), double(LIGHT_TRAVELS.z));

    const std::wstring caption = UiDevLiteral(L"move");
    Named("move",
          FrCreate(backdrop, 0, MOVE_CHILD, CtlTextBtnProc, reinterpret_cast<uintptr_t>(caption.c_str()), nullptr),
          {40, 100}, {120, 30});

    const FrameId link = Named("link", FrCreate(backdrop, 0, LINK_CHILD, UiCtlWebLinkProc, 0, nullptr), {420, 300},
                               {240, 30});
    FrSendMessage(link, UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(GUILD), 0);
    const std::wstring text = UiDevLiteral(L"guild page");
    FrSendMessage(link, UI_WEB_LINK_SET_TEXT, reinterpret_cast<uintptr_t>(text.c_str()), 0);
    FrBringToFront(backdrop);
}
#endif
