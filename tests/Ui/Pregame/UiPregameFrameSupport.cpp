// The pre-game frame tests' composite data.
#include "UiPregameFrameSupport.h"

#include "AgentView/CpsData.h"

namespace {

constexpr uint32_t ITEM_HEADER = 14u << 22 | 0x800 | 0x1;

void Put32(std::string & out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += char(value >> (8 * i));
}

} // namespace

bool UiPregameTestLoadCompositeData() {
    std::string bytes(1, '\0');
    for (uint32_t word : {0u, ITEM_HEADER, FILE_1, ITEM_HEADER, FILE_2, 15u << 22})
        Put32(bytes, word);
    return CpsDataParse(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}
