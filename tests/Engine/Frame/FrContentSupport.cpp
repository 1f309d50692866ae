/*
 * Drives frames on the recording device and keeps a record for each frame of the messages it was
 * sent. Make creates a frame with the shared procedure and notes in its record which layers to
 * fill; Step then runs layout, content update and cache render, during which the procedure draws
 * and records. The procedure gets no fixture argument, so it reaches the fixture's map through a
 * file-level pointer, set before the framework starts and cleared after it shuts down.
 */
#include "FrContentSupport.h"
#include "Base/rtl/Str.h"

#include <regex>

namespace {

std::map<FrameId, FrDrawn> * g_drawn;
HGrMaterial g_material;

void DrawProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Messages sent during FrCreate arrive before Make knows the number; operator[] gives them a
    // record, which Make then replaces.
    FrDrawn & drawn = (*g_drawn)[msg->frame];
    if (drawn.destroyed)
        ++drawn.afterDestroy;
    switch (msg->message) {
    case FR_MSG_DESTROY: drawn.destroyed = true; break;
    case FR_MSG_DRAW_BACKGROUND: ++drawn.backgrounds; break;
    case FR_MSG_DRAW_CONTENT: {
        const auto * record = reinterpret_cast<const FrContentRecord *>(data);
        drawn.contents.push_back(record->layers);
        const float uvStart[2] = {0, 0}, uvEnd[2] = {1, 1};
        for (uint32_t layer = 0; layer < IFrame::CONTENT_LAYERS; ++layer) {
            // Draws only layers both wanted and asked for: 0x41 against a request of 0x40 leaves
            // layer 6.
            if ((drawn.layers & record->layers) & (1u << layer))
                FrDrawQuad(msg->frame, record->client, g_material, uvStart, uvEnd, layer, &drawn.models[layer]);
        }
        if (drawn.onContent)
            drawn.onContent(msg->frame);
        break;
    }
    case FR_MSG_ALPHA_CHANGED: drawn.alphas.push_back(*reinterpret_cast<const float *>(data)); break;
    case FR_MSG_CACHE_DRAW:
        drawn.cacheDraws.push_back(*reinterpret_cast<const FrCacheDrawRecord *>(data));
        if (drawn.onCacheDraw)
            drawn.onCacheDraw(msg->frame);
        break;
    default: break;
    }
    // The hook may destroy the frame; the reference stays good because records are not erased with
    // their frames.
    if (drawn.onMessage)
        drawn.onMessage(msg, data);
    FrDefaultProc(msg, data, result);
}

} // namespace

CFrameDrawTest::CFrameDrawTest() {
    g_drawn = &m_drawn;
    m_quadMaterial = g_material = Material();
    FrInitialize(m_device);
    IFrame::CacheCounters() = {};
    // Drains lines logged by the startup, so a test's first call sees only its own.
    InfoLines();
}

CFrameDrawTest::~CFrameDrawTest() {
    GrDevicePresent(m_device);
    FrShutdown();
    g_drawn = nullptr;
    g_material = nullptr;
}

FrameId CFrameDrawTest::Make(FrameId parent, uint32_t style, uint32_t layers, FrRect place, uint32_t childId) {
    const FrameId frame = FrCreate(parent, style, childId, DrawProc, 0, nullptr);
    // A number handed out again starts a record of its own.
    m_drawn[frame] = FrDrawn{};
    m_drawn[frame].layers = layers;
    FrSetPosition(frame, {place.x0, place.y0}, {place.x1 - place.x0, place.y1 - place.y0});
    return frame;
}

std::string CFrameDrawTest::Step(float seconds) {
    IFrame::LayoutPass();
    IFrame::ContentUpdate(seconds);
    m_recorder.Clear();
    IFrame::CacheRender(m_device, seconds);
    GrDevicePresent(m_device);
    m_lastStep = m_recorder.Text();
    m_recorder.Clear();
    return m_lastStep;
}

bool CFrameDrawTest::DrewModel(HGrModel model) const {
    // The trailing space keeps model 1 from matching model 12.
    const std::string id = "model=" + std::to_string(GrModelTestPart(model, 0).modelId) + " ";
    return m_lastStep.find(id) != std::string::npos;
}

uint32_t CFrameDrawTest::ModelAlpha(HGrModel model) {
    return GrModelTestPart(model, 0).argb >> 24;
}

std::vector<std::string> CFrameDrawTest::InfoLines() {
    std::vector<std::string> lines;
    uint32_t level;
    while (const wchar_t * line = LogCaptureNext(m_log, &level)) {
        if (level != LOG_LEVEL_INFO)
            continue;
        char text[512];
        StrWideToUtf8(text, line, sizeof(text));
        lines.push_back(text);
    }
    return lines;
}
