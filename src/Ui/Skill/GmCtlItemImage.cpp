// The item image control: its state, messages and drawing of the parts into the content layers.
#include "Ui/Skill/GmCtlItemImage.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliModel.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Skill/GmCtlItemImageParts.h"
#include "Ui/Shell/Services/UiIconCache.h"

#include <utility>

namespace IGmCtlItemImage {
namespace {

constexpr uint32_t RENDER_LAYER = 6;
// The one content layer whose request triggers drawing; the parts are then added to the LAYER_
// values below.
constexpr uint32_t DRAW_LAYER = 5;
constexpr uint32_t LAYER_BACKDROP = 1, LAYER_ICON = 2, LAYER_FRAME = 4, LAYER_OVERLAY = 5, LAYER_QUANTITY = 6;
constexpr float    SCALE_DIVISOR = 0.9f;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t DIMMED_ALPHA = 192;
constexpr uint32_t LOADING_CHILD = 0, LOADING_STYLE = FR_STYLE_FILL;
constexpr int32_t  LOADING_ORDER = 1;
constexpr uint32_t ALL_MOUSE = 0xFFFFFFFF;

// The parts are models kept in m_parts and made when a draw first needs them. Messages just change
// state and, where needed, invalidate the frame; Draw then rebuilds the icon, fills missing parts
// and adds the ones the flags, item and quantity call for. Child 0, when present, is the loading
// control for an icon file that has not arrived.
class CGmItemImage : public CCtl {
public:
    static void OnProcInit() { GmItemImageClassSetUp(); }
    static void OnProcShutdown() { GmItemImageClassTearDown(); }

    void OnCreate(uintptr_t param) {
        // Without a record the defaults stand: no item, kind none and no flags.
        if (const auto * record = reinterpret_cast<const GmItemImageCreate *>(param)) {
            m_flags = record->flags;
            m_aux = record->aux;
            m_item = record->item;
            m_kind = record->kind;
        }
    }

    void OnDestroy() {
        // This empties the icon's slot, so the loop below does not close that model a second time.
        ReleaseIcon();
        for (HandleRec * part : m_parts)
            HandleCloseSafe(part);
    }

    void OnChildNotify(uintptr_t data) {
        // The redraw makes the icon again, now that its file has arrived.
        if (reinterpret_cast<const FrNotify *>(data)->code == GM_ITEM_LOADING_ARRIVED)
            FrInvalidate(m_frame);
    }

    void OnDrawContent(uintptr_t data) { Draw(*reinterpret_cast<const FrContentRecord *>(data)); }

    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
        switch (msg->message) {
        case GM_ITEM_IMAGE_GET_ITEM: *reinterpret_cast<uint32_t *>(result) = m_item; break;
        case GM_ITEM_IMAGE_GET_QUANTITY: *reinterpret_cast<uint32_t *>(result) = Quantity(); break;
        case GM_ITEM_IMAGE_SET_QUANTITY:
            // The marker for the item's own quantity is compared as a signed number; other values
            // must lie within the maximum.
            ASSERT(int32_t(data) == GM_ITEM_IMAGE_QUANTITY_OWN || data <= GM_ITEM_IMAGE_QUANTITY_MAX);
            m_quantity = int32_t(data);
            break;
        case GM_ITEM_IMAGE_SET_FLAGS:
            m_flags = uint32_t(data);
            FrInvalidate(m_frame);
            break;
        case GM_ITEM_IMAGE_SET_HOTKEY:
            m_hotkey = uint32_t(data);
            FrInvalidate(m_frame);
            break;
        case GM_ITEM_IMAGE_SET_ITEM: SetItem(reinterpret_cast<const GmItemImageItem *>(data)); break;
        case GM_ITEM_IMAGE_SET_SIZE: {
            const auto * size = reinterpret_cast<const float *>(data);
            ASSERT(size);
            m_size = {size[0], size[1]};
            // The new size is handed out when the frame is next measured, through PreferredSize.
            FrContentSizeChanged(m_frame);
            break;
        }
#ifdef OV_DEV
        case GM_ITEM_IMAGE_DEV_DRAWN: *reinterpret_cast<GmItemImageDrawn *>(result) = m_drawn; break;
#endif
        default: break;
        }
    }

    Vec2 PreferredSize() const { return m_size; }

private:
    // The item's icon waits for no file once a PvP item turns out to have none.
    void SetItem(const GmItemImageItem * record) {
        ASSERT(record && record->kind <= GM_ITEM_KIND_PVP_UPGRADE);
        m_aux = record->aux;
        m_item = record->item;
        m_kind = record->kind;
        // Clearing the item makes the control draw as an empty slot, and Draw returns before it
        // asks for an icon or a loading child.
        if (m_kind == GM_ITEM_KIND_PVP && m_item && !GmItemImageIconFile(m_item, m_kind))
            m_item = 0;
        FrInvalidate(m_frame);
        // The child was made for the previous item. Draw makes one just when none exists, so a
        // leftover would keep the new item from getting its own.
        if (const FrameId loading = FrGetChild(m_frame, LOADING_CHILD))
            FrDestroy(loading);
    }

    uint32_t Quantity() const {
        if (m_quantity != GM_ITEM_IMAGE_QUANTITY_OWN)
            return uint32_t(m_quantity);
        // An empty slot, a kind outside the inventory or an item that no longer exists counts as
        // 0, which draws no digits.
        if (!m_item || m_kind != GM_ITEM_KIND_INVENTORY || !ItCliItemExists(m_item))
            return 0;
        return ItCliItemGetQuantity(m_item);
    }

    void ReleaseIcon() {
        // Each slot is nulled as its handle is taken out, so a repeated call closes nothing twice
        // and CreatePart finds the icon slot free.
        HandleCloseSafe(std::exchange(m_iconMaterial, nullptr));
        HandleCloseSafe(std::exchange(m_parts[GM_ITEM_PART_ICON], nullptr));
    }

    HandleRec * IconTexture() const {
        ASSERT(m_kind <= GM_ITEM_KIND_PVP_UPGRADE);
        switch (m_kind) {
        case GM_ITEM_KIND_INVENTORY: return UiIconGetItem(m_item);
        // The auxiliary value matters to the icon for this kind alone.
        case GM_ITEM_KIND_PVP: return UiIconGetTinted(m_item, m_aux);
        default: return UiIconGetAlt(m_item);
        }
    }

    void CreatePart(uint32_t part, HandleRec * material) {
        // A part already made is kept from draw to draw; the icon is the exception, as its slot is
        // emptied first. A part without a material stays null, and Add passes over it.
        if (m_parts[part] || !material)
            return;
        HandleRec * geoset = GmItemImagePartGeoset(part);
        m_parts[part] = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        ASSERT(m_parts[part]);
        GrModelSetLayer(m_parts[part], RENDER_LAYER);
    }

    void CreateParts() {
        // An empty slot needs just the backdrop and frame. The loop at the end meets the backdrop
        // again, and CreatePart skips it.
        CreatePart(GM_ITEM_PART_BACKDROP, GmItemImagePartMaterial(GM_ITEM_PART_BACKDROP));
        if (!m_item) {
            CreatePart(GM_ITEM_PART_FRAME, GmItemImagePartMaterial(GM_ITEM_PART_FRAME));
            return;
        }
        if (m_flags & GM_ITEM_IMAGE_FIXED_ICON) {
            // Duplicated because ReleaseIcon closes m_iconMaterial as a reference the control
            // owns.
            m_iconMaterial = HandleDuplicate(GmItemImageFixedIcon());
        } else {
            HandleRec * texture = IconTexture();
            ASSERT(texture);
            m_iconMaterial = GmItemImageIconMaterial(texture);
            HandleClose(texture);
        }
        for (uint32_t part = 0; part < GM_ITEM_PARTS; ++part)
            CreatePart(part, part == GM_ITEM_PART_ICON ? m_iconMaterial : GmItemImagePartMaterial(part));
    }

    // A cell of 0 or more shifts the texture to that cell of the part's sheet; -1 leaves the
    // texture transform as it is. The model's colour is set on each call, since parts live on
    // between draws.
    void Add(uint32_t part, int32_t cell, uint32_t colour, uint32_t layer) {
        HandleRec * model = m_parts[part];
        if (!model)
            return;
        if (cell >= 0) {
            const Vec2 offset = GmItemImageCellOffset(part, uint32_t(cell));
            // The model takes its transform while the offset is on the stack, and the pop puts
            // back what was there, so the offset does not spill over to the next part.
            GrTransformPush(GR_TRANSFORM_TEXTURE);
            GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, {offset.x, offset.y, 0});
            GrModelSetTextureTransform(model, 0);
            GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
        }
        GrModelSetColor(model, colour);
        FrAddLayerRecords(m_frame, layer, 1, &model);
#ifdef OV_DEV
        // A part without a cell is noted as 0, because -1 in this record means that the part was
        // not drawn.
        m_drawn.cells[part] = cell < 0 ? 0 : cell;
        m_drawn.colours[part] = colour;
#endif
    }

    void Draw(const FrContentRecord & record) {
        // A request for other layers alone does nothing, which avoids adding the parts more than
        // once per full draw.
        if (!(record.layers & (1u << DRAW_LAYER)))
            return;
#ifdef OV_DEV
        for (uint32_t part = 0; part < GM_ITEM_PARTS; ++part)
            m_drawn.cells[part] = -1;
#endif
        // The icon is made afresh on each draw, so changes of item, flags or file show up. It must
        // go before CreateParts, which would overwrite m_iconMaterial without closing it and skip
        // a filled icon slot.
        ReleaseIcon();
        CreateParts();
        // Width and height are both scaled from the record's height, so the parts keep their
        // proportions: a height of 90 gives a scale of 100.
        const float s = record.height / SCALE_DIVISOR;
        GrMatrix4x3 scale{};
        GrMatrixFromRows(&scale, {s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, 1, 0});
        for (HandleRec * model : m_parts)
            if (model)
                GrModelSetTransforms(model, 0, 1, &scale);

        if (!(m_flags & (GM_ITEM_IMAGE_NO_BACKDROP | GM_ITEM_IMAGE_NO_BACKDROP_2))) {
            // The drag copy wins over cell 3 when both flags are set. Cell 0 is the one that can
            // take the item's tint, and then just with an item present and the preference on.
            const uint32_t cell = m_flags & GM_ITEM_IMAGE_DRAG_COPY ? 2 : m_flags & GM_ITEM_IMAGE_CELL_3 ? 3 : 0;
            const bool tinted = m_item && cell == 0 && PrefGetNumber(GM_PREF_TINTED_BACKDROPS);
            Add(GM_ITEM_PART_BACKDROP, int32_t(cell), tinted ? GmItemImageTint(m_item, m_kind) : WHITE, LAYER_BACKDROP);
        }
        // First match wins: a dimmed image that also asks for frame 1 gets cell 2.
        const uint32_t frame = m_flags & GM_ITEM_IMAGE_CELL_3 ? 3 : m_flags & GM_ITEM_IMAGE_DIMMED ? 2
                                                                  : m_flags & GM_ITEM_IMAGE_FRAME_1 ? 1 : 0;
        Add(GM_ITEM_PART_FRAME, int32_t(frame), WHITE, LAYER_FRAME);
        if (!m_item)
            return;

        // The alpha goes into the top byte over white: 192 gives 0xC0FFFFFF and 255 gives
        // 0xFFFFFFFF.
        const uint32_t alpha = m_flags & GM_ITEM_IMAGE_DIMMED ? DIMMED_ALPHA : 255;
        Add(GM_ITEM_PART_ICON, -1, alpha << 24 | (WHITE & 0xFFFFFF), LAYER_ICON);
        // The two overlays exclude each other, and B wins when both flags are set.
        if (m_flags & GM_ITEM_IMAGE_OVERLAY_B)
            Add(GM_ITEM_PART_OVERLAY_B, -1, WHITE, LAYER_OVERLAY);
        else if (m_flags & GM_ITEM_IMAGE_OVERLAY_A)
            Add(GM_ITEM_PART_OVERLAY_A, -1, WHITE, LAYER_OVERLAY);
        // A key without a cell gives a negative number and is left out; Add would take it as a
        // part without cells and draw it unshifted.
        if (m_hotkey)
            if (const int32_t cell = GmItemImageHotkeyCell(m_hotkey); cell >= 0)
                Add(GM_ITEM_PART_HOTKEY, cell, WHITE, LAYER_OVERLAY);
        if (m_flags & GM_ITEM_IMAGE_QUANTITY)
            DrawQuantity(Quantity());

        const uint32_t file = GmItemImageIconFile(m_item, m_kind);
        // Checked on each draw, so the test for an existing child keeps redraws from stacking up
        // loading controls. The record passes m_iconMaterial, which CreateParts has set by now.
        if (file && !FileArchiveExists(nullptr, file, 0) && !FrGetChild(m_frame, LOADING_CHILD)) {
            const GmItemLoadingCreate loading{m_item, m_iconMaterial, m_kind};
            const FrameId child =
                FrCreate(m_frame, LOADING_STYLE, LOADING_CHILD, GmCtlItemLoadingProc, uintptr_t(&loading), nullptr);
            FrSetOrderKey(child, LOADING_ORDER);
            // The loading child fills the control, so it is given no mouse flags.
            FrSetMouseFlags(child, 0, ALL_MOUSE);
        }
    }

    // Left to right: thousands, hundreds, tens and units as far as the quantity reaches them.
    void DrawQuantity(uint32_t q) {
        // The first digit shown takes the first quantity part and the next ones follow, so those
        // parts must be consecutive. 250 draws 2, 5 and 0 in three parts; 0 and 1 draw nothing;
        // 12345 shows its last four digits, 2345.
        uint32_t part = GM_ITEM_PART_QUANTITY;
        const struct {
            bool     shown;
            uint32_t digit;
        } digits[] = {{q >= 1000, q / 1000 % 10}, {q >= 100, q / 100 % 10}, {q > 9, q / 10 % 10}, {q > 1, q % 10}};
        for (const auto & d : digits)
            if (d.shown)
                Add(part++, int32_t(d.digit), WHITE, LAYER_QUANTITY);
    }

    HandleRec * m_iconMaterial = nullptr;
    // Indexed by part number; null means not made yet. The control owns these handles and closes
    // them in OnDestroy.
    HandleRec * m_parts[GM_ITEM_PARTS] = {};
    uint32_t    m_flags = 0;
    uint32_t    m_hotkey = 0;
    uint32_t    m_item = 0;
    Vec2        m_size{1.0f, 1.0f};
    uint32_t    m_aux = 0;
    int32_t     m_quantity = GM_ITEM_IMAGE_QUANTITY_OWN;
    uint32_t    m_kind = GM_ITEM_KIND_NONE;
#ifdef OV_DEV
    GmItemImageDrawn m_drawn{};
#endif
};

} // namespace
} // namespace IGmCtlItemImage

void GmCtlItemImageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using IGmCtlItemImage::CGmItemImage;
    CtlInstance<CGmItemImage>(msg, data, result);
    // The default answer first, then the preferred size.
    if (msg->message == FR_MSG_MEASURE)
        *reinterpret_cast<const FrMeasureRecord *>(data)->result =
            static_cast<CGmItemImage *>(CtlInstanceGetObject(msg))->PreferredSize();
}
