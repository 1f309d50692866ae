// Eight pre-game character models ticked through UiChModelTick (old handles closed, the model
// advanced, its handles duplicated and handed to the scene's list) against ModelAnimate and a
// handle copy of the same instances (target 0.8x). The model catalogue comes packed into an
// archive (OV_BENCH_MODELS); the composite data file is made here from its parts.
#include "BenchUtil.h"
#include "UiChBench.h"
#include "Client/Character/CharCli.h"
#include "Base/rtl/HandleArray.h"
#include "Ui/Pregame/Characters/UiChModel.h"

#include <vector>

namespace {

constexpr uint32_t MODELS = 8;
constexpr float FRAME = 1 / 60.0f;

void CloseAll(ModelRenderList * list) {
    HandleArrayClose(uint32_t(list->size()), list->data());
    list->clear();
}

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("ui_chmodel_tick", &exitCode))
        return exitCode;
    if (!UiChBenchParseComposites(catalogue))
        return 1;
    std::vector<UiChModel *> models;
    for (uint32_t i = 0; i < MODELS; ++i) {
        UiChModel * m = UiChModelInit();
        UiChModelSetCharacter(m, CharCliAppearanceMakeField(3, UI_CH_BENCH_PROFESSION) |
                                     CharCliAppearanceMakeField(0, i % 2));
        UiChModelSetPosition(m, {float(i) * 3, 0, 0}, {0, 1, 0});
        if (!m->model)
            return std::printf("no character model\n"), 1;
        models.push_back(m);
    }
    CpsUpdatePending(0);
    ModelRenderList scene, own;
    const std::vector<BenchSide> sides = BenchInterleaved({
        [&] {
            for (UiChModel * m : models)
                UiChModelTick(m, FRAME, &scene);
            CloseAll(&scene);
        },
        [&] {
            for (UiChModel * m : models) {
                CloseAll(&own);
                ModelAnimate(m->model, &own, FRAME, 0);
                for (HGrModel & handle : own)
                    handle = HandleDuplicate(handle);
                for (HGrModel handle : own)
                    scene.push_back(HandleDuplicate(handle));
            }
            CloseAll(&own);
            CloseAll(&scene);
        },
    });
    BenchPrintBestTimes("ui_chmodel_tick", sides[0], sides[1]);
    for (UiChModel * m : models)
        m->Release();
    CpsDataParse(nullptr, 0);
    CpsShutdown();
    return 0;
}
