// Frames drawn on the recording device: a procedure that fills chosen layers with one quad each
// and records what it was sent, and an update step that runs layout, the content update and the
// render cache as the per-frame cycle does.
#pragma once
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/Support/GrModelFixture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct FrDrawn {
    uint32_t layers = 0;                  // one quad into each of these layers when asked
    uint32_t backgrounds = 0;             // FR_MSG_DRAW_BACKGROUND received
    std::vector<uint32_t> contents;       // the mask of every FR_MSG_DRAW_CONTENT
    std::vector<float> alphas;            // FR_MSG_ALPHA_CHANGED values
    std::vector<FrCacheDrawRecord> cacheDraws;
    std::map<uint32_t, HGrModel> models;  // the last model drawn into each layer
    std::function<void(FrameId)> onContent;
    std::function<void(FrameId)> onCacheDraw;
    // Any message, after the ones above have recorded it.
    std::function<void(const FrameMsg *, uintptr_t data)> onMessage;
    bool destroyed = false;       // FR_MSG_DESTROY received
    uint32_t afterDestroy = 0;    // messages received after it
};

class CFrameDrawTest : public GrModelFixture {
protected:
    CFrameDrawTest();
    ~CFrameDrawTest() override;

    // A frame at (x, y) of the given size under `parent` (0: the root), drawing `layers`.
    FrameId Make(FrameId parent, uint32_t style, uint32_t layers, FrRect place, uint32_t childId = 0);
    FrDrawn & Drawn(FrameId frame) { return m_drawn[frame]; }
    // Layout, content update and render by `seconds`, then present; the device's records.
    std::string Step(float seconds = 0.05f);
    // Whether the last step drew the model.
    bool DrewModel(HGrModel model) const;
    // The alpha byte of a model's first part.
    static uint32_t ModelAlpha(HGrModel model);
    // Level-1 lines logged since the last call.
    std::vector<std::string> InfoLines();

    std::map<FrameId, FrDrawn> m_drawn;
    std::string                m_lastStep;
    HGrMaterial                m_quadMaterial = nullptr;
};
