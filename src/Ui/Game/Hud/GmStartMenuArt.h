// What the start menu's procedures share: the icon sheet (counted over the icons), the cursors by
// art file, the drags of entries and icons with their drag image, and the shortcut icon frames.
#pragma once
#include "Engine/Frame/Frame.h"

void            GmStartMenuArtAcquireIcons();
void            GmStartMenuArtReleaseIcons();
HFrameImageList GmStartMenuArtIcons();
void            GmStartMenuArtSetCursor(FrameId frame, uint32_t file, int32_t hotX, int32_t hotY);
// The cursor by a drag target's answer: refused for none, accepted for an entry or an icon.
void            GmStartMenuArtDragCursor(FrameId frame, uint32_t accept);
// A drag of the kind with the entry, its image the entry's icon model under the pointer.
void            GmStartMenuArtBeginDrag(FrameId frame, uint32_t entry, uint32_t kind);
// A press with button 0 that becomes a drag once the pointer moved far enough with it held.
struct GmStartMenuPress {
    Vec2 point{};
    bool dragging = false;

    void Down(const FrMouseRecord & mouse);
    // True once, when the move starts the drag.
    bool Starts(const FrMouseRecord & mouse, float distance);
    // The drag image and the cursor go; the drop point less the icon's hot spot, in the
    // parent's coordinates.
    Vec2 End(FrameId frame, const FrDragSourceRecord & source);
};

// The shortcut icon made anew as the child.
FrameId         GmStartMenuArtCreateIcon(uint32_t entry, FrameId parent, uint32_t childId);
// The drag model of an entry's icon: its first image at 0.875 of its size, half grey.
HandleRec *     GmStartMenuIconModel(uint32_t entry);
