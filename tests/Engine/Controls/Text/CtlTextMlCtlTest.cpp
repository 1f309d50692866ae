// Tests of the Text folder: static text and the mark-up text control.
// The mark-up text control on the recording device with the content generator's string files:
// texts shown once decoded, link buttons and their clicks, split links, the link list, the
// parent's filter, base colours, images and measures, and parents that act from inside the
// control's notifications.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Engine/Controls/Ctl.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"
#include "Support/TestText.h"
#include "Text/Text.h"

#include <functional>
#include <sstream>

namespace {

// With this template the decoded text is exactly the mark-up given as its parameter, so a test can
// use any literal string without an entry of its own in the string files.
constexpr TextId LITERAL_CARRIER = 8;  // "%str1%"

// Notes in the order of arrival, as "code value" plus details; a clicked link 4 gives "7 4 0".
// Tests compare the whole list, so they clear it just before the action they examine.
std::vector<std::string> g_notes;
// What the parent does on a notification, after noting it.
std::function<void(const FrNotify &)> g_onNotify;

// Turns the control's notifications into text and then lets the test react. The note is finished
// before g_onNotify runs, so it shows a filter's text as the control sent it, even if the handler
// replaces that text or destroys the control.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        std::ostringstream note;
        note << notify.code << ' ' << notify.value;
        if (notify.code == CTL_TEXT_ML_LINKS) {
            const auto & list = *reinterpret_cast<const CtlTextMlLinkList *>(notify.data);
            for (uint32_t i = 0; i < list.count; ++i)
                note << " {" << list.entries[i].id << ' ' << TestNarrow(list.entries[i].text) << '}';
        } else if (notify.code == CTL_TEXT_ML_FILTER) {
            note << ' ' << TestNarrow(*reinterpret_cast<const std::wstring *>(notify.data));
        } else if (notify.code == CTL_TEXT_ML_LINK_CLICKED) {
            note << ' ' << notify.data;
        }
        // Codes 6 to 9 are the link list, the click, the filter and the arrival of a text. Others
        // are left out of the exact comparisons but still reach g_onNotify.
        if (notify.code >= 6 && notify.code <= 9)
            g_notes.push_back(note.str());
        if (g_onNotify)
            g_onNotify(notify);
    }
    FrDefaultProc(msg, data, result);
}

uint32_t g_layouts;

// Attached over the control: counts its layout passes.
void SpyProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Counts and passes the message on, so the control's own layout still happens.
    if (msg->message == FR_MSG_LAYOUT)
        ++g_layouts;
    FrDefaultProc(msg, data, result);
}

// Wraps mark-up as an encoded text, the form in which the control takes it. The result is copied
// into a string, so a caller can keep it while encoding another.
std::wstring Encoded(const std::wstring & markup) {
    return reinterpret_cast<const wchar_t *>(TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, markup.c_str(),
                                                                TEXT_PARAM_END));
}

// Fixture for one control under a noting parent. A test creates the control with Control(), gives
// it mark-up through Show() and then looks at g_notes, at the child frames and at the answers to
// queries. Decoding needs ticks, so results may be read only after Arrive() has seen the "9" note.
class CtlTextMlCtl : public CFrameDrawTest {
protected:
    // The notes, the handler and the counter are globals that outlive a fixture, so they are reset
    // before the parent exists and can receive anything.
    CtlTextMlCtl() {
        g_notes.clear();
        g_onNotify = nullptr;
        g_layouts = 0;
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {600, 300});
    }
    // Handlers capture locals of the test body, which are gone by now. Dropping the handler here,
    // ahead of the base class's teardown, keeps a late notification from calling it.
    ~CtlTextMlCtl() override {
        g_onNotify = nullptr;
    }

    // The text is the creation parameter and must be encoded already; null creates a control
    // without text. The spy is attached last, so layouts during creation are not counted.
    FrameId Control(uint32_t style = 0, const wchar_t text[] = nullptr) {
        const FrameId control = FrCreate(m_parent, style, 1, CtlTextMlProc, reinterpret_cast<uintptr_t>(text), nullptr);
        FrSetPosition(control, {10, 10}, {400, 200});
        FrAttachProc(control, SpyProc, 0);
        return control;
    }

    // Sets the mark-up and waits for it to be taken in and laid out.
    void Show(FrameId control, const std::wstring & markup) {
        // Taken before the text is set, so that an earlier text's "9" note does not count as this
        // one's arrival.
        const size_t before = g_notes.size();
        CtlTextMlSetText(control, Encoded(markup).c_str());
        // A failed assertion leaves just this helper; the calling test goes on and will usually
        // fail at its next check.
        ASSERT_TRUE(Arrive(before));
    }

    // Ticks until a "9" note appears at or after the given index and returns whether it did. The
    // prefix must stand at the start of the note, so a 9 elsewhere in it does not match.
    bool Arrive(size_t before) {
        const bool arrived = CCtlTextStrings::TickUntil([&] {
            for (size_t i = before; i < g_notes.size(); ++i)
                if (g_notes[i].rfind("9 ", 0) == 0)
                    return true;
            return false;
        });
        // The wait ends as soon as the text is taken in; this step lets the layout follow, on
        // which link buttons, text models and the link list depend.
        Step();
        return arrived;
    }

    // Walks the children from the first (relation 1) to the next (relation 5) until 0 comes back.
    // Tests index the result in the order of the links in the text. It is a snapshot, so frames
    // destroyed later stay in it.
    static std::vector<FrameId> Children(FrameId control, uint32_t childId) {
        std::vector<FrameId> children;
        for (FrameId child = FrGetRelative(control, 1, 0); child; child = FrGetRelative(control, 5, child))
            if (FrGetChildId(child) == childId)
                children.push_back(child);
        return children;
    }

    static std::wstring ButtonText(FrameId button) {
        wchar_t text[64];
        CtlTextBtnCopyText(button, text, 64);
        return text;
    }

    static std::wstring Query(FrameId control, uint32_t message, int32_t linkId, uint32_t size = 64) {
        // The zero in front makes a query that writes nothing read back as empty, and the '?'
        // filling keeps text without a terminator from passing as a match. A size of 7 leaves room
        // for six characters and the terminator.
        std::vector<wchar_t> buffer(size + 1, L'?');
        buffer[0] = 0;
        (message == 71 ? CtlSendMsg71 : CtlSendMsg72)(control, uint32_t(linkId), size,
                                                       reinterpret_cast<uintptr_t>(buffer.data()));
        return buffer.data();
    }

    static std::wstring Decoded(FrameId control) {
        // Filled beforehand, so an empty result proves that the control wrote it.
        std::wstring decoded = L"left over";
        CtlTextMlSendMsg73(control, &decoded);
        return decoded;
    }

    // Counts the control's own text models. The text of a link button belongs to the child frame
    // and is not among them.
    static size_t TextModels(FrameId control) {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(control), 6, &models);
        return models.size();
    }

    // As a member it is constructed before the constructor's body creates the parent, so the
    // strings are ready before any control exists.
    CCtlTextStrings m_strings;
    FrameId         m_parent = 0;
};

TEST_F(CtlTextMlCtl, ShownOnceDecoded) {
    const std::wstring encoded = Encoded(L"Plain words");
    // Must come before the control is created: holding the files keeps the text undecoded, which
    // makes the waiting state observable.
    CCtlTextStrings::HoldFiles(true);
    const FrameId control = Control(0, encoded.c_str());
    Step();
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(Decoded(control), L"");
    EXPECT_EQ(FrMeasure(control, {0, 0}).x, 0);
    EXPECT_EQ(TextModels(control), 0u);
    std::wstring source;
    // The source can be read while decoding is still pending, unlike the decoded text.
    CtlTextMlSendMsg74(control, &source);
    EXPECT_EQ(source, encoded);
    CCtlTextStrings::HoldFiles(false);

    ASSERT_TRUE(Arrive(0));
    EXPECT_EQ(g_notes, std::vector<std::string>{"9 0"});
    EXPECT_EQ(Decoded(control), L"Plain words");
    EXPECT_GT(TextModels(control), 0u);
    const Vec2 size = FrMeasure(control, {0, 0});
    EXPECT_GT(size.x, 0);
    // Measuring with {0, 0} sets no width limit: two words still take a single line.
    EXPECT_EQ(size.y, FrGetTextHeight(control));

    // Empty: nothing is measured.
    Show(control, L"");
    EXPECT_EQ(FrMeasure(control, {0, 0}).x, 0);
    EXPECT_EQ(FrMeasure(control, {0, 0}).y, 0);
}

TEST_F(CtlTextMlCtl, LinkBecomesButton) {
    const FrameId control = Control();
    Show(control, L"Hello <a=4>there</a>!");
    // "Hello " and "!" are the control's own.
    EXPECT_EQ(TextModels(control), 2u);
    const std::vector<FrameId> links = Children(control, CTL_TEXT_ML_CHILD_LINK);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(ButtonText(links[0]), L"there");
    uint32_t normal = 0, hover = 0;
    FrSendMessage(links[0], CTL_TEXT_BTN_GET_COLOR, reinterpret_cast<uintptr_t>(&normal), 0);
    FrSendMessage(links[0], CTL_TEXT_BTN_GET_HOVER_COLOR, reinterpret_cast<uintptr_t>(&hover), 0);
    EXPECT_EQ(normal, 0xFF64BEEBu);
    EXPECT_EQ(hover, 0xFF78D2FFu);
    EXPECT_EQ(CtlTextMl::AnchorCount(), 1u);
    // Underlined: measured with the default effects, which the control's link effects repeat.
    const float width = FrMeasure(links[0], {0, 0}).x;
    CtlTextBtnSetFlags(links[0], 0x100);
    EXPECT_EQ(FrMeasure(links[0], {0, 0}).x, width);

    g_notes.clear();
    // Sent to a link button, 70 acts as a click; ParentFilters sends the same number to the
    // control, where it means something else.
    CtlSendMsg70(links[0]);
    EXPECT_EQ(g_notes, std::vector<std::string>{"7 4 0"});
    FrDestroy(control);
    EXPECT_EQ(CtlTextMl::AnchorCount(), 0u);
}

// The <br> cuts link 5 into two buttons, so two links give three. Queries and clicks still treat
// the parts as one link.
TEST_F(CtlTextMlCtl, SplitLinkJoinsForQueries) {
    const FrameId control = Control();
    Show(control, L"Go <a=5 text=northwest>north<br>west</a> now <a=6>home</a>");
    const std::vector<FrameId> links = Children(control, CTL_TEXT_ML_CHILD_LINK);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(Query(control, 71, 5), L"northwest");
    EXPECT_EQ(Query(control, 71, 6), L"home");
    // Cut to the buffer, always terminated.
    EXPECT_EQ(Query(control, 71, 5, 7), L"northw");
    // 72 answers with the tag's text attribute, which link 6 does not have, while 71 joins the
    // words shown.
    EXPECT_EQ(Query(control, 72, 5), L"northwest");
    EXPECT_EQ(Query(control, 72, 6), L"");
    // No such link: the buffer stays as it was.
    EXPECT_EQ(Query(control, 72, 9), L"");
    g_notes.clear();
    // The second part, "west", reports the same id as the first would.
    CtlSendMsg70(links[1]);
    EXPECT_EQ(g_notes, std::vector<std::string>{"7 5 0"});
}

TEST_F(CtlTextMlCtl, LinkListGoesToParent) {
    const FrameId control = Control(CTL_TEXT_ML_LINK_LIST);
    Show(control, L"Hello <a=4>there</a>!");
    EXPECT_EQ(g_notes, (std::vector<std::string>{"9 0", "6 0 {4 there}"}));
    // With this style links become entries for the parent in place of buttons, and no anchors are
    // made.
    EXPECT_TRUE(Children(control, CTL_TEXT_ML_CHILD_LINK).empty());
    EXPECT_EQ(TextModels(control), 2u);
    EXPECT_EQ(CtlTextMl::AnchorCount(), 0u);

    // Split by tags: one entry per run; past many line breaks still found.
    g_notes.clear();
    Show(control, L"<br><br><br>x<p><a=7>al<b>pha</b></a><br><br><a=8>beta</a>");
    EXPECT_EQ(g_notes, (std::vector<std::string>{"9 0", "6 0 {7 al} {7 pha} {8 beta}"}));
    g_notes.clear();
    Show(control, L"no links");
    // A text without links still sends its list, so the parent learns that the former entries are
    // gone.
    EXPECT_EQ(g_notes, (std::vector<std::string>{"9 0", "6 0"}));
}

TEST_F(CtlTextMlCtl, ParentFilters) {
    const FrameId control = Control();
    FrSendMessage(control, CTL_TEXT_ML_SET_FILTER, 1, 0);
    // The parent edits the control's string in place through the notification's data.
    g_onNotify = [](const FrNotify & notify) {
        if (notify.code == CTL_TEXT_ML_FILTER)
            *reinterpret_cast<std::wstring *>(notify.data) = L"Replaced <b>text</b>";
    };
    Show(control, L"Original");
    EXPECT_EQ(g_notes, (std::vector<std::string>{"8 0 Original", "9 0"}));
    EXPECT_EQ(Decoded(control), L"Replaced <b>text</b>");
    EXPECT_EQ(TextModels(control), 2u);

    // 70 decodes and filters again.
    g_notes.clear();
    CtlSendMsg70(control);
    ASSERT_TRUE(Arrive(0));
    // The filter is given "Original" again and not its own earlier result, so repeated filtering
    // does not pile up.
    EXPECT_EQ(g_notes, (std::vector<std::string>{"8 0 Original", "9 0"}));

    // Without the flag 70 does nothing.
    FrSendMessage(control, CTL_TEXT_ML_SET_FILTER, 0, 0);
    g_notes.clear();
    CtlSendMsg70(control);
    // Waits for pending decodes to run out, so that a decode started by mistake would have had
    // time to leave a note.
    CCtlTextStrings::TickUntil([] { return FrTestPendingTexts() == 0; });
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(Decoded(control), L"Replaced <b>text</b>");
}

TEST_F(CtlTextMlCtl, BaseChangesRelayoutOnlyWhenChanged) {
    const FrameId control = Control();
    Show(control, L"Hello <a=4>there</a>!");
    const uint32_t red = 0xFFFF0000, same = 0xFF64BEEB;
    // The cases run in order on one control, each from the state the last one left. Colours go by
    // address, effects and the filter flag by value. Setting the value already in force must cost
    // no layout.
    const struct {
        uint32_t  message;
        uintptr_t data;
        uint32_t  layouts;
    } cases[] = {
        {CTL_TEXT_ML_SET_LINK_COLOR, reinterpret_cast<uintptr_t>(&same), 0},
        {CTL_TEXT_ML_SET_LINK_COLOR, reinterpret_cast<uintptr_t>(&red), 1},
        {CTL_TEXT_ML_SET_LINK_EFFECTS, 0x100, 0},
        {CTL_TEXT_ML_SET_LINK_EFFECTS, 0x1, 1},
        {CTL_TEXT_ML_SET_EFFECTS, 0, 0},
        {CTL_TEXT_ML_SET_TEXT_COLOR, reinterpret_cast<uintptr_t>(&red), 1},
        {CTL_TEXT_ML_SET_FILTER, 1, 0},
    };
    for (const auto & c : cases) {
        g_layouts = 0;
        FrSendMessage(control, c.message, c.data, 0);
        Step();
        EXPECT_EQ(g_layouts, c.layouts) << c.message;
    }
    const std::vector<FrameId> links = Children(control, CTL_TEXT_ML_CHILD_LINK);
    ASSERT_EQ(links.size(), 1u);
    uint32_t normal = 0;
    FrSendMessage(links[0], CTL_TEXT_BTN_GET_COLOR, reinterpret_cast<uintptr_t>(&normal), 0);
    EXPECT_EQ(normal, red);
}

TEST_F(CtlTextMlCtl, ImagesBelongToTheirText) {
    const FrameId control = Control();
    CTestLogLines log;
    const wchar_t * names[] = {L"NoSuchImage.dds"};
    const std::wstring encoded = Encoded(L"<img=0 size=(8,8)>x");
    // Names and text travel together in one message.
    const CtlTextMlImages images{encoded.c_str(), 1, names};
    FrSendMessage(control, CTL_TEXT_ML_SET_TEXT_IMAGES, reinterpret_cast<uintptr_t>(&images), 0);
    ASSERT_TRUE(Arrive(0));
    // A name that loads nothing shows the core's placeholder, and is logged.
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_EQ(Children(control, CTL_TEXT_ML_CHILD_IMAGE).size(), 1u);

    // A plain set text brings no names, so the earlier ones no longer serve, and the old image
    // frame must go.
    Show(control, L"<img=1 size=(8,8)>x");
    EXPECT_TRUE(Children(control, CTL_TEXT_ML_CHILD_IMAGE).empty());
    ASSERT_FALSE(log.Lines().empty());
    // The line ends after the tag.
    EXPECT_EQ(log.Lines().back(), "CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is 1, but only 0 "
                                  "image filenames have been specified (max image index = 0). Context: \"<img=1 "
                                  "size=(8,8)>");
}

TEST_F(CtlTextMlCtl, ParentDestroysFromClick) {
    const FrameId control = Control();
    Show(control, L"<a=3>one</a> <a=4>two</a>");
    ASSERT_EQ(CtlTextMl::AnchorCount(), 2u);
    // The handler destroys the control, and with it the link that is still sending the click.
    g_onNotify = [control](const FrNotify & notify) {
        if (notify.code == CTL_TEXT_ML_LINK_CLICKED)
            FrDestroy(control);
    };
    const FrameId link = Children(control, CTL_TEXT_ML_CHILD_LINK)[1];
    g_notes.clear();
    CtlSendMsg70(link);
    EXPECT_EQ(g_notes, std::vector<std::string>{"7 4 0"});
    EXPECT_FALSE(FrIsValid(control));
    EXPECT_FALSE(FrIsValid(link));
    EXPECT_EQ(CtlTextMl::AnchorCount(), 0u);
    // One more frame runs with the control gone, to catch work left queued for it.
    Step();
}

TEST_F(CtlTextMlCtl, ParentSetsTextFromFilter) {
    const FrameId control = Control(CTL_TEXT_ML_LINK_LIST);
    FrSendMessage(control, CTL_TEXT_ML_SET_FILTER, 1, 0);
    const std::wstring second = Encoded(L"Second <a=2>link</a>");
    // The second text is filtered too; without this flag its notification would set the text again
    // and again.
    bool once = false;
    g_onNotify = [&](const FrNotify & notify) {
        if (notify.code == CTL_TEXT_ML_FILTER && !once) {
            once = true;
            CtlTextMlSetText(control, second.c_str());
        }
    };
    const size_t before = g_notes.size();
    CtlTextMlSetText(control, Encoded(L"First <a=1>link</a>").c_str());
    ASSERT_TRUE(Arrive(before));
    // The first text ends at its filter; only the second is taken in.
    EXPECT_EQ(g_notes, (std::vector<std::string>{"8 0 First <a=1>link</a>", "8 0 Second <a=2>link</a>", "9 0",
                                                 "6 0 {2 link}"}));
    EXPECT_EQ(Decoded(control), L"Second <a=2>link</a>");
    FrDestroy(control);
    EXPECT_EQ(CtlTextMl::AnchorCount(), 0u);
}

TEST_F(CtlTextMlCtl, Misuse) {
    const FrameId control = Control();
    EXPECT_ASSERTS(CtlTextMlSetText(control, nullptr));
    EXPECT_ASSERTS(CtlTextMlSendMsg73(control, nullptr));
    EXPECT_ASSERTS(CtlTextMlSendMsg74(control, nullptr));
    EXPECT_ASSERTS(CtlSendMsg71(control, 1, 4, 0));
    EXPECT_ASSERTS(CtlSendMsg72(control, 1, 4, 0));
    // One image is announced but no array of names is given.
    const CtlTextMlImages noNames{L"x", 1, nullptr};
    EXPECT_ASSERTS(FrSendMessage(control, CTL_TEXT_ML_SET_TEXT_IMAGES, reinterpret_cast<uintptr_t>(&noNames), 0));
}

} // namespace
