// Stands in for the model expander until the model subsystem is built: the file must be a
// well-formed chunk container of a model type; nothing is cached.
#include "Base/rtl/Riff.h"
#include "Engine/Model/Model.h"

bool ModelBloatFile(uint32_t, uint32_t size, const void * data, void ** step) {
    if (step)
        *step = nullptr;
    const uint8_t type = RiffGetType(size, data);
    if (type != 2 && type != 5)
        return false;
    HRiff riff = RiffOpen(RIFF_OPEN_BORROW, size, data);
    if (!riff)
        return false;
    HandleClose(riff);
    return true;
}
