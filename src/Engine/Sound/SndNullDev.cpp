/*
 * Keeps the program's one null device and hands out its address.
 */
#include "Engine/Sound/SndNullDev.h"

namespace ISndNullDev {
CSndNullDevice s_device;
} // namespace ISndNullDev

CSndDevice * SndNullDevice() {
    return &ISndNullDev::s_device;
}
