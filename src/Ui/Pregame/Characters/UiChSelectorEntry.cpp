// A character's card: its record and model, and the backdrop picture of its map's region.
#include "Ui/Pregame/Characters/UiChSelectorPanel.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Const/ConstMission.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/Characters/UiChSummary.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace IUiChSelectorEntry {
namespace {

// One picture per region, 27 in all; Region and the assertion in UiChSelectorRegionPicture keep
// the index below that.
constexpr uint32_t REGION_PICTURES[] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420,  // 0-8
    164408, 164416, 164412, 256676, 256674, 256670, 256672, 256678, 283980,  // 9-17
    283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400,  // 18-26
};
constexpr uint32_t HIGHEST_MAP = 876;
constexpr uint32_t BACKDROP_STAGE = 384, BACKDROP_FLAGS = 448, BACKDROP_SORT = 1;
// The picture fills the view; just inside its far end, behind whatever the portrait shows.
constexpr float BACKDROP_RECT[4] = {-1, -1, 1, 1};
constexpr float BACKDROP_DEPTH = 0.999f;
constexpr uint32_t RECT_TEXTURE_SPACE = 1;

// Region 7 stands for every place the summary cannot tell.
uint32_t Region(const GcCharacterEntry & record) {
    UiChSummary summary;
    UiChSummaryInit(&summary);
    bool converted = false;
    // The stated length is cut to the array's size before decoding, so an overlong one is not read
    // past the data.
    const uint32_t length = std::min<uint32_t>(record.length, GC_CHARACTER_DATA_BYTES);
    // The range test comes before ConstGetMission: map 876 is still looked up, while 877 falls
    // back without a lookup.
    if (!UiChSummarySet(&summary, length, record.data, &converted) || summary.map > HIGHEST_MAP)
        return UI_CH_SELECTOR_FALLBACK_REGION;
    const uint32_t region = ConstGetMission(summary.map)->region;
    return region < std::size(REGION_PICTURES) ? region : UI_CH_SELECTOR_FALLBACK_REGION;
}

} // namespace
} // namespace IUiChSelectorEntry

using namespace IUiChSelectorEntry;

HGrModel UiChSelectorMakeBackdrop(uint32_t region) {
    HandleRec * material = UiArtLoadMaterial(UiChSelectorRegionPicture(region), 0, 0, BACKDROP_STAGE,
                                             BACKDROP_FLAGS, BACKDROP_SORT);
    HGrModel model = GrBuildRectModel(BACKDROP_RECT, RECT_TEXTURE_SPACE, BACKDROP_DEPTH, material);
    ASSERT(model);
    HandleClose(material);
    // The model is bound under a fixed projection and an identity view; the pops run in reverse
    // order and give the caller its own transforms back.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 1);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrModelBindView(model);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrModelObjectResetTransform(model, 0);
    return model;
}

uint32_t UiChSelectorRegionPicture(uint32_t region) {
    ASSERT(region < std::size(REGION_PICTURES));
    return REGION_PICTURES[region];
}

// Takes its own reference on the model and a copy of the record. The region has to be worked out
// before the backdrop, which is built from it.
CharCardEntry::CharCardEntry(const GcCharacterEntry & from, UiChModel * character) : model(character), record(from) {
    if (model)
        model->AddRef();
    region = Region(record);
    backdrop = UiChSelectorMakeBackdrop(region);
}

CharCardEntry::~CharCardEntry() {
    if (model)
        model->Release();
    HandleClose(backdrop);
    // The handles are filled and emptied within one DrawPortrait, so an entry must not be deleted
    // in the middle of a draw.
    ASSERT(handles.empty());
}

bool CharCardEntry::HasName(const wchar_t name[]) const {
    // Stops after GC_NAME_UNITS units, so a stored name that fills the array needs no closing
    // zero.
    return std::wcsncmp(record.name, name, GC_NAME_UNITS) == 0;
}

// Copies the full GC_NAME_UNITS units, so the caller must pass a whole array and not just a short
// string.
void CharCardEntry::Rename(const wchar_t name[GC_NAME_UNITS]) {
    std::copy_n(name, GC_NAME_UNITS, record.name);
}
