// One line of the chat log: a mark-up text whose decoded text the line rewrites into links, its
// prefix (the time stamp), and the clicks on the sender and on template links.
#include "Ui/Game/Chat/GmChatLog.h"
#include "App/PrApi.h"
#include "AgentView/Av.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Chat/Ct.h"
#include "Const/ConstTime.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Os/OsTime.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/UiCtl.h"

namespace IGmChatLogLine {
namespace {

constexpr uint32_t TEXT_STYLE = CTL_TEXT_ML_LINKS_ON_PRESS | FR_STYLE_SIZE_PARENT;
// Pins the sum of the two flags, so a change to either one in its header stops the build here
// instead of silently altering the style.
static_assert(TEXT_STYLE == 0x8200);
constexpr uint32_t TEXT_EFFECTS = 24, LINK_EFFECTS = 24, HOVER_COLOR = 0xFFFF0000;
constexpr TextId   TEXT_EMPTY = 1, TEXT_STRING = 8, TEXT_STAMP = 100270, TEXT_WHISPER_MARK = 57736;
constexpr uint32_t STAMP_COLOR = 0xC8FFFFFF;
constexpr uint32_t PREF_TIME_STAMPS = 86;
constexpr uint32_t CHANNEL_WHISPER = 13, CHANNEL_INITIAL = 3;
constexpr uint32_t LINK_SENDER = 1, LINK_UNITS = 256;
constexpr float    MARGIN_WIDE = 6, MARGIN_NARROW = 2;

// Picks the languages whose lines get the larger lower margin in OnGetMargins, 6 instead of 2.
bool WideLanguage(uint32_t language) {
    return language == 1 || language == 6 || language == 7 || language == 8;
}

// Builds the encoded text that stands before the message. The stamp and the whisper mark are
// independent: a whisper with time stamps switched off still gets its mark, and any other channel
// then gets just the empty text, which gives the joins below something to start from.
const uint16_t * Prefix(uint32_t channel, uint64_t time) {
    const uint16_t * prefix = TextEncodeId(TEXT_EMPTY);
    if (PrefGetNumber(PrefNumberId(PREF_TIME_STAMPS))) {
        // The text parameter takes the colour as a decimal string, so 0xC8FFFFFF goes in as
        // "3372220415".
        const std::wstring colour = std::to_wstring(STAMP_COLOR);
        prefix = TextEncodeIdParams(TEXT_STAMP, TEXT_PARAM_STR1, colour.c_str(), TEXT_PARAM_TEXT1 + 1,
                                    ConstTimeFormatDateTime(OsTimeGetLocaleFormat(), time), TEXT_PARAM_END);
        // A single space parts the stamp from what follows; without it the two would touch.
        prefix = TextConcat(prefix, TextEncodeIdParams(TEXT_STRING, TEXT_PARAM_STR1, L" ", TEXT_PARAM_END));
    }
    if (channel == CHANNEL_WHISPER)
        prefix = TextConcatId(prefix, TEXT_WHISPER_MARK);
    return prefix;
}

class CGmChatLogLine : public CUiCtl {
public:
    void OnCreate(uintptr_t) override {
        // The text is child 0, the id that Text() looks up; the two must change together.
        const FrameId text = FrCreate(m_frame, TEXT_STYLE, 0, CtlTextMlProc, 0, L"Text");
        FrSetMouseFlags(text, 0, UINT32_MAX);
        // Switches on the filter notification, which OnChildNotify answers with Rewrite. Without
        // it the decoded text would show no template links.
        FrSendMessage(text, CTL_TEXT_ML_SET_FILTER, 1, 0);
        FrSendMessage(text, CTL_TEXT_ML_SET_EFFECTS, TEXT_EFFECTS, 0);
        FrSendMessage(text, CTL_TEXT_ML_SET_LINK_EFFECTS, LINK_EFFECTS, 0);
        // The message takes the colour's address, not its value, hence the local.
        const uint32_t hover = HOVER_COLOR;
        FrSendMessage(text, CTL_TEXT_ML_SET_HOVER_COLOR, reinterpret_cast<uintptr_t>(&hover), 0);
        FrSubscribeMessage(m_frame, FR_MSG_DISPLAY_CHANGED);
    }

    void OnGetMargins(uintptr_t result) override {
        const float lower = WideLanguage(TextGetLanguage()) ? MARGIN_WIDE : MARGIN_NARROW;
        *reinterpret_cast<FrMargins *>(result) = {0, 0, 0, lower};
    }

    // The text child fills the whole client area, and OnMeasure returns the child's own measure,
    // so the line is as high as its text needs for the width offered.
    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        FrSetPosition(Text(), {0, 0}, {record.clientWidth, record.clientHeight});
    }

    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = FrMeasure(Text(), {record.width, record.height});
    }

    void OnDisplayChanged(uintptr_t) override { Resized(); }

    // The filter notification carries a pointer to the decoded string, which Rewrite replaces in
    // place. A finished decode and a size change of the child both end in Resized, because either
    // can alter the line's height.
    void OnChildNotify(uintptr_t data) override {
        const auto & note = *reinterpret_cast<const FrNotify *>(data);
        switch (note.code) {
        case CTL_TEXT_ML_FILTER: Rewrite(reinterpret_cast<std::wstring *>(note.data)); break;
        case CTL_TEXT_ML_LINK_CLICKED: Clicked(note.value, note.data); break;
        case CTL_TEXT_ML_DECODED:
        case FR_NOTIFY_SIZE: Resized(); break;
        default: break;
        }
    }

    // Stores the channel before the text is set, since the filter notification that the new text
    // brings makes Rewrite read m_channel.
    void SetContent(const GmChatLineContent & content) {
        // A line counts as having text until Rewrite has seen the decoded string and found it
        // empty.
        m_empty = 0;
        m_channel = content.channel;
        const FrameId text = Text();
        const uint32_t a = GmChatColorA(m_channel), b = GmChatColorB(m_channel);
        FrSendMessage(text, CTL_TEXT_ML_SET_TEXT_COLOR, reinterpret_cast<uintptr_t>(&a), 0);
        FrSendMessage(text, CTL_TEXT_ML_SET_LINK_COLOR, reinterpret_cast<uintptr_t>(&b), 0);
#ifdef OV_DEV
        LogPrintA(0, "GmChat: line %u channel %u", FrGetChildId(m_frame), m_channel);
#endif
        // Prefix and message are joined into one encoded text, so Rewrite receives the prefix as
        // well. GmChatLogRewrite leaves what stands before "<quote>" out of its search for
        // template pairs.
        const uint16_t * whole = TextConcat(Prefix(m_channel, content.time), content.text);
        CtlTextMlSetText(text, reinterpret_cast<const wchar_t *>(whole));
    }

    FrameId  Text() const { return FrGetChild(m_frame, 0); }
    uint32_t m_channel = CHANNEL_INITIAL;
    // Kept for the parent alone: the line stores and reports this flag but doesn't act on it.
    uint32_t m_expired = 0;
    uint32_t m_empty = 0;

private:
    // The frame list lays its items out again only when told: a text decoded after the last
    // layout changes the line's height.
    void Resized() {
        // Both levels are told, first the line and then its parent, since a new line height also
        // moves the neighbouring items.
        FrInvalidateLayout(m_frame);
        FrContentSizeChanged(m_frame);
        const FrameId list = FrGetParent(m_frame);
        FrInvalidateLayout(list);
        FrContentSizeChanged(list);
    }

    // Callback for GmChatLogRewrite, with the line passed through user. The parent writes the
    // label into the local string during the notification; if it writes nothing, the link shows an
    // empty label.
    static std::wstring Label(uint32_t kind, void * user) {
        std::wstring label;
        FrNotifyParent(static_cast<CGmChatLogLine *>(user)->m_frame, GM_CHAT_LINE_NOTIFY_LABEL, kind,
                       reinterpret_cast<uintptr_t>(&label));
        return label;
    }

    void Rewrite(std::wstring * text) {
        ASSERT(text);
        const FrameId frame = m_frame;
        *text = GmChatLogRewrite(*text, m_channel, Label, this, &m_links);
        // Set before the parent is notified, so a GM_CHAT_LINE_HAS_TEXT query sent from inside
        // that notification already gets 0.
        m_empty = text->empty() ? 1 : 0;
        if (m_empty)
            FrNotifyParent(frame, GM_CHAT_LINE_NOTIFY_EMPTY, FrGetChildId(frame), 0);
    }

    // Link 1 is the sender and is handled by name; higher numbers are template links, looked up in
    // m_links. A number without a record does nothing.
    void Clicked(uint32_t link, uintptr_t flags) {
        if (link == LINK_SENDER) {
            // Zeroed so that a query that writes nothing leaves an empty name; the last unit is
            // set to 0 again after the query, which limits the name to 255 characters.
            wchar_t name[LINK_UNITS] = {};
            const CtlPair query{LINK_SENDER, LINK_UNITS};
            FrSendMessage(Text(), CTL_TEXT_ML_GET_LINK_SHOWN, reinterpret_cast<uintptr_t>(&query),
                          reinterpret_cast<uintptr_t>(name));
            name[LINK_UNITS - 1] = 0;
            // With no flags the shown name goes to the parent, uncut. With flags set, the player's
            // agent is selected instead.
            if (flags == 0) {
                FrNotifyParent(m_frame, GM_CHAT_LINE_NOTIFY_NAME, 0, reinterpret_cast<uintptr_t>(name));
                return;
            }
            wchar_t cut[GM_CHAT_NAME_UNITS + 1];
            CtApiExtractName(cut, name, GM_CHAT_NAME_UNITS + 1);
            const AgentId agent = CharCliGetPlayerAgent(CharCliFindPlayerByName(cut));
            // An unknown player or an agent that no longer exists leaves focus and selection as
            // they were.
            if (agent && AvAgentExists(agent)) {
                FrSetFocus(0);
                AvSelectAgent(agent);
            }
            return;
        }
        // The numbers were handed out by the last Rewrite, counting up from 2, so at most one
        // record matches.
        for (const GmChatLogLink & record : m_links) {
            if (record.number != link || record.kind > 1)
                continue;
            // The message borrows pointers into m_links. They hold only until the next Rewrite,
            // which clears that vector.
            const GmChatTemplateOpen open{0, record.kind, record.code.c_str(), record.name.c_str()};
            FrBroadcastMessage(UI_MSG_TEMPLATE_CODE_OPEN, &open, 0);
            return;
        }
    }

    // Refilled on each Rewrite, so the records match the links now shown.
    std::vector<GmChatLogLink> m_links;
};

CGmChatLogLine & LineOf(const FrameMsg * msg) {
    return *static_cast<CGmChatLogLine *>(UiCtlInstanceGetObject(msg));
}

} // namespace
} // namespace IGmChatLogLine

// The line's own messages are answered here and return; all others go on to UiCtlInstance, which
// serves the class's handlers.
void GmChatLogLineProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmChatLogLine;
    switch (msg->message) {
    // Makes the text child run its filter again, so Rewrite can be repeated without new content.
    case GM_CHAT_LINE_REFILTER: FrSendMessage(LineOf(msg).Text(), CTL_TEXT_ML_REFILTER, 0, 0); return;
    case GM_CHAT_LINE_IS_EXPIRED:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = LineOf(msg).m_expired;
        return;
    case GM_CHAT_LINE_SET_EXPIRED: LineOf(msg).m_expired = data ? 1 : 0; return;
    case GM_CHAT_LINE_SET_CONTENT:
        ASSERT(data);
        LineOf(msg).SetContent(*reinterpret_cast<const GmChatLineContent *>(data));
        return;
    case GM_CHAT_LINE_HAS_TEXT:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = LineOf(msg).m_empty ? 0 : 1;
        return;
    default: break;
    }
    UiCtlInstance<CGmChatLogLine>(msg, data, result);
}
