// The manager's timing: all pictures drawn again after the device lost them, and every half
// second, when the sheets have filled, the least used pictures make way for the wanted ones.
#include "Engine/Model/MdlImpostorInt.h"

#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IMdlImpostorUpdate {

// Keeps the pictures valid and shares out the sheet space. Each tick compares the device's flush
// count and, on a change, draws every held picture again in its old rectangle. When more than the
// interval has passed, a check sorts the sheets into the two lists, and if not even a small
// picture fits, the update ranks all views by their use in the last frame, evicts from the bottom
// and draws wanted pictures in the space gained.
constexpr int64_t UPDATE_INTERVAL = 50000;  // 0.5 s

struct Item {
    uint32_t priority;
    uint32_t impostor;
    uint32_t view;
};

bool HasPicture(const Item & item) {
    return ModelImpostorState().impostors[item.impostor]->views[item.view].texture != nullptr;
}

void FreeItem(const Item & item) {
    ModelImpostorFree(ModelImpostorState().impostors[item.impostor].get(), item.view);
}

void RenderAgain() {
    ModelImpostorManager & s = ModelImpostorState();
    // The device may have come back without support for impostors, and then everything is dropped.
    if (!(GrDeviceGetOption(nullptr, GR_OPT_CAPS) & MODEL_IMPOSTOR_CAP)) {
        ModelImpostorsDestroy();
        return;
    }
    if (s.room.empty() && s.full.empty() && s.created)
        ModelImpostorSheetsCreate();
    for (size_t i = 1; i < s.impostors.size(); ++i)
        for (uint32_t k = 0; k < MODEL_IMPOSTOR_VIEWS; ++k) {
            ModelImpostorView & view = s.impostors[i]->views[k];
            if (!view.texture)
                continue;
            ASSERT(view.material);
            // Render makes a new material and asserts that there is none.
            HandleClose(view.material);
            view.material = nullptr;
            ModelImpostorRender(s.impostors[i].get(), k);
        }
}

void Check(int64_t clock) {
    ModelImpostorManager & s = ModelImpostorState();
    if (!s.dirty)
        return;
    ModelImpostorMoveFullSheets();
    ModelImpostorMoveRegainedSheets();
    if (!ModelImpostorHasRoom({MODEL_IMPOSTOR_SMALL, MODEL_IMPOSTOR_SMALL}))
        ModelImpostorsUpdate(clock);
    // Cleared last, because allocations made by the update set the mark again although it has
    // already moved the sheets itself.
    s.dirty = false;
}

} // namespace IMdlImpostorUpdate

void ModelImpostorsUpdate(int64_t clock) {
    using namespace IMdlImpostorUpdate;
    ModelImpostorManager & s = ModelImpostorState();
    std::vector<Item> items;
    for (size_t i = 0; i < s.impostors.size(); ++i) {
        const ModelImpostor & imp = *s.impostors[i];
        ASSERT(imp.views.size() == MODEL_IMPOSTOR_VIEWS);
        for (uint32_t k = 0; k < MODEL_IMPOSTOR_VIEWS; ++k) {
            const ModelImpostorView & view = imp.views[k];
            // The stamp matches only if this is the same clock Select was given. Views of an
            // impostor without users rank as unused.
            const uint32_t priority = view.stamp == clock && imp.UseCount() != 0 ? view.uses : 0;
            items.push_back({priority, uint32_t(i), k});
        }
    }
    // Stable, so that equal priorities keep their order and evictions repeat from run to run.
    std::stable_sort(items.begin(), items.end(), [](const Item & a, const Item & b) { return a.priority > b.priority; });
    // Fixed before any eviction lowers the count. With 24 items and 10 pictures held it is 9; if
    // 12 views are in use, the loop below clears unused pictures from 23 down to 12 and stops at
    // 11.
    const int64_t wanted = int64_t(s.allocated) - 1;
    int64_t i = int64_t(items.size()) - 1;
    for (; i > wanted && items[size_t(i)].priority == 0; --i)
        if (HasPicture(items[size_t(i)]))
            FreeItem(items[size_t(i)]);
    ModelImpostorMoveRegainedSheets();
    // The whole tail was unused, so the space is already free and Select can draw missing pictures
    // on demand.
    if (i == wanted || wanted < 1)
        return;
    for (int64_t j = 0; j < wanted; ++j) {
        const Item & item = items[size_t(j)];
        if (item.impostor == 0 || HasPicture(item))
            continue;
        if (i <= wanted)
            return;
        ModelImpostor * imp = s.impostors[item.impostor].get();
        // Walk up from the least used picture until freeing one makes room for this one.
        bool placed = false;
        // One eviction may not be enough: a 64 picture can need several neighbouring 32 ones gone.
        // Items at or below wanted are not evicted.
        while (i > wanted) {
            if (HasPicture(items[size_t(i)])) {
                FreeItem(items[size_t(i)]);
                ModelImpostorMoveRegainedSheets();
                placed = ModelImpostorAllocate(&imp->views[item.view]);
                if (placed)
                    break;
            }
            --i;
        }
        if (!placed)
            return;
        ModelImpostorRender(imp, item.view);
        ModelImpostorMoveFullSheets();
    }
}

void ModelImpostorsTick(int64_t clock) {
    ModelImpostorManager & s = ModelImpostorState();
    if (s.created) {
        const uint32_t flushes = GrDeviceGetFlushCount(nullptr);
        if (flushes != s.flushCount) {
            s.flushCount = flushes;
            IMdlImpostorUpdate::RenderAgain();
        }
    }
    // Counting restarts from the current clock, so a long pause leads to one check, not a series.
    if (clock > s.lastUpdate + IMdlImpostorUpdate::UPDATE_INTERVAL) {
        s.lastUpdate = clock;
        IMdlImpostorUpdate::Check(clock);
    }
}
