// What the creation context's files share: the broadcast of one parameter, the pending flag
// and the current appearance word.
#pragma once
#include "Ui/Pregame/Creation/CrContext.h"
#include "Ui/Pregame/UiPregame.h"

namespace ICrContext {

void Broadcast(uint32_t message, uint32_t parameter);
// Broadcasts CR_MSG_READY_CHANGED when the ready state differs from `before`.
void NotifyReadyFlip(const CCrContext * context, bool before);
void SetPending(CCrContext * context, uint32_t pending);
uint32_t & CurrentWord(CCrContext * context);

} // namespace ICrContext
