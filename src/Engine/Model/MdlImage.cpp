/*
 * Ties the lifetime of a file's bytes, its container and a held chunk to C++ objects.
 */
#include "Engine/Model/MdlImage.h"
#include "Base/rtl/Handle.h"

CMdlImage::CMdlImage(HFile file) : m_file(file) {
    m_data = FileRead(file, &m_size);
}

CMdlImage::~CMdlImage() {
    // The container borrows the bytes, so it closes before they are freed.
    if (m_riff)
        HandleClose(m_riff);
    if (m_data)
        FileFreeData(m_file, m_data);
}

uint8_t CMdlImage::Type() const {
    return m_data ? RiffGetType(m_size, m_data) : 0;
}

HRiff CMdlImage::Riff(uint32_t flags) {
    // Once open, the container is returned as it is and later flags have no effect.
    if (!m_riff && m_data && m_size)
        m_riff = RiffOpen(RIFF_OPEN_BORROW | flags, m_size, m_data);
    return m_riff;
}

CMdlChunk::CMdlChunk(HRiff riff, uint32_t id, bool empty) : m_riff(riff), m_id(id), m_empty(empty) {
    data = static_cast<const uint8_t *>(RiffFindChunk(riff, id, &size));
}

CMdlChunk::~CMdlChunk() {
    if (!data)
        return;
    RiffReleaseChunk(m_riff, m_id);
    if (m_empty) {
        RiffBeginChunk(m_riff, m_id);
        RiffEndChunk(m_riff, m_id);
    }
}
