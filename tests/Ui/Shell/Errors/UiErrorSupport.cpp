/*
 * Gives the error tests their surroundings and the means to drive them. SetUp starts each test
 * from fresh parameters and preferences and loads the string files, and TearDown undoes this in
 * roughly the opposite order. Parent supplies a frame that writes down its children's
 * notifications, Frames moves the UI on by hand, and Decode and BoxText wait for texts that arrive
 * through callbacks. The decoded text and caught addresses are static because plain callbacks fill
 * them, so they are cleared before use.
 */
#include "UiErrorSupport.h"

#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/InText.h"
#include "Client/CliRecord.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrMsg.h"
#include "Text/TextDecode.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cstring>

void CUiErrorTest::SetUp() {
    CCtlKeyTest::SetUp();
    // The installation's texts name the registry key the territory is kept under, as at start-up.
    static const char * const TEXTS[IN_TEXTS] = {"Fenmoor Test", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    // The texts are set once per process; later tests find them in place. This comes before
    // PrefLoad, as the texts name the registry key.
    if (!InIsInitialized())
        InInit(TEXTS, OsGuid{});
    ParamTestReset();
    PrefTestReset();
    PrefLoad();
    m_strings = std::make_unique<CCtlTextStrings>();
    CliTestRecord(true);
}

void CUiErrorTest::TearDown() {
    FrTestSetBroadcastHook(nullptr);
    Urls().clear();
    CliTestRecord(false);
    m_strings.reset();
    CCtlKeyTest::TearDown();
    PrefTestReset();
    ParamTestReset();
}

std::vector<std::string> & CUiErrorTest::Urls() {
    static std::vector<std::string> s_urls;
    return s_urls;
}

void CUiErrorTest::CatchUrls() {
    Urls().clear();
    // The hook has no captures and so no fixture to write to, which is why Urls() is static.
    FrTestSetBroadcastHook([](uint32_t message, const void * record) {
        if (message == UI_MSG_OPEN_URL)
            Urls().emplace_back(static_cast<const char *>(record));
    });
}

std::string CUiErrorTest::Decode(const uint16_t * text) {
    static std::string s_decoded;
    static bool s_done;
    // Must come before the request, since the callback could run before the request returns.
    s_done = false;
    TextDecodeRequest(
        text,
        [](uintptr_t, const wchar_t * decoded) {
            s_decoded.clear();
            for (const wchar_t * c = decoded; *c; ++c)
                s_decoded += *c < 0x80 ? char(*c) : '?';
            s_done = true;
        },
        0);
    if (!CCtlTextStrings::TickUntil([] { return s_done; }))
        return "(none)";
    return s_decoded;
}

FrameId CUiErrorTest::Parent() {
    const FrameId parent = Make({'P', 0, 0, 0, 800, 600});
    On(parent, FR_MSG_CHILD_NOTIFY, [this](const FrameMsg *, uintptr_t data) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Codes up to FR_NOTIFY_MOUSE are the framework's, not a dialog's answer.
        if (notify.code <= FR_NOTIFY_MOUSE)
            return;
        m_notes.push_back(std::to_string(notify.childId) + " " + std::to_string(notify.code) + " " +
                          std::to_string(notify.value));
    });
    return parent;
}

std::vector<std::string> CUiErrorTest::TakeNotes() {
    return std::exchange(m_notes, {});
}

void CUiErrorTest::TypeInto(FrameId field, const std::wstring & text) {
    constexpr uint32_t OTHER_KEY = 116;
    FrSetFocus(field);
    for (const wchar_t unit : text) {
        // The same key goes with every unit; the text comes from the character event alone.
        RaiseWords(EVT_KEY_DOWN, OTHER_KEY, 0, 0);
        RaiseWords(EVT_CHAR, uint32_t(unit), 0, 0);
        RaiseWords(EVT_KEY_UP, OTHER_KEY, 0, 0);
    }
}

void CUiErrorTest::RaiseAppMessage(uint32_t id, uint32_t key, const std::vector<uint8_t> & data) {
    const EvtAppMessage header{id, key, uint32_t(data.size())};
    std::vector<uint8_t> block(sizeof header + data.size());
    std::memcpy(block.data(), &header, sizeof header);
    // An empty vector may have a null data pointer, which memcpy must not get.
    if (!data.empty())
        std::memcpy(block.data() + sizeof header, data.data(), data.size());
    RaiseBlock(EVT_APP_MESSAGE, block);
}

std::string CUiErrorTest::BoxText(FrameId box) {
    if (!box)
        return "(no box)";
    const FrameId text = FrGetChild(FrGetChild(box, 0), DLG_MSG_CHILD_TEXT);
    std::wstring decoded;
    CCtlTextStrings::TickUntil([&] {
        // The frames run inside the wait, because the box needs them to receive its text. If none
        // arrives, the result is empty.
        Frames(0.1f);
        decoded.clear();
        FrSendMessage(text, CTL_TEXT_ML_GET_DECODED, 0, reinterpret_cast<uintptr_t>(&decoded));
        return !decoded.empty();
    });
    return std::string(decoded.begin(), decoded.end());
}

void CUiErrorTest::Frames(float seconds, uint32_t ms) {
    // The small tolerance absorbs float rounding, so 0.2 seconds at 100 ms stays two frames.
    for (float t = 0; t < seconds - 0.0001f; t += float(ms) / 1000) {
        IFrame::CycleTick(ms);
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
    }
}
