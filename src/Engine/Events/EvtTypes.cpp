#include "Engine/Events/Evt.h"
#include "Base/rtl/EdError.h"

namespace IEvtTypes {

constexpr int32_t V = EVT_SIZE_VARIABLE;

// Payload size of every type; types 10-14 have sizes but no producer.
constexpr int32_t SIZES[EVT_TYPE_COUNT] = {
    4, 4, 4, 12, V, 4, 0, 16, 0, 0,         // 0-9
    4, 4, 28, 8, 8, V, 0, V, 12, 12,        // 10-19
    V, 0, 12, V, 4, 12, 12, 0, 24, 24,      // 20-29
    0, 24, 24, 24, 8, V, 0, 8, 0, 8,        // 30-39
    4, 8,                                   // 40-41
};

} // namespace IEvtTypes

int32_t EvtTypeSize(uint32_t type) {
    ASSERT(type < EVT_TYPE_COUNT);
    return IEvtTypes::SIZES[type];
}
