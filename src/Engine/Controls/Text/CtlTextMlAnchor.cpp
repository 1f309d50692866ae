// The link buttons' records: one process-wide pool, freed at exit.
#include "Engine/Controls/Text/CtlTextMlCtlInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/MemPool.h"

namespace ICtlTextMlCtl {
namespace {

// Hands out link button records from one pool and counts those in use; ReleaseAnchors returns
// everything a control holds, and AnchorCount reads the count.
MemPool  s_pool;
uint32_t s_count;

} // namespace

CtlTextMl::AnchorParam * AnchorAlloc() {
    ++s_count;
    return static_cast<CtlTextMl::AnchorParam *>(MemPoolAlloc(&s_pool, sizeof(CtlTextMl::AnchorParam), __FILE__));
}

void AnchorFree(CtlTextMl::AnchorParam * anchor) {
    ASSERT(anchor && s_count);
    --s_count;
    MemPoolFree(&s_pool, anchor);
}

void ReleaseAnchors(CState & state) {
    for (CtlTextMl::AnchorParam * anchor : state.anchors)
        AnchorFree(anchor);
    // The list is emptied because its pointers are now stale; a second call then frees nothing.
    state.anchors.clear();
}

} // namespace ICtlTextMlCtl

uint32_t CtlTextMl::AnchorCount() {
    return ICtlTextMlCtl::s_count;
}
