// The colour picker: its swatches laid out by rows, recoloured from the shared swatch shape, and
// the pick reported to the parent.
#include "Ui/Skill/GmCtlColorPick.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Const/ConstColor.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Controls/UiArt.h"

#include <algorithm>
#include <vector>

namespace IGmCtlColorPick {
namespace {

constexpr ImgFormat LIST_FORMAT = 17;
constexpr uint32_t  LIST_BLEND = 7, LIST_FLAGS = 402;
constexpr ImgSize   CELL{32, 32};
constexpr UiArtList SWATCHES{LIST_FORMAT, LIST_BLEND, LIST_FLAGS, CELL, {128, 32}, GM_ART_SWATCHES, 4};

// One sheet for the whole class, made and closed with the control procedure. Swatches receive this
// handle in their art record.
HFrameImageList s_swatches;

// Swatch i is child i, shows colour value i and draws entry m_entries[i] of the picker's own list.
// The number a click reports is therefore also the index that is stored and passed to the parent.
class CGmColorPick : public CCtl {
public:
    static void OnProcInit() { UiArtCreateList(&s_swatches, SWATCHES); }
    static void OnProcShutdown() { UiArtCloseList(&s_swatches); }

    void OnCreate(uintptr_t param) {
        const auto * record = reinterpret_cast<const GmColorPickCreate *>(param);
        // A null value array is accepted just for a picker without swatches.
        ASSERT(record && (record->values || !record->count));
        m_cape = record->cape != 0;
        m_emptyFirst = record->emptyFirst != 0;
        m_count = record->count;
        m_rows = record->rows;
        m_list = FrCreateImageList(LIST_FORMAT, LIST_BLEND, LIST_FLAGS, CELL);
        m_entries.resize(m_count);
        for (uint32_t i = 0; i < m_count; ++i) {
            // The entry index goes to the swatch as its creation parameter. The entry's picture
            // follows in Recolor, which needs the children and entries made here.
            m_entries[i] = FrImageListAllocEntry(m_list);
            FrCreate(m_frame, 0, i, GmCtlColorSwatchProc, m_entries[i], nullptr);
        }
        Recolor(record->values, record->selected);
    }

    void OnDestroy() {
        // The swatches hold the list by reference: they go first.
        FrDestroyChildren(m_frame);
        HandleClose(m_list);
        m_list = nullptr;
    }

    void OnChildNotify(uintptr_t data) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code != CTL_BTN_CLICKED || notify.childId >= m_count)
            return;
        // Stored before the parent is told, so a parent that asks for the selection while handling
        // the notification reads the new pick.
        m_selected = int32_t(notify.childId);
        FrNotifyParent(m_frame, GM_COLOR_PICK_NOTIFY_PICKED, notify.childId, 0);
    }

    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
        switch (msg->message) {
        case GM_COLOR_PICK_GET_SELECTION: *reinterpret_cast<int32_t *>(result) = m_selected; break;
        case GM_COLOR_PICK_SELECT:
            ASSERT(data < m_count);
            FrSendMessage(FrGetChild(m_frame, uint32_t(data)), CTL_BTN_CLICK, 0, 0);
            // Set here as well, so the stored selection does not depend on what the click sends
            // back.
            m_selected = int32_t(data);
            break;
        case GM_COLOR_PICK_RECOLOR: {
            const auto * record = reinterpret_cast<const GmColorPickRecolor *>(data);
            ASSERT(record);
            // The record carries no count: its array must hold as many values as the picker was
            // created with.
            Recolor(record->values, record->selected);
            break;
        }
        default: break;
        }
    }

    void Layout(const FrLayoutRecord & record) const {
        const float w = record.clientWidth, h = record.clientHeight;
        // The negated test also turns away NaN sizes, and the row check keeps the division below
        // from dividing by zero.
        if (!(w > 0 && h > 0) || !m_count || !m_rows)
            return;
        // Rounded up: 8 swatches in 2 rows give 4 columns, and so do 7, with the last row one
        // short.
        const uint32_t columns = (m_count + m_rows - 1) / m_rows;
        const float side = std::min(w / float(columns), h);
        uint32_t placed = 0;
        // Rows fill from the high end of y downwards. With a height of 320 and a side of 160, row
        // 0 sits at y 160 and row 1 at y 0.
        for (uint32_t r = 0; r < m_rows && placed < m_count; ++r)
            for (uint32_t c = 0; c < columns && placed < m_count; ++c, ++placed)
                FrSetPosition(FrGetChild(m_frame, placed), {float(c) * side, h - side * float(r + 1)}, {side, side});
    }

private:
    void Recolor(const uint32_t values[], int32_t selected) {
        // Compared as signed numbers so that -1, no selection, passes.
        ASSERT(selected < int32_t(m_count) && (values || !m_count));
        // The shape's pixels exactly: each swatch's tint is a copy made on its adjustment.
        Vec2 size, origin;
        HandleRec * shape = FrImageListGetComposedTexture(s_swatches, GM_SWATCH_SHAPE, &size, &origin);
        // The old check is cleared before a new one is set. On the first call m_selected is still
        // -1 and there is nothing to clear.
        if (m_selected >= 0 && uint32_t(m_selected) < m_count)
            CtlBtnSetCheck(FrGetChild(m_frame, uint32_t(m_selected)), 0);
        for (uint32_t i = 0; i < m_count; ++i) {
            HandleRec * tinted = GrTextureAddHandle(shape);
            const ConstColorTransform c = m_cape ? ConstGetTabardColorPacked(values[i])
                                                 : ConstGetItemColorValues(values[i], CONST_ITEM_FLAG_DYED, 0);
            GrTextureAdjustColor(tinted, c.offset, c.scale, c.hue, c.saturation, c.lightness);
            const FrameId swatch = FrGetChild(m_frame, i);
            FrImageListSetEntry(m_list, m_entries[i], tinted, 0, 0, 0, 0);
            // This pass's handle is given up once the entry is set. The shape's own handle stays
            // open until the loop ends, as each pass starts from it.
            HandleClose(tinted);
            // With m_emptyFirst, swatch 0 still gets a tinted entry, but the flag makes it leave
            // out its colour layer.
            const GmColorSwatchArt art{s_swatches, 0, m_list, m_emptyFirst && i == 0 ? 1u : 0u};
            FrSendMessage(swatch, GM_COLOR_SWATCH_SET_ART, reinterpret_cast<uintptr_t>(&art), 0);
            if (int32_t(i) == selected)
                CtlBtnSetCheck(swatch, 1);
        }
        m_selected = selected;
        HandleClose(shape);
    }

    HFrameImageList       m_list = nullptr;
    std::vector<uint32_t> m_entries;  // swatch i's entry of the list
    int32_t         m_selected = -1;
    uint32_t        m_count = 0;
    uint32_t        m_rows = 0;
    bool            m_emptyFirst = false;
    bool            m_cape = false;
};

} // namespace
} // namespace IGmCtlColorPick

void GmCtlColorPickProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using IGmCtlColorPick::CGmColorPick;
    // Layout needs the instance object, so it is skipped while msg->param is null or points at
    // zero. The message still goes on to CtlInstance afterwards.
    if (msg->message == FR_MSG_LAYOUT && msg->param && *msg->param)
        static_cast<CGmColorPick *>(CtlInstanceGetObject(msg))->Layout(*reinterpret_cast<const FrLayoutRecord *>(data));
    CtlInstance<CGmColorPick>(msg, data, result);
}
