// The install-location window: where the installed copy lives, and what to do with it.
#include "Net/Game/Download/DnInstall.h"
#include "Net/Game/Download/DnDlg.h"
#include "Base/rtl/Str.h"
#include "Os/OsPath.h"
#include "Os/OsThread.h"

namespace IDnInstall {

enum : uint32_t {
    TEXT_INSTALLED_AT = 0,
    TEXT_WHAT_TO_DO = 1,
    TEXT_CAFE = 2,
    TEXT_RUN = 3,
    TEXT_REINSTALL = 4,
    TEXT_UNINSTALL = 5,
    TEXT_PATCH = 6,
};

constexpr AlertColour BLUE = DnRgb(0, 0, 207);
constexpr uint32_t CHOICE_FLAGS = ALERT_TEXT_HEIGHT_18;

// Each choice is 24 pixels high, so the rows at 264, 288 and 312 adjoin without overlapping.
CDnControl * Choice(uint32_t id, int32_t y0, uint32_t text) {
    return DnLink(id, {54, y0, 502, y0 + 24}, DN_GREY, DN_LIGHT, CHOICE_FLAGS, ConstGetEmbeddedText(text));
}

} // namespace IDnInstall

// Blocks until a choice is clicked or the window is closed. A window that cannot be made gives the
// same answer as a closed one.
uint32_t DnCheckInstallLocation(const wchar_t installedPath[], bool question, uint32_t cafeFlag) {
    using namespace IDnInstall;
    CDnDialog window;
    if (!window.Create())
        return DN_INSTALL_CLOSED;
    // A UTF-16 unit takes at most three bytes in UTF-8, so the longest path fits.
    char path[OS_PATH_CHARS * 3];
    StrWideToUtf8(path, installedPath, sizeof(path));
    window.AddPageBase();
    window.Add({DnText(0, {54, 180, 502, 204}, DN_GREY, ALERT_TEXT_HEIGHT_18, ConstGetEmbeddedText(TEXT_INSTALLED_AT)),
                DnFill({54, 204, 466, 228}, DnRgb(136, 144, 148)), DnFrame({54, 204, 466, 228}, DnRgb(64, 64, 64)),
                DnImage({61, 208, 77, 224}, DN_PICTURE_FOLDER), DnText(0, {81, 208, 464, 226}, DN_BLACK, 0, path)});
    // With the question set, id 1 is not offered and cafeFlag has no effect; the other two choices
    // keep their places.
    if (question) {
        window.Add({DnText(0, {54, 264, 502, 288}, DN_GREY, CHOICE_FLAGS, ConstGetEmbeddedText(TEXT_WHAT_TO_DO))});
    } else {
        // cafeFlag changes wording and colour but not the id: the first choice still returns
        // DN_INSTALL_RUN_INSTALLED.
        window.Add({DnText(0, {54, 240, 502, 264}, cafeFlag ? BLUE : DN_GREY, CHOICE_FLAGS,
                           ConstGetEmbeddedText(cafeFlag ? TEXT_CAFE : TEXT_WHAT_TO_DO)),
                    Choice(1, 264, cafeFlag ? TEXT_PATCH : TEXT_RUN)});
    }
    window.Add({Choice(2, 288, TEXT_REINSTALL), Choice(3, 312, TEXT_UNINSTALL)});
    // DN_INSTALL_CLOSED doubles as "nothing chosen yet", so leaving the loop through a closed
    // window already holds the right result.
    uint32_t choice = DN_INSTALL_CLOSED;
    while (choice == DN_INSTALL_CLOSED && window.Pump()) {
        const uint32_t id = window.TakeCommand();
        // Ids are one above the returned values: a click on id 2 returns 1, DN_INSTALL_REINSTALL.
        if (id >= 1 && id <= 3)
            choice = id - 1;
        else
            OsSleep(DN_PUMP_MS);
    }
    window.Destroy();
    return choice;
}
