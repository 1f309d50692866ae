// A panel stepping aside for a dialog or a wait of its own: its other children hidden and later
// shown again. Hiding the panel's frame itself would hide those children too, as they are its
// children.
#pragma once
#include "Engine/Frame/Frame.h"

#include <vector>

class CUiVeil {
public:
    // Hides the shown children whose ids are not in `keep` (once; a second call adds nothing).
    void Hide(FrameId panel, const std::vector<uint32_t> & keep);
    // Shows again those still there.
    void Show(FrameId panel);
    bool On() const { return m_on; }

private:
    std::vector<uint32_t> m_hidden;
    bool                  m_on = false;
};
