// Model instances: creating and destroying 500 instances of the catalogue's plain box (no texture
// slots, so its instances share material sets) with its records and material sets cached, against GrModelCreate and release of a render model from the
// same geoset and material (target 0.3x: crowds of instances appear at once).
#include "BenchUtil.h"
#include "MdlBench.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlMatSet.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int INSTANCES = 500;

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("MdlInstances", &exitCode))
        return exitCode;
    ModelSetKeepCache(1);
    const uint32_t boxId = catalogue.IdOf("plain_box");
    if (!boxId)
        return std::printf("no plain box in the catalogue\n"), 1;
    const std::wstring box = CMdlBenchCatalogue::Name(boxId);
    const wchar_t * name = box.c_str();
    // One instance keeps the records and sets cached.
    HModel keeper = ModelCreateSimple(name, {});
    const ModelInstance * kept = ModelFromHandle(keeper);
    if (!(kept->flags & MODEL_FLAG_BUILT) || kept->geometry->meshes.size() != 1)
        return std::printf("the box did not build\n"), 1;
    HandleRec * geoset = kept->geometry->lods[0];
    HandleRec * material = kept->opaqueSet->materials[ModelPartMaterialIndexes(kept->geometry)[0]];

    std::vector<HandleRec *> handles(INSTANCES);
    const std::vector<BenchSide> sides = BenchInterleaved({
        [&] {
            for (HandleRec *& h : handles)
                h = ModelCreateSimple(name, {});
            for (HandleRec * h : handles)
                HandleClose(h);
        },
        [&] {
            for (HandleRec *& h : handles)
                h = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
            for (HandleRec * h : handles)
                HandleClose(h);
        },
    });
    BenchPrintRate("MdlInstances", INSTANCES / 1e3, "k/s", sides[0], sides[1]);

    HandleClose(keeper);
    ModelSetKeepCache(0);
    ModelFlushCaches();
    return 0;
}
