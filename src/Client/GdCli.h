// The gadget client's handlers of the game server's gadget messages.
#pragma once
#include <cstdint>

struct GdCliGadgetInfo {
    uint32_t value1;
    uint32_t value2;
    uint8_t  kind;
    uint8_t  pad[3];
};
static_assert(sizeof(GdCliGadgetInfo) == 12);

void GdCliOnGadgetAdd(uint32_t agent, const GdCliGadgetInfo * info, const wchar_t name[]);
void GdCliOnGadgetRemove(uint32_t agent);
void GdCliOnGadgetNotify(uint32_t value, const wchar_t text[]);
// The text assembled from the pieces before it, null when there were none.
void GdCliOnDialogShow(uint32_t value, const wchar_t text[]);
void GdCliOnGadgetActivate(uint32_t value);
void GdCliOnPropSequence(uint32_t prop, uint32_t sequence, uint32_t value);
void GdCliOnPropColor(uint32_t prop, uint32_t color);
void GdCliOnPropTexture(uint32_t prop, uint32_t texture);
void GdCliOnPropPaths(uint32_t prop, uint32_t path1, uint32_t path2);
void GdCliOnGadgetValue(uint32_t gadget, uint32_t value);
void GdCliOnGadgetName(uint32_t gadget, const wchar_t name[]);
void GdCliOnGadgetData(uint32_t gadget, uint32_t data);
void GdCliOnGadgetFlags(uint32_t gadget, uint32_t flags);
