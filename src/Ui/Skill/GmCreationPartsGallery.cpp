/*
 * Sets up a development screen with character dolls, an item image and a dye picker on one
 * backdrop, and logs the values behind them. The backdrop gets an extra procedure which, on each
 * render message, advances the pending composites and logs a doll's camera at a fixed draw count.
 * That procedure finds the dolls by child id, so the ids given at creation and the loop over the
 * doll table have to agree.
 */
#include "Ui/Skill/GmCreationPartsGallery.h"
#ifdef OV_DEV
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstColor.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Skill/GmCtlColorPick.h"
#include "Ui/Skill/GmCtlItemImage.h"
#include "Ui/Skill/GmDoll.h"

#include <iterator>
#include <string>

namespace IGmCreationPartsGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF101418;
constexpr uint32_t FIELD_PROFESSION = 3, FIELD_BODY = 5, FIELD_SEX = 6;
constexpr uint32_t DYES = 8, PICKER_ROWS = 2;
// The dolls take ids 1 to 4, directly below the item's 5. A fifth doll would collide with the item
// image.
constexpr uint32_t ITEM_CHILD = 5, PICKER_CHILD = 6, FIRST_DOLL_CHILD = 1;
constexpr uint32_t HOTKEY_ONE = 49;

// Bodies the generated composites build (race 0, profession 1), told apart by sex and body value.
struct CDoll {
    uint32_t sex;
    int32_t  body;
    uint32_t framing;
};
constexpr CDoll DOLLS[] = {{0, 0, 3}, {1, -8, 4}, {0, 7, 5}, {1, 0, 4}};

// Filled before the picker is created, since the picker's creation record points at this array.
uint32_t s_dyes[DYES];

uint32_t Word(const CDoll & d) {
    return CharCliAppearanceMakeField(FIELD_PROFESSION, 1) | CharCliAppearanceMakeField(FIELD_BODY, uint32_t(d.body)) |
           CharCliAppearanceMakeField(FIELD_SEX, d.sex);
}

// The composites the dolls wait for are built on each frame.
// Each doll's camera is traced once it has drawn 30 times.
void PendingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RENDER) {
        CpsUpdatePending(*reinterpret_cast<const float *>(data));
        for (uint32_t i = 0; i < std::size(DOLLS); ++i) {
            const GmDollCamera c = GmDollLastCamera(GmDollOfFrame(FrGetChild(msg->frame, FIRST_DOLL_CHILD + i)));
            // An exact match rather than a threshold: a doll past its 30th draw is not logged
            // again.
            if (c.drawn == 30)
                LogPrintA(0, "%s: creationparts doll %u camera eye %.3f %.3f %.3f target %.3f %.3f %.3f fov %.4f", TRACE,
                          i, double(c.eye.x), double(c.eye.y), double(c.eye.z), double(c.target.x),
                          double(c.target.y), double(c.target.z), double(c.fieldOfView));
        }
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IGmCreationPartsGallery

void GmCreationPartsGalleryCreate() {
    using namespace IGmCreationPartsGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    FrAttachProc(backdrop, PendingProc, 0);
    FrSubscribeMessage(backdrop, FR_MSG_RENDER);
    const Vec2 screen = FrGetRootClientSize();
    // On a 1280 x 800 screen each doll gets a 320 wide column and starts at height 360. It is 304
    // wide and 432 high, which leaves 8 units free on either side and at the far edge.
    const float dollWidth = screen.x / float(std::size(DOLLS)), dollBottom = screen.y * 0.45f;

    for (uint32_t i = 0; i < std::size(DOLLS); ++i) {
        const FrameId doll =
            FrCreate(backdrop, GM_DOLL_STYLE_FIXED_HEIGHT, FIRST_DOLL_CHILD + i, GmDollProc, 0, nullptr);
        FrSetPosition(doll, {dollWidth * float(i) + 8, dollBottom}, {dollWidth - 16, screen.y - dollBottom - 8});
        // The framing is the wheel's: the doll starts zoomed out on the whole figure.
        const GmDollMouse mouse{1, 0, DOLLS[i].framing};
        FrSendMessage(doll, GM_DOLL_SET_MOUSE, reinterpret_cast<uintptr_t>(&mouse), 0);
        FrSendMessage(doll, GM_DOLL_SET_APPEARANCE, Word(DOLLS[i]), 0);
        LogPrintA(0, "%s: creationparts doll %u word %08X framing %u", TRACE, i, Word(DOLLS[i]), DOLLS[i].framing);
        UiDevTraceNamed("doll-" + std::to_string(i), doll);
    }

    // Item 0 is an empty slot: with the backdrop suppressed, the frame is the one part drawn.
    const GmItemImageCreate image{GM_ITEM_IMAGE_NO_BACKDROP_2, 0, 0, GM_ITEM_KIND_INVENTORY};
    const FrameId item = FrCreate(backdrop, 0, ITEM_CHILD, GmCtlItemImageProc, uintptr_t(&image), nullptr);
    FrSetPosition(item, {16, screen.y * 0.1f}, {64, 64});
    FrSendMessage(item, GM_ITEM_IMAGE_SET_HOTKEY, HOTKEY_ONE, 0);
    UiDevTraceNamed("item", item);

    for (uint32_t i = 0; i < DYES; ++i) {
        s_dyes[i] = ConstGetItemColorSlot(i);
        // The same lookup the picker makes for item dyes, so the logged numbers are the ones its
        // swatches are tinted with.
        const ConstColorTransform c = ConstGetItemColorValues(s_dyes[i], CONST_ITEM_FLAG_DYED, 0);
        LogPrintA(0, "%s: creationparts dye %u code %u transform %.6f %.6f %.6f %.6f %.6f", TRACE, i, s_dyes[i],
                  double(c.offset), double(c.scale), double(c.hue), double(c.saturation), double(c.lightness));
    }
    const GmColorPickCreate pick{s_dyes, 0, 0, DYES, PICKER_ROWS, -1};
    const FrameId picker = FrCreate(backdrop, 0, PICKER_CHILD, GmCtlColorPickProc, uintptr_t(&pick), nullptr);
    const float pickerWidth = screen.x * 0.5f;
    // The 4 is the column count, 8 dyes over 2 rows, and makes the cells square: a picker 640 wide
    // becomes 320 high with swatches of 160. It has to change with DYES or PICKER_ROWS.
    FrSetPosition(picker, {screen.x * 0.3f, screen.y * 0.05f}, {pickerWidth, pickerWidth / 4 * PICKER_ROWS});
    UiDevTraceNamed("picker", picker);
    // The picker makes its swatches while it is being created, with ids from 0, so they can be
    // looked up at once.
    for (uint32_t i = 0; i < DYES; ++i)
        UiDevTraceNamed("swatch-" + std::to_string(i), FrGetChild(picker, i));
    FrBringToFront(backdrop);
}
#endif
