// Stands in for the sound system until it is built: records each call in the log.
#include "Engine/Sound/Snd.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

void SndSetDeviceKind(uint32_t kind) {
    LogPrintA(0, "SndSetDeviceKind(%u)", kind);
}

void SndVarSet(uint32_t key, uint32_t value) {
    LogPrintA(0, "SndVarSet(%#x, %u)", key, value);
}

void SndLoadCategories(const SndFileRef * file) {
    ASSERT(file);
    LogPrintA(0, "SndLoadCategories(%#x)", file->fileId);
}

void SndLoadReverbs(const SndFileRef * file) {
    ASSERT(file);
    LogPrintA(0, "SndLoadReverbs(%#x)", file->fileId);
}

void SndInitialize(uint32_t flags) {
    LogPrintA(0, "SndInitialize(%u)", flags);
}

void SndSetPresetValue(uint32_t value) {
    LogPrintA(0, "SndSetPresetValue(%u)", value);
}

void SndShutdown() {
    LogPrintA(0, "SndShutdown()");
}
