#include "FrKeySupport.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrRect.h"

#include <numeric>
#include <sstream>

void CFrameKeyTest::TearDown() {
    uint32_t table[FR_KEY_COUNT];
    std::iota(table, table + FR_KEY_COUNT, 0u);
    FrSetKeyBindings(FR_KEY_COUNT, table);
    CFrameMouseTest::TearDown();
}

void CFrameKeyTest::RunCase(const std::vector<FrMouseShape> & shapes, const std::vector<std::string> & steps) {
    TearDown();
    SetUp();
    m_ids.clear();
    m_buttons = 0;
    Build(shapes);
    RunAll(steps);
}

void CFrameKeyTest::RaiseWords(uint32_t type, uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t words[3] = {a, b, c};
    IEvt::Raise(m_context, type, sizeof(words), words, false, true);
}

void CFrameKeyTest::RaiseBlock(uint32_t type, const std::vector<uint8_t> & block) {
    IEvt::Raise(m_context, type, uint32_t(block.size()), block.data(), false, true);
}

// Steps: "kd K [MODS]" a first key down, "kr K [MODS]" an auto-repeated one, "ku K [MODS]",
// "ch C [r]" a character (r: auto-repeated), "imech C", "focus F|-", "reg F ACTION FLAGS",
// "unreg F ACTION FLAGS", "unregall F", "filter F MODE", "pop F", "show F 0|1", "bind K ACTION",
// "modal M" (a modal frame over the screen's corner), "order F KEY", "count F" (its records),
// "onfocus F G|-" (F's handler of FR_MSG_FOCUS 0 gives the focus to G); flags in hex.
void CFrameKeyTest::Run(const std::string & step) {
    std::istringstream in(step);
    std::string word;
    in >> word;
    uint32_t a = 0, b = 0;
    char frame = 0, other = 0;
    const auto hex = [&in]() {
        std::string text;
        in >> text;
        return text.empty() ? 0u : uint32_t(std::stoul(text, nullptr, 16));
    };
    if (word == "kd" || word == "kr" || word == "ku") {
        in >> a;
        b = hex();
        RaiseWords(word == "ku" ? EVT_KEY_UP : EVT_KEY_DOWN, a, word == "kd" ? 0 : IFrame::KEY_FLAG_REPEAT, b);
    } else if (word == "ch" || word == "imech") {
        std::string repeat;
        in >> frame >> repeat;
        RaiseWords(word == "ch" ? EVT_CHAR : EVT_IME_CHAR, uint32_t(frame), repeat == "r" ? IFrame::KEY_FLAG_REPEAT : 0,
                   0);
    } else if (word == "focus") {
        in >> frame;
        if (!FrSetFocus(frame == '-' ? 0 : Id(frame)))
            Log().push_back("refused");
    } else if (word == "reg" || word == "unreg") {
        in >> frame >> a;
        b = hex();
        word == "reg" ? FrRegisterKeyAction(Id(frame), a, b) : FrUnregisterKeyAction(Id(frame), a, b);
    } else if (word == "unregall") {
        in >> frame;
        FrUnregisterKeyActions(Id(frame));
    } else if (word == "filter") {
        in >> frame;
        FrPushKeyFilter(Id(frame), hex());
    } else if (word == "pop") {
        in >> frame;
        FrPopKeyFilter(Id(frame));
    } else if (word == "show") {
        in >> frame >> a;
        FrShow(Id(frame), int(a));
    } else if (word == "bind") {
        in >> a >> b;
        uint32_t table[FR_KEY_COUNT];
        FrGetKeyBindings(FR_KEY_COUNT, table);
        table[a] = b;
        FrSetKeyBindings(FR_KEY_COUNT, table);
    } else if (word == "modal") {
        in >> frame;
        Make({frame, 0, 600, 500, 100, 100, FR_STYLE_MODAL});
        IFrame::LayoutPass();
    } else if (word == "order") {
        in >> frame >> a;
        FrSetOrderKey(Id(frame), a);
    } else if (word == "count") {
        in >> frame;
        size_t count = 0;
        const auto & records = FrMsgGetFrame(Id(frame))->key.records;
        for (auto * record = records.Head(); record; record = records.Next(record))
            ++count;
        Log().push_back(std::string(1, frame) + " records " + std::to_string(count));
    } else if (word == "onfocus") {
        in >> frame >> other;
        const FrameId target = other == '-' ? 0 : Id(other);
        On(Id(frame), FR_MSG_FOCUS | 1u << 16, [target](const FrameMsg *, uintptr_t) { FrSetFocus(target); });
    } else {
        CFrameMouseTest::Run(step);
    }
}
