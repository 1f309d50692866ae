// Stands in for the gadget client until it is built: records each call.
#include "Client/GdCli.h"

#include "Client/CliRecord.h"

// Records each gadget message call as a CCliCall, with the function's name first and then its
// arguments in parameter order; no gadget state is kept and no argument is checked. The functions
// have the same names and parameter types as the handlers in Client/Gadget, so one program can
// link only one of the two sets.
void GdCliOnGadgetAdd(uint32_t agent, const GdCliGadgetInfo * info, const wchar_t name[]) {
    CCliCall("GdCliOnGadgetAdd").U(agent).U(info->value1).U(info->value2).U(info->kind).Text(name);
}

void GdCliOnGadgetRemove(uint32_t agent) {
    CCliCall("GdCliOnGadgetRemove").U(agent);
}

void GdCliOnGadgetNotify(uint32_t value, const wchar_t text[]) {
    CCliCall("GdCliOnGadgetNotify").U(value).Text(text);
}

// The text may be null when no pieces came before, and it is handed to Text as it is.
void GdCliOnDialogShow(uint32_t value, const wchar_t text[]) {
    CCliCall("GdCliOnDialogShow").U(value).Text(text);
}

void GdCliOnGadgetActivate(uint32_t value) {
    CCliCall("GdCliOnGadgetActivate").U(value);
}

void GdCliOnPropSequence(uint32_t prop, uint32_t sequence, uint32_t value) {
    CCliCall("GdCliOnPropSequence").U(prop).U(sequence).U(value);
}

void GdCliOnPropColor(uint32_t prop, uint32_t color) {
    CCliCall("GdCliOnPropColor").U(prop).U(color);
}

void GdCliOnPropTexture(uint32_t prop, uint32_t texture) {
    CCliCall("GdCliOnPropTexture").U(prop).U(texture);
}

// Both path values are recorded whole, not split into their bits.
void GdCliOnPropPaths(uint32_t prop, uint32_t path1, uint32_t path2) {
    CCliCall("GdCliOnPropPaths").U(prop).U(path1).U(path2);
}

void GdCliOnGadgetValue(uint32_t gadget, uint32_t value) {
    CCliCall("GdCliOnGadgetValue").U(gadget).U(value);
}

void GdCliOnGadgetName(uint32_t gadget, const wchar_t name[]) {
    CCliCall("GdCliOnGadgetName").U(gadget).Text(name);
}

void GdCliOnGadgetData(uint32_t gadget, uint32_t data) {
    CCliCall("GdCliOnGadgetData").U(gadget).U(data);
}

void GdCliOnGadgetFlags(uint32_t gadget, uint32_t flags) {
    CCliCall("GdCliOnGadgetFlags").U(gadget).U(flags);
}
