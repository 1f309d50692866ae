#include "Engine/Model/MdlBuffers.h"

#include <utility>

namespace IMdlBuffers {

// Smaller blocks come back from the heap already touched; larger ones are not worth holding.
constexpr size_t MIN_BYTES = 64 * 1024;
constexpr size_t MAX_BYTES = 16 * 1024 * 1024;
constexpr size_t SPARES = 2;

std::vector<std::vector<uint8_t>> & Spares() {
    static std::vector<std::vector<uint8_t>> spares;
    return spares;
}

} // namespace IMdlBuffers

std::vector<uint8_t> ModelTakeBuffer(size_t bytes) {
    std::vector<std::vector<uint8_t>> & spares = IMdlBuffers::Spares();
    for (auto it = spares.begin(); it != spares.end(); ++it)
        if (it->capacity() >= bytes) {
            std::vector<uint8_t> buffer = std::move(*it);
            spares.erase(it);
            buffer.clear();
            return buffer;
        }
    std::vector<uint8_t> buffer;
    buffer.reserve(bytes);
    return buffer;
}

void ModelGiveBuffer(std::vector<uint8_t> && buffer) {
    if (buffer.capacity() < IMdlBuffers::MIN_BYTES || buffer.capacity() > IMdlBuffers::MAX_BYTES)
        return;
    std::vector<std::vector<uint8_t>> & spares = IMdlBuffers::Spares();
    if (spares.size() == IMdlBuffers::SPARES)
        spares.erase(spares.begin());
    spares.push_back(std::move(buffer));
}

void ModelFreeBuffers() {
    std::vector<std::vector<uint8_t>>().swap(IMdlBuffers::Spares());
}
