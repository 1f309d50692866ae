#include "Base/rtl/DataUpgrade.h"

uint32_t DataUpgradeChain(size_t size, const void * data, uint32_t from, uint32_t to,
                          std::span<const DataUpgradeStep> steps, void * context, TArray<uint8_t> * output) {
    TArray<uint8_t> scratch(256);
    // Steps write alternately into the two arrays; the first never into the one holding the input.
    auto * input = static_cast<const uint8_t *>(data);
    bool inputInOutput = size && input >= output->Data() && input < output->Data() + output->Capacity();
    TArray<uint8_t> * target = inputInOutput ? &scratch : output;
    const TArray<uint8_t> * current = nullptr;

    uint32_t at = from;
    for (; at < to; ++at) {
        if (at >= steps.size() || !steps[at])
            break;
        target->Truncate(0);
        if (!steps[at](current ? current->Count() : size, current ? current->Data() : data, context, target))
            break;
        current = target;
        target = target == output ? &scratch : output;
    }

    if (current == output)
        return at;
    if (!current) {
        // The input itself may lie in `output`, so it goes through the scratch array.
        scratch.Truncate(0);
        scratch.Append(input, size);
    }
    *output = scratch;
    return at;
}
