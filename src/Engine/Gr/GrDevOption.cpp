/*
 * Keeps each device's options, one set for every display mode, together with the mask of changes
 * the back end has yet to hear of. Setters only write the record and raise bits in that mask.
 * ApplyPending sends the mask as one command and clears it once accepted, so several changes can
 * travel together. Reads outside a frame, validation and the window query all go through it.
 */
#include "Engine/Gr/GrDevInt.h"

#include <cwchar>
#include <memory>

namespace IGrDev {

// Pending-change bit that a notified write of each option sets.
constexpr uint32_t CHANGE_BITS[GR_OPTION_COUNT] = {
    0x1, 0x4, 0x8, 0x10, 0x20, 0x100, 0x400, 0x400, 0x800, 0x1000, 0x2000, 0x2000, 0x4000,
    0x8000, 0x20000, 0x800, 0x82400, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Reads outside a frame see what the back end wrote back.
GrDevice * ResolveForRead(HGrDevice device) {
    GrDevice * found = Resolve(device);
    // Inside a frame the changes stay pending, and the read returns what is stored so far.
    if (!found->inFrame)
        ApplyPending(found);
    return found;
}

#ifdef OV_DEV
uint32_t s_hiddenCaps;
#endif

} // namespace IGrDev

#ifdef OV_DEV
void GrDeviceDevHideCaps(uint32_t bits) {
    IGrDev::s_hiddenCaps = bits;
}
#endif

void IGrDev::StoreOption(GrDevice * device, uint32_t mode, uint32_t option, uint32_t value, bool notify) {
    ASSERT(mode < GR_DISPLAY_MODE_COUNT);
    ASSERT(option < GR_OPTION_COUNT);
    device->options[mode][option] = value;
    device->optionMasks[mode] |= 1u << option;
    // A write to another mode needs no bit: switching to that mode with notification marks
    // everything as changed.
    if (notify && mode == device->displayMode)
        device->pending |= CHANGE_BITS[option];
}

void IGrDev::SwitchMode(GrDevice * device, uint32_t mode, bool notify) {
    // Choosing the current mode again must not mark everything as changed.
    if (mode == device->displayMode)
        return;
    device->displayMode = mode;
    if (notify)
        device->pending = GR_CHANGE_ALL;
}

bool IGrDev::ApplyPending(GrDevice * device) {
    if (!device->pending)
        return true;
    Append<DdiCmdWord>(device, DDI_BUFFER_MAIN, DDI_CMD_APPLY_CHANGES)->value = device->pending;
    // A refused mask stays pending, so the next call sends it again.
    if (!Flush(device))
        return false;
    device->pending = 0;
    return true;
}

uint32_t GrDeviceGetOption(HGrDevice device, uint32_t option) {
    ASSERT(option < GR_OPTION_COUNT);
    GrDevice * found = IGrDev::ResolveForRead(device);
    // Nothing is set before a display mode is chosen.
    if (found->displayMode >= GR_DISPLAY_MODE_COUNT)
        return 0;
#ifdef OV_DEV
    // Development builds can pretend that capabilities are missing; only this getter applies the
    // mask, and the stored value stays whole.
    if (option == GR_OPT_CAPS)
        return found->options[found->displayMode][option] & ~IGrDev::s_hiddenCaps;
#endif
    return found->options[found->displayMode][option];
}

uint32_t GrDeviceGetModeOption(HGrDevice device, uint32_t mode, uint32_t option) {
    ASSERT(mode < GR_DISPLAY_MODE_COUNT);
    ASSERT(option < GR_OPTION_COUNT);
    return IGrDev::ResolveForRead(device)->options[mode][option];
}

void GrDeviceSetModeOption(HGrDevice device, uint32_t mode, uint32_t option, uint32_t value) {
    ASSERT(mode < GR_DISPLAY_MODE_COUNT);
    ASSERT(option < GR_OPTION_COUNT);
    // These two cannot be set from here; the back end's DdiDeviceSetOption has no such limit.
    ASSERT(option != 23 && option != 24);
    IGrDev::StoreOption(IGrDev::Resolve(device), mode, option, value, true);
}

uint32_t GrDeviceGetDisplayMode(HGrDevice device) {
    // Without any device this answers like a device with no mode chosen, where Resolve would
    // assert.
    if (!device && !IGrDev::Default())
        return GR_DISPLAY_NONE;
    return IGrDev::ResolveForRead(device)->displayMode;
}

void GrDeviceSetDisplayMode(HGrDevice device, uint32_t mode) {
    ASSERT(mode < GR_DISPLAY_MODE_COUNT);
    IGrDev::SwitchMode(IGrDev::Resolve(device), mode, true);
}

bool GrDeviceValidate(HGrDevice device) {
    GrDevice * found = IGrDev::Resolve(device);
    // Applying changes flushes the buffers, which must not happen in the middle of a scene.
    ASSERT(!found->sceneOpen);
    return IGrDev::ApplyPending(found);
}

void GrDeviceSetTitle(HGrDevice device, const wchar_t text[]) {
    ASSERT(text);
    GrDevice * found = IGrDev::Resolve(device);
    // Up to four bytes a character in the system code page.
    int size = int(std::wcslen(text)) * 4 + 1;
    auto ansi = std::make_unique<char[]>(size_t(size));
    OsToAnsi(ansi.get(), text, size);
    found->title = ansi.get();
    // Only marks the change; the new title goes out with the next ApplyPending.
    found->pending |= GR_CHANGE_TITLE;
}

uint32_t GrDeviceGetFlushCount(HGrDevice device) {
    return IGrDev::Resolve(device)->frameStamp;
}

uint32_t GrDeviceGetShaderLevel(uint32_t deviceId) {
    GrDevice * found = IGrDev::FromId(deviceId);
    uint32_t mode = found->displayMode;
    // Falls back to 3, the level the constructor stores, while no mode is chosen. Unlike the
    // handle getters, this never flushes, so it can be asked at any time.
    if (mode >= GR_DISPLAY_MODE_COUNT || !(found->optionMasks[mode] & (1u << GR_OPT_SHADER_LEVEL)))
        return 3;
    return found->options[mode][GR_OPT_SHADER_LEVEL];
}
