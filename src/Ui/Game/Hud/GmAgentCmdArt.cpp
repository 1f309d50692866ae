// The commander buttons' art. Each list is made when its first button procedure starts and lives
// until the last one stops; the hover image is shared by all three.
#include "Ui/Game/Hud/GmAgentCmdArt.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Shell/Services/UiTip.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/AvAgent.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Client/Character/CharCliModel.h"
#include "Text/Text.h"

namespace IGmAgentCmdArt {
namespace {

constexpr uint32_t ART_COUNT = 3;
// Indexed by the value of GmCmdArt, so the rows must keep the enum's order: hero modes 0, targets
// 1, pet modes 2. A new art needs a row here and a higher ART_COUNT, which also sizes s_lists and
// s_users.
constexpr UiArtList LISTS[ART_COUNT] = {
    {ImgFormat(2), 7, 18, {32, 32}, {128, 64}, GM_CMD_ART_MODES, 6},
    {ImgFormat(2), 7, 18, {32, 32}, {128, 32}, GM_CMD_ART_TARGET, 4},
    {ImgFormat(2), 7, 18, {32, 32}, {128, 64}, GM_CMD_ART_PET_MODES, 6},
};
constexpr UiArtList HOVER{ImgFormat(21), 14, 0x100000, {32, 32}, {32, 32}, GM_CMD_ART_HOVER, 1};
constexpr uint32_t CELL_LAYER = 0, HOVER_LAYER = 5;
constexpr float    HALF_CELL = 16;
constexpr uint32_t STATUS_FIGHTING = 2, STATUS_TARGETABLE = 3;
constexpr TextId   TEXT_NOT_A_CHARACTER = 704;

HFrameImageList s_lists[ART_COUNT];
// Running button procedures per list; a list exists exactly while its count is above zero.
uint32_t        s_users[ART_COUNT];
HFrameImageList s_hover;
uint32_t        s_hoverUsers;

void Draw(FrameId frame, const FrRect & rect, uint32_t layer, HFrameImageList list, uint32_t cell) {
    UiArtDrawCell(frame, {0, 0, rect, layer, nullptr}, list, cell);
}

} // namespace
} // namespace IGmAgentCmdArt

// The counts are tested before they are raised, so only a first user creates an image list. With
// one hero mode procedure and one target procedure open, s_users is {1, 1, 0} and s_hoverUsers is
// 2.
void GmCmdArtOpen(GmCmdArt art) {
    using namespace IGmAgentCmdArt;
    const auto i = uint32_t(art);
    if (!s_users[i]++)
        UiArtCreateList(&s_lists[i], LISTS[i]);
    if (!s_hoverUsers++)
        UiArtCreateList(&s_hover, HOVER);
}

// Each close must name the art of an earlier open. The counts are unsigned, so an unmatched close
// would wrap to a huge number and the list would never be released; the assertion stops that
// first.
void GmCmdArtClose(GmCmdArt art) {
    using namespace IGmAgentCmdArt;
    const auto i = uint32_t(art);
    ASSERT(s_users[i] && s_hoverUsers);
    if (!--s_users[i])
        UiArtCloseList(&s_lists[i]);
    if (!--s_hoverUsers)
        UiArtCloseList(&s_hover);
}

void GmCmdArtDraw(FrameId frame, const FrContentRecord & record, GmCmdArt art, uint32_t cell, bool fill) {
    using namespace IGmAgentCmdArt;
    // Halving the extent and adding the near edge gives the centre: a client from 0 to 40 has its
    // centre at 20, so the cell spans 4 to 36.
    const float x = record.client.x0 + (record.client.x1 - record.client.x0) / 2;
    const float y = record.client.y0 + (record.client.y1 - record.client.y0) / 2;
    const FrRect rect = fill ? record.client : FrRect{x - HALF_CELL, y - HALF_CELL, x + HALF_CELL, y + HALF_CELL};
    // The record's layers are a bit mask, bit 0 for the cell and bit 5 for the hover image, so
    // each is drawn only in the pass that asks for it.
    if (record.layers & (1u << CELL_LAYER))
        Draw(frame, rect, CELL_LAYER, s_lists[uint32_t(art)], cell);
    if ((record.layers & (1u << HOVER_LAYER)) && FrIsHovered(frame))
        Draw(frame, rect, HOVER_LAYER, s_hover, 0);
}

void GmCmdArtSetTip(FrameId frame, const uint16_t * encoded) {
    if (!encoded) {
        FrClearTip(frame);
        return;
    }
    const auto * tip = reinterpret_cast<const wchar_t *>(encoded);
    FrSetTip(frame, 0, UiTipProc, tip, uint32_t(StrSizeW(tip)));
}

bool GmAgentCmdIsTargetable(uint32_t agent) {
    using namespace IGmAgentCmdArt;
    // The kind is tested first, so the status is read only for character views.
    if (AvGetViewKind(agent) != AV_KIND_CHAR)
        return false;
    const uint32_t status = AvCharGetStatus(agent);
    return status == STATUS_FIGHTING || status == STATUS_TARGETABLE;
}

const uint16_t * GmAgentCmdTargetName(uint32_t agent) {
    using namespace IGmAgentCmdArt;
    // A character view that has no name falls through to the same substitute text as other views.
    if (AvGetViewKind(agent) == AV_KIND_CHAR)
        if (const uint16_t * name = CharCliCharacterGetName(agent))
            return name;
    return TextEncodeId(TEXT_NOT_A_CHARACTER);
}
