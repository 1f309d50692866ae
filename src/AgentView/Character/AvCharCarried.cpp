// The item views a character holds until it lets them go (at its death): they then drop.
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Objects/AvItemPairs.h"

namespace IAvCharCarried {

CAvItemPairs s_carried;

} // namespace IAvCharCarried

void AvCharAddCarriedItem(uint32_t item, uint32_t carrier) {
    IAvCharCarried::s_carried.Add(item, carrier);
}

void CCharView::ReleaseCarriedItems() {
    AvItemReleaseHeld(&IAvCharCarried::s_carried, agent);
}

void AvCharCarriedShutdown() {
    IAvCharCarried::s_carried.Clear();
}
