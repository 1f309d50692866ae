// The mannequin table: slots created on first use, dressed as player composites with the files
// their items need requested from the downloader, drawn near the camera without advancing.
#include "AgentView/Character/AvMannequin.h"
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/AvUtil.h"
#include "AgentView/AvViewModels.h"
#include "Net/Game/Download/Dn.h"

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace IAvMannequin {

constexpr uint32_t COMPOSITE_KIND = 2, COMPOSITE_RESOLUTION = 0;
constexpr size_t   FILE_LIST_STEP = 64;

// Entries are held by pointer, so growing the table does not move a CMannequin. Slots that were
// skipped over stay null.
std::vector<std::unique_ptr<CMannequin>> s_table;

// Slot numbers come from the server.
CMannequin * Slot(uint32_t slot, const char entry[]) {
    // The bound is checked before the table grows, so a bad number cannot size it. Slot 5 on an
    // empty table makes six entries, of which only the last is filled.
    if (slot >= AV_MANNEQUIN_SLOTS) {
        AvLogPrintf(2, L"%hs: mannequin %u refused", entry, slot);
        return nullptr;
    }
    if (slot >= s_table.size())
        s_table.resize(slot + 1);
    if (!s_table[slot])
        s_table[slot] = std::make_unique<CMannequin>();
    return s_table[slot].get();
}

// Position and facing stay for the next set. The handles are nulled because a slot can be
// undressed repeatedly and drawing skips a null model.
void Undress(CMannequin * m) {
    HandleCloseSafe(m->composite);
    HandleCloseSafe(m->model);
    m->composite = m->model = nullptr;
}

// The preload collects the file ids the items need; the downloader is asked only when there are
// some.
void RequestFiles(uint32_t count, const uint32_t ids[]) {
    std::vector<uint32_t> files;
    files.reserve(FILE_LIST_STEP);
    CpsPreloadComposites(count, ids, &files);
    if (!files.empty())
        DnRequestFiles(uint32_t(files.size()), files.data(), AV_MANNEQUIN_FILE_FLAGS);
}

bool Finite(float v) {
    return std::isfinite(v);
}

} // namespace IAvMannequin

using namespace IAvMannequin;

void AvMannequinSet(uint32_t slot, uint32_t appearance, uint32_t count, const uint32_t ids[5],
                    const uint32_t dyes[5], const uint32_t flags[5]) {
    // The trace reads all five entries whatever count is, so callers must pass full arrays.
    AvApiTrace("AvMannequinSet(%u, %u, %u, %u.%u.%u.%u.%u, %u.%u.%u.%u.%u, %u.%u.%u.%u.%u)", slot, appearance, count,
               ids[0], ids[1], ids[2], ids[3], ids[4], dyes[0], dyes[1], dyes[2], dyes[3], dyes[4], flags[0], flags[1],
               flags[2], flags[3], flags[4]);
    // A larger count would run past the five-entry arrays, including items below.
    if (count > AV_MANNEQUIN_ITEMS) {
        AvLogPrintf(2, L"AvMannequinSet: %u items refused", count);
        return;
    }
    CMannequin * m = Slot(slot, "AvMannequinSet");
    if (!m)
        return;
    Undress(m);
    m->composite = CpsCreatePlayer(COMPOSITE_KIND, COMPOSITE_RESOLUTION, appearance, m->position, &m->model, nullptr);
    // A model handed back without a composite is closed too, since drawing tests only the model.
    if (!m->composite) {
        HandleCloseSafe(m->model);
        m->model = nullptr;
        return;  // the appearance names what the tables lack (logged)
    }
    // An id of 0 is an empty entry.
    uint32_t items[AV_MANNEQUIN_ITEMS];
    uint32_t n = 0;
    // Ids 7, 0, 9 with count 3 become items 7, 9 with n = 2. Dyes and flags are read at the
    // original index, so they stay with their item.
    for (uint32_t i = 0; i < count; ++i) {
        if (!ids[i])
            continue;
        CpsSetItem(m->composite, ids[i], dyes[i], flags[i]);
        items[n++] = ids[i];
    }
    RequestFiles(n, items);
    ModelSetPositionForward(m->model, m->position, {m->facing.x, m->facing.y, 0.0f});
    ModelPlaySequence(m->model, AV_MANNEQUIN_SEQUENCE, 0);
    ModelSetScale(m->model, AV_MANNEQUIN_SCALE);
}

// The slot itself survives with its placement, and a slot never used is not created.
void AvMannequinClear(uint32_t slot) {
    AvApiTrace("AvMannequinClear(%u)", slot);
    if (slot < s_table.size() && s_table[slot])
        Undress(s_table[slot].get());
}

void AvMannequinInit(uint32_t slot, const uint32_t words[3], const float facing[2]) {
    AvApiTrace("AvMannequinInit(%u, %u.%u.%u, %.2f, %.2f)", slot, words[0], words[1], words[2], double(facing[0]),
               double(facing[1]));
    const Vec3 position = {std::bit_cast<float>(words[0]), std::bit_cast<float>(words[1]),
                           std::bit_cast<float>(words[2])};
    // Facing (3, 4) has length 5 and is stored as (0.6, 0.8); (0, 0) becomes (1, 0). Components so
    // large that their squares overflow give an infinite length and are refused below.
    const float length = std::sqrt(facing[0] * facing[0] + facing[1] * facing[1]);
    // Refusing before Slot is called leaves an earlier placement as it was and creates no entry.
    if (!Finite(position.x) || !Finite(position.y) || !Finite(position.z) || !Finite(length)) {
        AvLogPrintf(2, L"AvMannequinInit: mannequin %u placement refused", slot);
        return;
    }
    CMannequin * m = Slot(slot, "AvMannequinInit");
    if (!m)
        return;
    m->position = position;
    // A model takes a forward axis of length 1 only.
    m->facing = length > 0.0f ? Vec2{facing[0] / length, facing[1] / length} : Vec2{1.0f, 0.0f};
}

void AvMannequinAnimate(const Vec3 & point, float elapsed, ModelRenderList * models) {
    (void)elapsed;  // the figures stand still
    // Squares are compared to spare a root. Offsets of 3000 and 4000 add up to exactly 25,000,000,
    // which is already out of range.
    constexpr float RANGE_SQUARED = AV_MANNEQUIN_RANGE * AV_MANNEQUIN_RANGE;
    for (const auto & m : s_table) {
        if (!m || !m->model)
            continue;
        const float dx = m->position.x - point.x, dy = m->position.y - point.y, dz = m->position.z - point.z;
        if (dx * dx + dy * dy + dz * dz < RANGE_SQUARED)
            AvModelAnimateInto(m->model, models, 0.0f);
    }
}

void AvMannequinsDraw(ModelRenderList * shared) {
    AvMannequinAnimate(AvGetCameraEye(), 0.0f, shared);
}

// CMannequin has no destructor to close its handles, so each one is undressed before the table
// goes.
void AvMannequinDestroyAll() {
    for (const auto & m : s_table)
        if (m)
            Undress(m.get());
    s_table.clear();
    s_table.shrink_to_fit();
}

// This is the highest slot used plus one, not the number of dressed figures.
size_t AvMannequinTableSize() {
    return s_table.size();
}

const CMannequin * AvMannequinGet(uint32_t slot) {
    return slot < s_table.size() ? s_table[slot].get() : nullptr;
}
