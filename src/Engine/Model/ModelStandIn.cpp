// Stands in for the model system until it is built: records each call in the log.
#include "Engine/Model/Model.h"
#include "Base/rtl/Log.h"

void ModelSetKeepCache(uint32_t flag) {
    LogPrintA(0, "ModelSetKeepCache(%u)", flag);
}

void ModelSuspendFading(uint32_t raise) {
    LogPrintA(0, "ModelSuspendFading(%u)", raise);
}

void ModelForceHighDetail(uint32_t raise) {
    LogPrintA(0, "ModelForceHighDetail(%u)", raise);
}

void ModelShutdown() {
    LogPrintA(0, "ModelShutdown()");
}
