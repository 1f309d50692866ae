// Inside the mark-up text control: its state record, its passes over the decoded text and the
// pool of its link buttons' records.
#pragma once
#include "Engine/Controls/Text/CtlTextMlCtl.h"

#include <vector>

namespace ICtlTextMlCtl {

struct CState {
    FrameId               frame = 0;
    uint32_t              style = 0;
    // The source text and its terminator, then the decoded text and its terminator.
    std::vector<wchar_t>  text;
    // Where the decoded text starts in `text`; -1 while there is none.
    int32_t               decodedStart = -1;
    bool                  filter = false;
    CtlTextMl::TextState  base{};
    std::vector<CtlTextMlLink>            links;
    std::vector<CtlTextMl::AnchorParam *> anchors;
    // The materials "<img=N>" names; they belong to the text they came with.
    std::vector<HandleRec *>              images;
    // Counts the texts set, so that an arrival can tell that its text was replaced meanwhile.
    uint32_t              generation = 0;

    const wchar_t * Decoded() const {
        return decodedStart < 0 ? nullptr : text.data() + decodedStart;
    }
};

void DrawPass(CState & state, const FrContentRecord & record);
// Rebuilds the link buttons and image controls.
void LayoutPass(CState & state, float width, float height);
Vec2 MeasurePass(CState & state, float width, float height);
// Collects the link runs of the decoded text into the link list.
void LinkPass(CState & state);
void ReleaseAnchors(CState & state);

CtlTextMl::AnchorParam * AnchorAlloc();
void                     AnchorFree(CtlTextMl::AnchorParam * anchor);

} // namespace ICtlTextMlCtl
