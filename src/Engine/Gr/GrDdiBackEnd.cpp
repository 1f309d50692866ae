// The back ends: their entries, probing for one, and the stub that refuses everything.
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Dx9/Dx9.h"

namespace IGrDdi {

// 0 until probed.
int32_t s_probed;

#if defined(OV_DEV) || defined(OV_GR_BENCH)
// Indexed by back-end kind; a null entry leaves the regular entry point in use.
DdiExecuteProc s_testEntries[DDI_BACKEND_STUB + 1];
#endif

// Kinds asked in this order; the first that answers and is not a reference device wins.
constexpr int32_t PROBE_ORDER[] = {DDI_BACKEND_STUB, DDI_BACKEND_DX9};

} // namespace IGrDdi

DdiResult DdiStubExecute(uint32_t, uint32_t, const void *) {
    return DDI_FAILED;
}

// DDI_BACKEND_PROBE must be resolved through ProbedBackEnd first, and DDI_BACKEND_NONE would index
// before the start of s_testEntries.
DdiResult IGrDdi::Execute(int32_t backEnd, uint32_t slot, uint32_t bytes, const void * buffer) {
    ASSERT(backEnd == DDI_BACKEND_DX9 || backEnd == DDI_BACKEND_STUB);
#if defined(OV_DEV) || defined(OV_GR_BENCH)
    if (s_testEntries[backEnd])
        return s_testEntries[backEnd](slot, bytes, buffer);
#endif
    return backEnd == DDI_BACKEND_DX9 ? Dx9DdiExecute(slot, bytes, buffer) : DdiStubExecute(slot, bytes, buffer);
}

DdiResult IGrDdi::EnumAdapter(int32_t backEnd, uint32_t adapter, uint32_t textChars, wchar_t text[],
                              uint32_t * caps, uint32_t * videoMemory) {
    DdiCmdEnumAdapter command{};
    command.hdr = {sizeof(command), DDI_CMD_ENUM_ADAPTER};
    command.adapter = adapter;
    command.textChars = textChars;
    command.text = text;
    command.caps = caps;
    command.videoMemory = videoMemory;
    // The record lives on this stack frame, so the back end must be done with it when Execute
    // returns. Slot 0 is passed because enumeration needs no device.
    return Execute(backEnd, 0, sizeof(command), &command);
}

int32_t IGrDdi::ProbedBackEnd() {
    if (s_probed)
        return s_probed;
    // DX9 is also the fallback when no kind qualifies, so the result is never 0 and the probe runs
    // once. The plain stub answers DDI_FAILED, which moves the loop on to DX9.
    s_probed = DDI_BACKEND_DX9;
    for (int32_t backEnd : PROBE_ORDER) {
        uint32_t caps = 0;
        if (EnumAdapter(backEnd, 0, 0, nullptr, &caps, nullptr) == DDI_OK && !(caps & GR_CAP_REFERENCE)) {
            s_probed = backEnd;
            break;
        }
    }
    return s_probed;
}

#if defined(OV_DEV) || defined(OV_GR_BENCH)
void GrDdiSetTestBackEnd(int32_t backEnd, DdiExecuteProc execute) {
    ASSERT(backEnd == DDI_BACKEND_DX9 || backEnd == DDI_BACKEND_STUB);
    IGrDdi::s_testEntries[backEnd] = execute;
    // Forgets the cached kind, so the next ProbedBackEnd call asks again with the new entry.
    IGrDdi::s_probed = 0;
}
#endif
