// The composite API: plain composites, slot access and the part files of non-player characters.
#include "AgentView/Composite/Composite.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"

namespace ICpsApi {


// Indexes into CpsRecord::fields, the same three positions for which CpsDataIsTextureField answers
// 0.
constexpr uint32_t FIELD_GEOMETRY_SEX0 = 0, FIELD_GEOMETRY_SEX1 = 5, FIELD_GEOMETRY_SHARED = 10;

// A non-player character's piece: the geometry for either sex, else the first sex's, else the
// second's; 0 (logged) when the data file has none.
uint32_t CharacterGeometry(uint32_t composite) {
    // CpsDataGetRecord logs an unknown id itself, so that case returns 0 without a second log
    // line.
    const CpsRecord * record = CpsDataGetRecord(composite);
    if (!record)
        return 0;
    // An absent field reads as 0, so the first non-zero one wins: with fields 0 and 5 set and
    // field 10 absent, field 0 is returned.
    for (uint32_t field : {FIELD_GEOMETRY_SHARED, FIELD_GEOMETRY_SEX0, FIELD_GEOMETRY_SEX1})
        if (record->fields[field])
            return record->fields[field];
    LogPrintA(LOG_LEVEL_ERROR, "Composite: composite id %u has no geometry file", composite);
    return 0;
}

} // namespace ICpsApi

using namespace ICpsApi;

HComposite CpsCreate(uint32_t fileId, uint32_t partFileId, const Vec3 & position, HModel * model, float * scale) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(fileId, name);
    HModel created = nullptr;
    if (partFileId) {
        created = ModelCreateFromData(name, position, 0, nullptr);
        ModelLoadPartFiles(created, 1, &partFileId, nullptr);
        // A model that did not load with its part is closed before the pointer is reused, or its
        // handle would leak; ModelCreate below then makes the replacement, without the part file.
        if (!ModelIsLoaded(created)) {
            HandleClose(created);
            created = nullptr;
        }
    }
    if (!created)
        created = ModelCreate(name, position, 0, nullptr);
    ModelSetLayer(created, CPS_RENDER_LAYER);
    // The composite takes over this handle, so created must not be closed here; a caller who asks
    // for the model gets a duplicate to close.
    auto * composite = new CIComposite(created);
    HComposite handle = CpsCreateHandle(composite, "HComposite");
    if (model)
        *model = HandleDuplicate(created);
    if (scale)
        *scale = 1.0f;
    return handle;
}

HModel CpsGetModel(HComposite composite) {
    return HandleDuplicate(CpsFromHandle(composite)->model);
}

uint32_t CpsGetSlotItem(HComposite composite, uint32_t slot) {
    ASSERT(slot < CPS_SLOTS);
    return CpsFromHandle(composite)->slotItems[slot];
}

void CpsSetSlotItem(HComposite composite, uint32_t slot, uint32_t item, uint32_t colorOverride) {
    CpsFromHandle(composite)->SetSlotItem(slot, item, colorOverride);
}

HModel CpsGetSlotModel(HComposite composite, uint32_t slot) {
    // An empty attach point holds CPS_ATTACH_NONE, which is 9 like CPS_SLOTS, so this check also
    // keeps the loop from matching one.
    ASSERT(slot < CPS_SLOTS);
    const CIComposite * c = CpsFromHandle(composite);
    // If several points show the slot, the lowest-numbered one that has a model answers.
    for (uint32_t point = 0; point < CPS_ATTACH_POINTS; ++point)
        if (c->attachSlots[point] == slot && c->attached[point])
            return HandleDuplicate(c->attached[point]);
    return nullptr;
}

uint32_t CpsGetItemClassFlags(HComposite composite, uint32_t slot) {
    return CpsFromHandle(composite)->GetItemClassFlags(slot);
}

uint32_t CpsCharacterPartFiles(uint32_t agent, uint32_t files[CPS_CHARACTER_PARTS]) {
    uint32_t ids[CPS_CHARACTER_PARTS];
    uint32_t count = 0, iterator = 0, id = 0;
    // The count is tested first, so a full array ends the loop before another id is fetched.
    while (count < CPS_CHARACTER_PARTS && CharCliCharacterEnumCompositeData(agent, &iterator, &id)) {
        ids[count++] = id;
        if (count == CPS_CHARACTER_PARTS)
            LogPrintA(LOG_LEVEL_INFO,
                      "CharCliCharacterEnumCompositeData() returned more than %u composite ids and the model geometry "
                      "was truncated.",
                      CPS_CHARACTER_PARTS - 1);
    }
    // The model system loads files: each id's geometry, the ids without one left out.
    uint32_t used = 0;
    // used falls behind i when an id has no geometry, which keeps files packed: three ids whose
    // second has none fill files[0] and files[1] and return 2.
    for (uint32_t i = 0; i < count; ++i)
        if (const uint32_t file = CharacterGeometry(ids[i]))
            files[used++] = file;
    return used;
}

void CpsApplyCharacterData(HComposite composite, uint32_t agent) {
    ASSERT(agent);
    CIComposite * c = CpsFromHandle(composite);
    const CharCliCharacterInfo * info = CharCliCharacterGetInfo(agent);
    // Without character information or the composite flag the model stays as it is.
    if (!info || !(info->Flags() & CPS_CHARACTER_COMPOSITE))
        return;
    uint32_t files[CPS_CHARACTER_PARTS];
    if (const uint32_t used = CpsCharacterPartFiles(agent, files))
        ModelLoadPartFiles(c->model, used, files, nullptr);
}
