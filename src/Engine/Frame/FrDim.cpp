// Modal dimming: a black quad over the whole screen under each modal frame, easing from clear
// to a fifth of full darkness over the frame's first quarter second.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrDraw.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IFrame {
namespace {

// Keeps one dimming record per modal frame, made in DimEnter and deleted in DimLeave, and fades
// its quad in. DimRebuild makes the quad anew from the root's rectangle, while DimUpdate advances
// the records still on the easing list. All quads share one black material, which lives as long as
// there are records.
constexpr float EASE_SECONDS = 0.25f;
constexpr float DARKEST = 0.2f;

struct CDimGlobals {
    TList<CDimming> easing{&CDimming::link};
    uint32_t        records = 0;
    HGrMaterial     black = nullptr;
};

CDimGlobals & Globals() {
    static CDimGlobals s_globals;
    return s_globals;
}

// Eases out along a square: at 0.125 s x is 0.5 and the alpha 0.2 - 0.2 * 0.25 = 0.15. Past 0.25 s
// x is clamped to 0, so the alpha rests at 0.2.
void ApplyAlpha(const CDimming & dim) {
    if (!dim.model)
        return;
    const float x = std::max(0.0f, (EASE_SECONDS - dim.elapsed) * 4);
    GrModelSetAlpha(dim.model, AlphaByte(DARKEST - DARKEST * x * x));
}

void ReleaseModel(CDimming * dim) {
    if (!dim->model)
        return;
    CacheInvalidateRenderList();
    HandleClose(dim->model);
    dim->model = nullptr;
}

} // namespace

void DimEnter(CFrame * frame) {
    if (!(frame->style & FR_STYLE_MODAL))
        return;
    CDimGlobals & globals = Globals();
    // The first record creates the shared material and the last one to leave closes it, so each
    // counted enter needs its leave.
    if (!globals.records++) {
        // Opaque black that the quad's own alpha blends over what lies below.
        globals.black = DrawColourMaterial(0xFF000000u);
    }
    frame->content.dimming = new CDimming;
    ListLinkTail(&globals.easing, frame->content.dimming);
}

void DimLeave(CFrame * frame) {
    CDimming * dim = frame->content.dimming;
    if (!dim)
        return;
    ReleaseModel(dim);
    delete dim;
    frame->content.dimming = nullptr;
    CDimGlobals & globals = Globals();
    if (!--globals.records) {
        HandleClose(globals.black);
        globals.black = nullptr;
    }
}

void DimRebuild(CFrame * frame) {
    CDimming * dim = frame->content.dimming;
    const CFrame * root = Root();
    if (!dim || !root)
        return;
    ReleaseModel(dim);
    const FrRect & r = root->rect.rect;
    const float rect[4] = {r.x0, r.y0, r.x1, r.y1};
    const float uvStart[2] = {0, 0}, uvEnd[2] = {1, 1};
    dim->model = DrawQuad(rect, uvStart, uvEnd, Globals().black);
    DrawTransforms(root, DrawArea::Self);
    GrModelBindView(dim->model);
    // A new model knows nothing of the fade so far; the elapsed time kept in the record restores
    // it, also for a fade that has finished.
    ApplyAlpha(*dim);
}

void DimUpdate(float seconds) {
    TList<CDimming> & easing = Globals().easing;
    for (CDimming * dim = easing.Head(); dim;) {
        // Read before the record may leave the list. A removed record stays with its frame, with
        // its final alpha already applied.
        CDimming * next = easing.Next(dim);
        dim->elapsed += seconds;
        ApplyAlpha(*dim);
        if (dim->elapsed >= EASE_SECONDS)
            ListRemove(&easing, dim);
        dim = next;
    }
}

} // namespace IFrame
