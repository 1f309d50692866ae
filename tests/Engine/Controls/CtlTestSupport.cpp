#include "CtlTestSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Frame/FrRect.h"

#include <sstream>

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
    for (const CtlShape & control : shapes) {
        const FrMouseShape & shape = control.shape;
        const FrameId parent = shape.parent ? Id(shape.parent) : 0;
        const FrameId id = FrCreate(parent, shape.style, uint32_t(shape.name), ProcOf(control.kind), 0, nullptr);
        m_ids[shape.name] = id;
        FrSetPosition(id, {shape.x, shape.y}, {shape.w, shape.h});
    }
    IFrame::LayoutPass();
    IFrame::MouseRefresh();
    Log().clear();
}

void CCtlKeyTest::Run(const std::string & step) {
    std::istringstream in(step);
    std::string word;
    in >> word;
    if (word == "tab") {
        std::string mods;
        in >> mods;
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
