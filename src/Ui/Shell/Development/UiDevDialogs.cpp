// The windows trace where the screen checks find them: the colour names of the text styles'
// window, the maximum-distance slider and the derived distances of the sound window.
#include "Ui/Shell/Development/UiDevDialogs.h"
#ifdef OV_DEV
#include "App/MainDev.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Shell/Development/DlgDevSound.h"
#include "Ui/Shell/Development/DlgDevText.h"
#include "Ui/Shell/Root/UiRoot.h"

namespace IUiDevDialogs {
namespace {

constexpr uint32_t TEXT_CHILD = 17;
constexpr float    TEXT_WIDTH = 0.8f, TEXT_HEIGHT = 0.9f;
// The text window's list: a sample and a description per style, then the colour names.
constexpr uint32_t FIRST_COLOR_ITEM = 30, COLOR_ITEMS = 15;

void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement("UiDevDialogs", msg->frame);
    FrDefaultProc(msg, data, result);
}

void Traced(const char name[], FrameId frame) {
    LogPrintA(0, "UiDevDialogs: %s is frame %u", name, frame);
    FrAttachProc(frame, TraceProc, 0);
}

// Centred in the root at its own size.
void Centre(FrameId frame, Vec2 size) {
    FrSetPlacementRecord(frame, {0, {size.x / 2, size.y / 2, size.x / 2, size.y / 2}});
    FrBringToFront(frame);
}

void OpenText(FrameId root) {
    const FrameId dialog = FrCreate(root, 0, TEXT_CHILD, DlgDevTextProc, 0, L"DlgDevText");
    Traced("DlgDevText", dialog);
    const FrameId list = FrGetChild(dialog, 0);
    Traced("view", list);
    // Scrolling moves the content: the items keep their places in it.
    Traced("content", FrGetChild(FrGetChild(list, CTL_VIEW_CHILD_VIEWPORT), 0));
    for (uint32_t i = 0; i < FIRST_COLOR_ITEM + COLOR_ITEMS; ++i) {
        FrameId item = 0;
        FrSendMessage(list, CTL_FRAME_LIST_GET_ITEM, i, reinterpret_cast<uintptr_t>(&item));
        const std::string name = (i < FIRST_COLOR_ITEM ? "item-" : "colour-") + std::to_string(i);
        Traced(name.c_str(), item);
        // A development archive holds no font files: the descriptions and the colour names show
        // in the built-in font (the mark-up still colours the names).
        if (i >= FIRST_COLOR_ITEM || i % 2)
            FrSetTextStyle(item, UiDevTextStyle());
    }
    // Most of the screen: the list scrolls.
    const Vec2 screen = FrGetRootClientSize();
    Centre(dialog, {screen.x * TEXT_WIDTH, screen.y * TEXT_HEIGHT});
}

void OpenSound(FrameId root) {
    DlgDevSoundOpen(root);
    const FrameId dialog = FrGetChild(root, DLG_DEV_SOUND_CHILD);
    Traced("DlgDevSound", dialog);
    Traced("MaxDist", FrGetChild(dialog, DLG_DEV_SOUND_MAX + 1));
    Centre(dialog, FrMeasureDefault(dialog));
}

} // namespace
} // namespace IUiDevDialogs

void UiDevDialogsOpen() {
    if (MainDevDlgText())
        IUiDevDialogs::OpenText(UiRootGet());
    if (MainDevDlgSound())
        IUiDevDialogs::OpenSound(UiRootGet());
}
#endif
