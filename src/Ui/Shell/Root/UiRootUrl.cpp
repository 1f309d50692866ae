// The confirmation before a web page opens: a box with a "do not ask again" check box for each
// kind of address (wiki or other), unless that kind's warning is off. The box keeps its own copy
// of the address as its user data.
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Root/UiRootParts.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Url.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Gr/GrDevice.h"
#include "Os/OsWindow.h"
#include "Text/Text.h"

#include <cstring>
#include <string>

namespace IUiRoot {
namespace {

// Opens a web address at once or after a yes/no box, depending on a preference chosen by the kind
// of address. OpenUrlAsked builds the box and gives it a heap copy of the address; UrlBoxNotified
// acts on the pressed button through that copy and deletes it when the box is destroyed. Opening
// and declining are both broadcast with the address.
constexpr PrefNumberId PREF_WARN_GENERIC = 67, PREF_WARN_WIKI = 68;
constexpr uint32_t     URL_BOX_STYLE = 0x2B000;
constexpr TextId TEXT_URL_WARNING = 68604, TEXT_WIKI_SPACE = 7, TEXT_WIKI_NOTE = 69099;
constexpr TextId TEXT_DONT_ASK = 68605, TEXT_YES = 23, TEXT_NO = 24;

// Used both to decide whether to ask and to store the check box, so silencing wiki addresses
// leaves the warning for others on.
PrefNumberId WarningOf(const char url[]) {
    return UiIsWikiUrl(url) ? PREF_WARN_WIKI : PREF_WARN_GENERIC;
}

// The reference points into the string the box owns and is valid only until the box's destroyed
// notification.
const std::string & BoxUrl(FrameId box) {
    const auto * url = reinterpret_cast<const std::string *>(FrGetUserData(box));
    ASSERT(url);
    return *url;
}

void Send(FrameId box, uint32_t message, const uint16_t * text) {
    FrSendMessage(box, message, reinterpret_cast<uintptr_t>(text), 0);
}

} // namespace

void OpenUrlNow(const char url[]) {
    ASSERT(url && *url);
    if (GrDeviceExists() && GrDeviceGetDisplayMode(nullptr) == GR_DISPLAY_FULLSCREEN)
        OsWindowMinimize(GrDeviceGetWindow(nullptr));
    UrlOpenA(url);
    // Listeners receive the caller's pointer, so url must stay alive until the broadcast returns.
    FrBroadcastMessage(UI_MSG_URL_OPENED, url, 0);
}

void OpenUrlAsked(FrameId root, const char url[]) {
    ASSERT(url && *url);
    if (!UiPrefNumber(WarningOf(url))) {
        OpenUrlNow(url);
        return;
    }
    // One box at a time: a new request replaces an unanswered one, which broadcasts neither
    // answer.
    if (const FrameId old = FrGetChild(root, UI_ROOT_URL_BOX))
        FrDestroy(old);
    const FrameId box = FrCreate(root, URL_BOX_STYLE, UI_ROOT_URL_BOX, UiCtlMsgBoxProc, 0, nullptr);
    FrAttachProc(box, UiCtlDlgProc, 0);
    TracePlace(box, "UrlBox");
    // The answer comes after this function has returned, when the caller's buffer may be gone,
    // hence the copy.
    FrSetUserData(box, reinterpret_cast<uintptr_t>(new std::string(url)));
    FrSendMessage(box, DLG_MSG_SET_CHECK, 0, 0);
    const uint16_t * text = TextEncodeId(TEXT_URL_WARNING);
    if (UiIsWikiUrl(url))
        text = TextConcatId(TextConcatId(text, TEXT_WIKI_SPACE), TEXT_WIKI_NOTE);
    Send(box, DLG_MSG_SET_TEXT, text);
    Send(box, DLG_MSG_SET_CAPTION_3, TextEncodeId(TEXT_DONT_ASK));
    Send(box, DLG_MSG_SET_CAPTION_5, TextEncodeId(TEXT_YES));
    Send(box, DLG_MSG_SET_CAPTION_2, TextEncodeId(TEXT_NO));
}

void UrlBoxNotified(FrameId box, uint32_t code) {
    switch (code) {
    case FR_NOTIFY_DESTROYED:
        // BoxUrl returns the very object made by new, so its address can be deleted. Clearing the
        // user data makes a later BoxUrl stop at its assert instead of reading freed memory.
        delete &BoxUrl(box);
        FrSetUserData(box, 0);
        break;
    case DLG_MSG_PRESSED_2: FrBroadcastMessage(UI_MSG_URL_DECLINED, BoxUrl(box).c_str(), 0); break;
    case DLG_MSG_PRESSED_5: {
        const std::string & url = BoxUrl(box);
        uint32_t checked = 0;
        FrSendMessage(box, DLG_MSG_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
        // The check box counts only together with yes; declining with it ticked stores nothing.
        // The stored 0 makes the next OpenUrlAsked for this kind skip the box.
        if (checked)
            UiPrefSetNumber(WarningOf(url.c_str()), 0);
        OpenUrlNow(url.c_str());
        break;
    }
    default: break;
    }
}

} // namespace IUiRoot
