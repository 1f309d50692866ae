/*
 * Builds frame trees for keyboard focus tests, gives controls string files to decode, and reads
 * back what a frame has drawn. Frames are known by one-letter names: the steps use them, and after
 * each step the focus frame is turned back into its letter. String files are read in the
 * background, so the string cache must be ticked, by TickUntil or by the frames' updates, before a
 * text can be relied on. The readers look at the first model in a content layer, so the frame must
 * have been drawn first.
 */
#include "CtlTestSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Image/ImgFmt.h"
#include "Support/TestFolder.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Text/TextCache.h"
#include "Text/TextContext.h"
#include "Text/TextDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

void PlainProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
}

FrameProc ProcOf(char kind) {
    switch (kind) {
    case 'c': return CtlDefProc;
    case 'g': return CtlDefFocusGroupProc;
    default: return PlainProc;
    }
}

} // namespace

void CCtlKeyTest::BuildControls(const std::vector<CtlShape> & shapes) {
    // A parent must stand before its children in the list, because its id is looked up by name
    // when the child is created.
    for (const CtlShape & control : shapes) {
        const FrMouseShape & shape = control.shape;
        const FrameId parent = shape.parent ? Id(shape.parent) : 0;
        const FrameId id = FrCreate(parent, shape.style, uint32_t(shape.name), ProcOf(control.kind), 0, nullptr);
        m_ids[shape.name] = id;
        FrSetPosition(id, {shape.x, shape.y}, {shape.w, shape.h});
    }
    IFrame::LayoutPass();
    IFrame::MouseRefresh();
    // What the building itself logged is dropped, so a test's log begins with its first step.
    Log().clear();
}

void CCtlKeyTest::Run(const std::string & step) {
    std::istringstream in(step);
    std::string word;
    in >> word;
    if (word == "tab") {
        std::string mods;
        in >> mods;
        // The mask is read as hexadecimal, so "tab 10" means 16; without a mask it is 0.
        const uint32_t modifiers = mods.empty() ? 0 : uint32_t(std::stoul(mods, nullptr, 16));
        RaiseWords(EVT_KEY_DOWN, CTL_KEY_TAB, 0, modifiers);
        RaiseWords(EVT_KEY_UP, CTL_KEY_TAB, 0, modifiers);
    } else if (word == "front") {
        char frame = 0;
        in >> frame;
        FrBringToFront(Id(frame));
    } else {
        CFrameKeyTest::Run(step);
    }
}

std::string CCtlKeyTest::FocusName() const {
    const FrameId focus = FrGetFocus();
    if (!focus)
        return "-";
    for (const auto & [name, id] : m_ids) {
        if (id == focus)
            return std::string(1, name);
    }
    // The focus is on a frame that was not created under a name.
    return "?";
}

std::vector<std::string> CCtlKeyTest::FocusAfterSteps(const std::vector<std::string> & steps) {
    std::vector<std::string> focus;
    for (const std::string & step : steps) {
        Run(step);
        focus.push_back(FocusName());
    }
    return focus;
}

namespace {
// The files are numbered 100000 to 100098.
constexpr uint32_t STRING_FILES = 99, FIRST_STRING_FILE = 100000;

// The program's own copy of the string files, removed when it ends. A tool that imports the
// originals holds each for a moment without sharing: the copy waits for it, within bounds.
const CTestFolder & StringCopy() {
    // Both statics are set up once, on the first call: the folder first, then its filling, so
    // later calls only return the folder.
    static const CTestFolder s_copy("ovstrings");
    static const bool s_filled = [] {
        for (uint32_t i = 0; i < STRING_FILES; ++i) {
            const std::wstring name = std::to_wstring(FIRST_STRING_FILE + i) + L".str";
            const std::wstring from = L"../content/strings/0/" + name;
            std::error_code error;
            // Up to 2000 tries with 10 ms between them, so about 20 s for a file. A successful
            // copy clears the error, and what is left after the loop is the last failure.
            for (int tries = 0; tries < 2000; ++tries) {
                if (std::filesystem::copy_file(from, s_copy.Path(name), std::filesystem::copy_options::overwrite_existing,
                                               error))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_FALSE(error) << "cannot copy string file " << std::string(name.begin(), name.end()) << ": "
                                << error.message();
        }
        return true;
    }();
    static_cast<void>(s_filled);
    return s_copy;
}

void TickProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The update gives seconds and the cache takes whole milliseconds; rounding makes 0.0167 s
    // into 17, where a plain cast would give 16.
    if (msg->message == FR_MSG_UPDATE)
        TextCacheTick(uint32_t(std::lround(reinterpret_cast<const FrUpdateRecord *>(data)->smoothed * 1000)));
    FrDefaultProc(msg, data, result);
}
} // namespace

CCtlTextStrings::CCtlTextStrings() {
    // An application context brings a text context of its own.
    m_ownsContext = !PropGetSlot(TEXT_PROP_SLOT);
    // Only a context made here is destroyed in the destructor; one that was already in the slot is
    // used and left in place.
    if (m_ownsContext)
        PropSetSlot(TEXT_PROP_SLOT, TextContextCreate());
    for (uint32_t i = 0; i < STRING_FILES; ++i) {
        const std::wstring name = std::to_wstring(FIRST_STRING_FILE + i) + L".str";
        m_paths.push_back(std::filesystem::absolute(StringCopy().Path(name)).wstring());
    }
    // The pointers are taken in a second loop, once m_paths is complete: a growing vector moves
    // its strings, and pointers taken earlier could dangle.
    for (const std::wstring & path : m_paths)
        m_names.push_back(path.c_str());
    TextSetFileCallback([](uint32_t) {}, TEXT_STRINGS_PER_FILE);
    // The files are named before the language is selected, so language 0 has its files when it
    // becomes current.
    TextSetLanguageFiles(0, STRING_FILES, m_names.data());
    TextSetLanguage(0);
}

void CCtlTextStrings::AddLanguage(uint32_t language) {
    TextSetLanguageFiles(language, STRING_FILES, m_names.data());
}

CCtlTextStrings::~CCtlTextStrings() {
    if (!m_ownsContext)
        return;
    // Destroyed while still in the slot, which is emptied afterwards so that no later user finds a
    // dead context.
    TextContextDestroy(PropGetSlot(TEXT_PROP_SLOT));
    PropSetSlot(TEXT_PROP_SLOT, nullptr);
}

bool CCtlTextStrings::TickUntil(const std::function<bool()> & done) {
    // The files are read in the background.
    for (int i = 0; i < 2000 && !done(); ++i) {
        // 2000 rounds of 2 ms wait at least 4 s in all, while the cache is told 16 ms a round and
        // so runs ahead of the clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        TextCacheTick(16);
    }
    // Asked once more, since the last tick may have brought the result.
    return done();
}

void CCtlTextStrings::HoldFiles(bool held) {
    // The plus turns the lambda into a function pointer, which the conditional needs to share a
    // type with nullptr. A check that answers false keeps every file incomplete; null takes the
    // check away.
    TextCacheSetCompleteCheck(held ? +[](HFile) { return false; } : nullptr);
}

void CCtlTextStrings::TickWithFrames(FrameId root) {
    FrAttachProc(root, TickProc, 0);
    FrSubscribeMessage(root, FR_MSG_UPDATE);
}

std::vector<CtlDrawnVertex> CtlReadVertices(FrameId frame, uint32_t layer) {
    std::vector<HandleRec *> models;
    IFrame::ContentCollect(FrMsgGetFrame(frame), layer, &models);
    if (models.empty())
        return {};
    uint32_t count = 0;
    const void * data = nullptr;
    GrFvfCode format = 0;
    // Only part 0 is read, as five floats a vertex, so this suits layers drawn with a position and
    // one texture pair. The vertices are copied out on return.
    DdiGeosetGetData(GrModelTestPart(models[0], 0).geosetId, &count, &data, &format);
    const auto * vertices = static_cast<const CtlDrawnVertex *>(data);
    return {vertices, vertices + count};
}

bool CtlReadQuad(FrameId frame, uint32_t layer, CtlDrawnQuad * quad) {
    const std::vector<CtlDrawnVertex> vertices = CtlReadVertices(frame, layer);
    *quad = {{1e9f, 1e9f, -1e9f, -1e9f}, 1e9f, 1e9f, -1e9f, -1e9f};
    // The bounds start inverted, at 1e9 and -1e9, so the first vertex sets all of them. Without
    // vertices they stay inverted and the function returns false.
    for (const CtlDrawnVertex & v : vertices) {
        quad->rect = {std::min(quad->rect.x0, v.x), std::min(quad->rect.y0, v.y), std::max(quad->rect.x1, v.x),
                      std::max(quad->rect.y1, v.y)};
        quad->u0 = std::min(quad->u0, v.u);
        quad->v0 = std::min(quad->v0, v.v);
        quad->u1 = std::max(quad->u1, v.u);
        quad->v1 = std::max(quad->v1, v.v);
    }
    return !vertices.empty();
}

uint32_t CtlReadQuadArgb(FrameId frame, uint32_t layer) {
    std::vector<HandleRec *> models;
    IFrame::ContentCollect(FrMsgGetFrame(frame), layer, &models);
    if (models.empty())
        return 0;
    const uint32_t * textures = nullptr;
    // A material without textures gives 0 too, so 0 does not by itself prove an empty layer.
    if (DdiMaterialGetTextures(GrModelTestPart(models[0], 0).collageId, &textures) == 0)
        return 0;
    // A solid texture is 4 by 4.
    uint32_t texels[16] = {};
    // A row is 16 bytes: 4 texels of 4 bytes.
    DdiTextureBltAll(textures[0], texels, IMG_ARGB_8888, 16, 0);
    // Index 5 is row 1, column 1, an inner texel; in a solid texture any other would do as well.
    return texels[5];
}
