// A model file's bytes with the container over them, and a chunk of a container held for reading:
// what every reader of model containers opens and releases the same way.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Riff.h"

#include <cstddef>
#include <cstdint>

// The file read whole (the file stays the caller's); bytes and container are released together.
class CMdlImage {
public:
    explicit CMdlImage(HFile file);
    ~CMdlImage();
    CMdlImage(const CMdlImage &) = delete;
    CMdlImage & operator=(const CMdlImage &) = delete;

    const uint8_t * Data() const { return m_data; }
    uint32_t        Size() const { return m_size; }
    // The container type, 0 without bytes.
    uint8_t Type() const;
    // The container over the bytes, opened on the first call with the flags (borrowing always);
    // null without bytes or when they are no container.
    HRiff Riff(uint32_t flags = 0);

private:
    HFile           m_file;
    const uint8_t * m_data = nullptr;
    uint32_t        m_size = 0;
    HRiff           m_riff = nullptr;
};

// A chunk found in a container, released when the object goes; `data` is null when it is missing.
// With `empty` set the chunk is left empty in the container afterwards (read once).
class CMdlChunk {
public:
    CMdlChunk(HRiff riff, uint32_t id, bool empty = false);
    ~CMdlChunk();
    CMdlChunk(const CMdlChunk &) = delete;
    CMdlChunk & operator=(const CMdlChunk &) = delete;

    const uint8_t * data = nullptr;
    size_t          size = 0;

private:
    HRiff    m_riff;
    uint32_t m_id;
    bool     m_empty;
};
