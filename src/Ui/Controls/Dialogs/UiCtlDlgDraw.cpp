// The standard window's art: border or title bar and body, the tint behind the body, the
// caption with its key name and the close button; and the shared close-button list.
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/UiCtlFill.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrModel.h"

#include <cwchar>

namespace IUiCtlDlg {
namespace {

// Paints the standard window layer by layer, skipping the layers the record does not ask for. An
// untitled window gets a single border; a titled one gets a bar above a body, with the tint
// beneath and the caption on top. Both can carry the close button, placed by the same CloseSquare
// that hit testing uses. Its images sit in one shared list, which must be created before the first
// draw and released afterwards.
constexpr uint32_t FRAME_LAYER = 1, TINT_LAYER = 0, CLOSE_LAYER = 2, CAPTION_LAYER = 3;
constexpr uint32_t BLEND = 7, FAINT_ALPHA = 80;
constexpr float    BODY_TEXTURE[2] = {128, 128}, TITLE_TEXTURE[2] = {128, 32};
constexpr float    TITLE_HEIGHT = 32;
constexpr uint32_t CAPTION_LAYOUT = 20, CAPTION_STYLE = 1, CAPTION_FLAGS = 64, CAPTION_COLOR = 0xffdcdcdc;
constexpr size_t   CAPTION_CHARS = 64;
constexpr ImgSize  CLOSE_CELL{16, 16}, CLOSE_SHEET{64, 16};

HFrameImageList s_close;

// The mask has one bit per layer number: layer 3 is bit 0x8.
bool Redrawn(const FrContentRecord & record, uint32_t layer) {
    return record.layers & (1u << layer);
}

uint32_t BodyArt(uint32_t flags, uint32_t tint) {
    const uint32_t resize = flags & (UI_DLG_RESIZE_A | UI_DLG_RESIZE_B);
    if (!resize)
        return UI_ART_DLG_BODY;
    // Tested before the resize flags, so a tinted window has the same art whichever of them is
    // set. Only the alpha byte counts: 0x80ff0000 is a tint, 0x00ff0000 is none.
    if (tint >> 24)
        return UI_ART_DLG_TINTED;
    if (resize == (UI_DLG_RESIZE_A | UI_DLG_RESIZE_B))
        return UI_ART_DLG_RESIZABLE;
    return resize == UI_DLG_RESIZE_A ? UI_ART_DLG_RESIZABLE_A : UI_ART_DLG_RESIZABLE_B;
}

void DrawCaption(FrameId frame, uint32_t flags, const FrRect & outer) {
    const wchar_t * caption = FrGetCaption(frame);
    const wchar_t * key = FrGetCaptionKey(frame);
    wchar_t text[CAPTION_CHARS + 1];
    // A null or empty key leaves out the brackets: caption Map with key M reads "Map  [M]",
    // without a key just "Map". A null caption counts as empty.
    if (key && *key)
        std::swprintf(text, CAPTION_CHARS + 1, L"%ls  [%ls]", caption ? caption : L"", key);
    else
        std::swprintf(text, CAPTION_CHARS + 1, L"%ls", caption ? caption : L"");
    // With a close button the text stops 4 short of its square, whose left edge is 24 from the
    // frame's right side in a titled window.
    const float right = outer.x1 - ((flags & UI_DLG_CLOSE_BUTTON) ? 28 : 16);
    const FrRect rect{outer.x0 + 16, outer.y1 - 20, right, outer.y1};
    FrDrawText(frame, text, uint32_t(std::wcslen(text)), rect, CAPTION_LAYOUT, CAPTION_STYLE, CAPTION_FLAGS,
               CAPTION_COLOR, nullptr, CAPTION_LAYER);
}

void DrawClose(FrameId frame, uint32_t flags, const FrContentRecord & record) {
    const FrRect & outer = record.frame;
    const FrRect square = CloseSquare(flags, outer.x1 - outer.x0, outer.y1 - outer.y0);
    // CloseSquare answers relative to the frame's corner, so the corner is added back to get
    // drawing coordinates.
    const FrRect rect{outer.x0 + square.x0, outer.y0 + square.y0, outer.x0 + square.x1, outer.y0 + square.y1};
    uint32_t entry = UI_DLG_CLOSE_NORMAL;
    // The pressed look needs the pointer still over the button; once it is dragged off, the normal
    // entry shows again.
    if (record.hoverPart == FR_HIT_CLOSE)
        entry = record.pressedPart == FR_HIT_CLOSE ? UI_DLG_CLOSE_PRESSED : UI_DLG_CLOSE_HOVERED;
    FrDrawImageListEntry(frame, rect, s_close, entry, CLOSE_LAYER, nullptr);
}

} // namespace

void DrawBorder(FrameId frame, const FrRect & rect, uint32_t art, const float textureSize[2], uint32_t blend, uint32_t layer,
                uint32_t alpha) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(art, name);
    HandleRec * model = nullptr;
    // The model is requested only when it has to be tinted; at 255 null is passed and the art
    // stays as it is. Alpha 80 gives the colour 0x50ffffff.
    FrDrawFrameBorder(frame, rect, name, textureSize, blend, 0, layer, alpha < 255 ? &model : nullptr);
    // The layer keeps the model; the pointer is only borrowed.
    if (model)
        GrModelSetColor(model, (alpha << 24) | 0xffffff);
}

void Draw(const FrameMsg * msg, const FrContentRecord & record) {
    const FrameId frame = msg->frame;
    const uint32_t flags = Flags(msg->flags);
    const uint32_t tint = uint32_t(*msg->param);
    const FrRect & f = record.frame;
    // The art reaches beyond the frame on all sides: a frame from 0, 0 to 200, 100 is drawn from
    // -3, -5 to 203, 112.
    const FrRect outer{f.x0 - 3, f.y0 - 5, f.x1 + 3, f.y1 + 12};
    if (!(flags & UI_DLG_TITLE)) {
        if (Redrawn(record, FRAME_LAYER))
            DrawBorder(frame, outer, UI_ART_DLG_BORDER, BODY_TEXTURE, BLEND, FRAME_LAYER, (flags & UI_DLG_FAINT) ? FAINT_ALPHA : 255);
    } else {
        // Bar and body meet without overlapping. For that same frame the bar covers y 80 to 112,
        // so its lower edge is also that of the 20-high caption strip.
        const FrRect bar{outer.x0, outer.y1 - TITLE_HEIGHT, outer.x1, outer.y1};
        const FrRect rest{outer.x0, outer.y0, outer.x1, outer.y1 - TITLE_HEIGHT};
        // The fill is inset at the sides and the bottom but runs right up to the bar, and its
        // lower layer number puts it behind the body art.
        if (Redrawn(record, TINT_LAYER) && (tint >> 24))
            UiCtlFillRect(frame, {rest.x0 + 10, rest.y0 + 14, rest.x1 - 10, rest.y1}, tint, TINT_LAYER, nullptr);
        if (Redrawn(record, FRAME_LAYER)) {
            DrawBorder(frame, bar, UI_ART_DLG_TITLE, TITLE_TEXTURE, BLEND, FRAME_LAYER, 255);
            DrawBorder(frame, rest, BodyArt(flags, tint), BODY_TEXTURE, BLEND, FRAME_LAYER, 255);
        }
        // Gets the frame itself, not the enlarged rectangle, since the caption's offsets are
        // measured from the frame.
        if (Redrawn(record, CAPTION_LAYER))
            DrawCaption(frame, flags, f);
    }
    if ((flags & UI_DLG_CLOSE_BUTTON) && Redrawn(record, CLOSE_LAYER))
        DrawClose(frame, flags, record);
}

void CreateCloseList() {
    // A second creation would overwrite the handle and lose the first list.
    ASSERT(!s_close);
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(UI_ART_DLG_CLOSE, name);
    // The 64 by 16 sheet has room for four cells; three are used.
    s_close = FrCreateImageListFromFile(IMG_ARGB_8888, BLEND, 18, CLOSE_CELL, CLOSE_SHEET, name, UI_DLG_CLOSE_ENTRIES);
}

void ReleaseCloseList() {
    HandleCloseSafe(s_close);
    // Cleared so that the assert in CreateCloseList holds if the list is made again.
    s_close = nullptr;
}

} // namespace IUiCtlDlg
