// Queries of an instance's link locations: their keys, where they are, and the anchor point.
#include "Base/rtl/EdError.h"
#include "Engine/Model/MdlInstance.h"

namespace IMdlLinkQuery {

constexpr uint32_t ANCHOR_KIND = 2;
constexpr uint32_t ANCHOR_KEY = 0x64B0B3FA;
constexpr uint32_t ANCHOR_SIZE_RECORD = 2;

}  // namespace IMdlLinkQuery

void ModelListLinks(HModel model, std::vector<uint32_t> * keys) {
    for (const MdlLinkLocation & link : ModelFromHandle(model)->file->links)
        keys->push_back(link.key);
}

void ModelFindKeyPoints(HModel model, uint32_t key, std::vector<Vec3> * positions, std::vector<Vec3> * directions) {
    const ModelInstance * m = ModelFromHandle(model);
    if (!(m->flags & MODEL_FLAG_BUILT))
        return;
    // Until the first bone pass the records hold nothing yet: the instance stands in for them.
    const bool placed = (m->flags & MODEL_FLAG_PREPARED) != 0;
    const std::vector<MdlLinkLocation> & table = m->file->links;
    for (size_t i = 0; i < table.size() && i < m->links.size(); ++i) {
        if (table[i].key != key)
            continue;
        positions->push_back(placed ? m->links[i].position : m->position);
        if (directions)
            directions->push_back(placed ? m->links[i].direction : m->forward);
    }
}

uint32_t ModelGetAnchorPoint(HModel model, uint32_t kind, Vec3 * position, float * value) {
    using namespace IMdlLinkQuery;
    ASSERT(value);
    if (kind != ANCHOR_KIND)
        return 0;
    std::vector<Vec3> points;
    ModelFindKeyPoints(model, ANCHOR_KEY, &points, nullptr);
    if (points.size() != 1)
        return 0;
    *position = points[0];
    *value = ModelFromHandle(model)->file->sizes[ANCHOR_SIZE_RECORD].x;
    return 1;
}
