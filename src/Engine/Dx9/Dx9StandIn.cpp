// Stands in for the overlay handlers until they are built.
#include "Engine/Dx9/Dx9Int.h"

DdiResult Dx9DdiPending(IDx9::DxDevice * device, const DdiCommand * command) {
    switch (command->type) {
    case DDI_CMD_PERF_GRAPH_DATA:
        return DDI_OK;
    default:
        return device ? DDI_FAILED : DDI_NO_DEVICE;
    }
}


void Dx9PerfReleaseGraph(IDx9::DxDevice *, uint32_t) {}

