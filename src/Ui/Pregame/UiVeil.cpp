/*
 * Remembers by id the children it hid, so that Show leaves alone those that were hidden
 * beforehand. Both calls need the same panel, since the ids are looked up under it.
 */
#include "Ui/Pregame/UiVeil.h"

#include <algorithm>

namespace IUiVeil {
namespace {

constexpr uint32_t FIRST_CHILD = 1, NEXT_SIBLING = 5;

} // namespace
} // namespace IUiVeil

void CUiVeil::Hide(FrameId panel, const std::vector<uint32_t> & keep) {
    using namespace IUiVeil;
    if (m_on)
        return;
    m_on = true;
    std::vector<FrameId> shown;
    for (FrameId child = FrGetRelative(panel, FIRST_CHILD, 0); child; child = FrGetRelative(panel, NEXT_SIBLING, child)) {
        const uint32_t id = FrGetChildId(child);
        if (FrIsVisible(child) && std::find(keep.begin(), keep.end(), id) == keep.end()) {
            m_hidden.push_back(id);
            shown.push_back(child);
        }
    }
    // Hidden once the walk is done: a hidden child may change its siblings.
    for (FrameId child : shown)
        if (FrIsValid(child))
            FrShow(child, 0);
}

void CUiVeil::Show(FrameId panel) {
    if (!m_on)
        return;
    m_on = false;
    // The state is reset before the first FrShow, so a Hide called from within one starts with an
    // empty list.
    const std::vector<uint32_t> hidden = std::move(m_hidden);
    m_hidden.clear();
    for (uint32_t id : hidden)
        if (const FrameId child = FrGetChild(panel, id))
            FrShow(child, 1);
}
