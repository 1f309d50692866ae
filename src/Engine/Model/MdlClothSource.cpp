/*
 * Lets the renderer draw a cloth through the dynamic geometry interface. The source keeps no
 * vertices: sizes, format and user id are asked of the cloth at each call, and the cloth writes
 * vertices and indices straight into the buffers passed in.
 */
#include "Engine/Model/MdlClothSource.h"
#include "Engine/Gr/GrDyn.h"

namespace IMdlClothSource {

class CSource : public CIGrDynGeometry {
public:
    CSource(HGrCloth cloth, uint32_t groupCount, const uint32_t groupSizes[], uint32_t slotCount,
            const uint32_t slots[])
        : CIGrDynGeometry(groupCount, groupSizes, slotCount, slots), m_cloth(HandleDuplicate(cloth)) {
        // Read once, from the source's own handle, so the bounds stay as they were at creation
        // unless something else updates them.
        bounds = GrClothGetBounds(m_cloth);
    }
    ~CSource() override { HandleClose(m_cloth); }

    uint32_t  UserId() const override { return GrClothGetUserId(m_cloth); }
    GrFvfCode VertexFormat() const override { return GrClothGetVertexFormat(m_cloth); }
    uint32_t  IndexCount() const override { return GrClothGetIndexCount(m_cloth); }
    uint32_t  VertexCount() const override { return GrClothGetVertexCount(m_cloth); }
    void      OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode format, uint32_t indexCount,
                             uint16_t indices[], const GrMatrix4x3 * palette, const CIGrView *, uint32_t * transformed,
                             uint32_t) override {
        // Starts false, so a cloth that leaves the flag alone is reported as not transformed.
        bool done = false;
        GrClothOutputVertices(m_cloth, vertexCount, vertices, format, indexCount, indices, palette, GroupCount(), &done);
        *transformed = done ? 1 : 0;
    }

private:
    HGrCloth m_cloth;
};

}  // namespace IMdlClothSource

HandleRec * ModelClothSourceCreate(HGrCloth cloth, uint32_t groupCount, const uint32_t groupSizes[],
                                   uint32_t slotCount, const uint32_t slots[]) {
    auto * source = new IMdlClothSource::CSource(cloth, groupCount, groupSizes, slotCount, slots);
    return HandleCreate(source, "HGrCloth", HandleKey("grgm"), nullptr, nullptr);
}
