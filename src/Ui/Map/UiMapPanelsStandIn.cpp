// Stands in for the world map, quest and score panels until they are built: empty frames that
// log (level 0) their creation parameter and commands; the world map overlay shows and hides
// its (empty) content.
#include "Ui/Map/UiMapPanels.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/UiStandInFrame.h"

namespace IUiMapPanels {
namespace {

constexpr uint32_t ICON_OP = 4, ICON_TEXTURE_FLAGS = 2458, ICON_SORT = 11, ICON_LAYER = 6;
constexpr int32_t  ICON_TRANSFORM_SLOT = 0;
// Two triangles share the edge between vertices 1 and 2, upper right and lower left. Both run in
// the same winding direction, so the halves face the same way; a reordering of QUAD has to be
// matched here.
constexpr uint16_t QUAD_INDICES[6] = {0, 1, 2, 1, 3, 2};
// Position then texture coordinates, upper edge first.
constexpr float QUAD[4][5] = {{-0.5f, 0.5f, 0, 0, 0}, {0.5f, 0.5f, 0, 1, 0}, {-0.5f, -0.5f, 0, 0, 1},
                              {0.5f, -0.5f, 0, 1, 1}};

} // namespace
} // namespace IUiMapPanels

void GmMapWindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("GmMapWindowProc", msg, data, result);
}

void QuestLogProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("QuestLogProc", msg, data, result);
}

void ScoreChartTopProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("ScoreChartTopProc", msg, data, result);
}

void ScoreSummaryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("ScoreSummaryProc", msg, data, result);
}

void GmMapWorldProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == GM_MAP_WORLD_SHOW)
        FrShow(msg->frame, int(*reinterpret_cast<const uintptr_t *>(data) != 0));
    UiStandInFrame("GmMapWorldProc", msg, data, result);
}

bool GmMapUsesLocalBounds() {
    return false;
}

HandleRec * GmMapCreateIconModel(uint32_t file) {
    using namespace IUiMapPanels;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    HGrTexture texture = GrTextureLoad(name, ICON_TEXTURE_FLAGS);
    const int32_t transform = ICON_TRANSFORM_SLOT;
    HGrMaterial material = GrMaterialCreate(1, &texture, &ICON_OP, nullptr, nullptr, &transform, 0, ICON_SORT);
    // The material was created from the texture, so the local handle is given up here, before the
    // assert.
    HandleCloseSafe(texture);
    ASSERT(material);
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEX0, QUAD, 6, QUAD_INDICES, 0);
    ASSERT(geoset);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(model);
    // The model has been built from both parts, so their local handles are closed. The model's own
    // handle stays open and passes to the caller.
    HandleClose(geoset);
    HandleClose(material);
    GrModelSetLayer(model, ICON_LAYER);
    return model;
}
