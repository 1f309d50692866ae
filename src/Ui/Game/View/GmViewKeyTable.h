// What the in-game view's key actions do once the camera, the start menu and the walk module have
// passed them on, and what their releases undo.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// The template windows' broadcasts (answered by the view for the registry's template rows).
enum GmTemplateMessage : uint32_t {
    UI_MSG_TEMPLATE_WINDOW_CLOSE = 0x100001B4,
    UI_MSG_TEMPLATE_WINDOW_IS_OPEN = 0x100001B5,
    UI_MSG_TEMPLATE_LOAD_OPEN = 0x100001B6,
    UI_MSG_TEMPLATE_MANAGE_OPEN = 0x100001B7,
    UI_MSG_TEMPLATE_SAVE_OPEN = 0x100001B8,
};

// The action's effect; actions without one are ignored.
void GmViewKeyTableAction(FrameId view, const FrKeyRecord & key);
// The release of a held action.
void GmViewKeyTableRelease(const FrKeyRecord & key);
// The compass (child 13) told a compass action: 214-217, 219, 258-261 or 175.
void GmViewCompassCommand(FrameId view, uint32_t action);
