// What the event system does when a processor exception escapes a context's tick: the crash
// report learns which context failed, and a recording in progress is kept.
#include "Engine/Events/EvtContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"

namespace IEvt {

constexpr size_t GAME_CONTEXT_CHARS = 64;

void OnFault() {
    if (!PropGetContext())
        return;
    auto * context = static_cast<EvtContext *>(PropGetSlot(EVT_PROP_SLOT));
    if (!context)
        return;
    if (context->flags & EVT_CTX_THREAD_BOUND) {
        const uint32_t seconds = (TimeGetRealMs() - context->creationMs) / 1000;
        char text[GAME_CONTEXT_CHARS];
        StrPrintfA(text, sizeof(text), "MapId: %u\r\nFlags: 0x%x\r\nElapsedTime: %02u:%02u:%02u\r\n",
                   context->mapId, context->flags, seconds / 3600, seconds / 60 % 60, seconds % 60);
        EdWriteSection("Game Context", text);
    }
    if (context->writer && context->recordPath[0] && context->writer->Save(context->recordPath))
        LogPrintA(LOG_LEVEL_INFO, "Saved game record '%ls'", context->recordPath);
    context->playback.reset();
    context->stream.reset();
    context->streamWriter.reset();
}

void InstallFaultHook() {
    EdSetExceptionHook(OnFault);
}

} // namespace IEvt
