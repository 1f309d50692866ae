// Tests of the Account folder: the account creation and management wizards.
// The account creation wizard and its pages under a parent that notes their notifications, with
// the program's forms placing the children. Fields are typed into; requests fail at once without
// a server, which tells that they went out; replies come as application messages.
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "Base/rtl/Str.h"
#include "Const/ConstAccount.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/GcTestSupport.h"
#include "Text/Text.h"
#include "Ui/Pregame/Account/ActCreate.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Errors/UiError.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string FORMS = std::string("Z:") + OV_CONTENT_ROOT + "/forms/";
constexpr uint32_t WIZARD_ID = 1, PAGE_ID = 4;
constexpr wchar_t EMAIL[] = L"heron.vale@example.invalid", PASSWORD[] = L"reed-lantern";

template <class T> std::vector<uint8_t> Bytes(const T & value) {
    const auto * p = reinterpret_cast<const uint8_t *>(&value);
    return {p, p + sizeof value};
}

std::wstring Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

// The holder's fields as typed, in the page's edits.
struct Holder {
    const wchar_t *first, *last, *line1, *line2, *city, *postal, *country;
};
const Holder HOLDER{L"Heron", L"Vale", L"2 Reed Row", L"", L"Fenwick", L"F3 9QX", L"CA"};

class ActCreateTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        GcTestCatchPosts(true);
        for (const auto & entry : std::filesystem::directory_iterator(FORMS))
            FrLoadFormFile(entry.path().wstring().c_str());
        IFrame::CycleWindowSize(800, 600);
        m_screen = FrGetRootClientSize();
        m_parent = Parent();
    }
    void TearDown() override {
        for (FrameId frame : {m_wizard, m_page})
            if (FrIsValid(frame))
                FrDestroy(frame);
        GcTestCatchPosts(false);
        CUiErrorTest::TearDown();
    }

    void OpenWizard() {
        m_wizard = FrCreate(m_parent, 0, WIZARD_ID, ActCreateProc, 0, nullptr);
        ASSERT_NE(m_wizard, 0u);
        Frames(0.2f);
        TakeNotes();
        GcTestTakePosted();
    }
    void OpenPage(FrameProc proc) {
        // Named as in the wizard, whose form places it.
        m_page = FrCreate(m_parent, 0, PAGE_ID, proc, 0, proc == ActCrEmailProc ? L"Email" : L"Address");
        ASSERT_NE(m_page, 0u);
        FrApplyForm(m_parent, L"ActCreate-Base");
        Frames(0.2f);
    }
    FrameId W(uint32_t id) const { return FrGetChild(m_wizard, id); }
    FrameId P(uint32_t id) const { return FrGetChild(m_page, id); }
    FrameId Of(uint32_t page, uint32_t id) const { return FrGetChild(W(page), id); }
    bool    Shown(uint32_t id) const { return W(id) && FrIsVisible(W(id)); }
    void    Click(FrameId button) {
        ASSERT_NE(button, 0u);
        FrSendMessage(button, CTL_BTN_CLICK, 0, 0);
    }
    // A press with the mouse on the middle of a frame.
    void Press(FrameId frame) {
        Vec2 size{};
        FrGetRect(frame, nullptr, &size, nullptr, nullptr);
        const Vec2 at = FrMapPoint(frame, {size.x / 2, size.y / 2}, 0);
        Down(0, at.x, at.y);
        Up(0, at.x, at.y);
        Frames(0.1f);
    }
    // Codes the page sent its parent, in order.
    std::vector<uint32_t> Codes(uint32_t child) {
        std::vector<uint32_t> codes;
        for (const std::string & note : TakeNotes())
            if (std::stoul(note.substr(0, note.find(' '))) == child)
                codes.push_back(uint32_t(std::stoul(note.substr(note.find(' ') + 1))));
        return codes;
    }
    // Typed after what the field holds.
    void Append(FrameId field, const std::wstring & text) {
        FrSetFocus(field);
        const uint32_t length = CtlEditGetLength(field);
        CtlEditSetSelection(field, length, length);
        Type(field, text);
    }
    // Typed, and the last key handled.
    void Type(FrameId field, const std::wstring & text) {
        TypeInto(field, text);
        Frames(0.05f);
    }
    size_t Sent(uint32_t id) {
        const size_t count = GcTestCountPosted(id);
        GcTestTakePosted();
        return count;
    }
    uint32_t Mark(FrameId page, uint32_t id) const { return CtlImageListGetIndex(FrGetChild(page, id)); }
    std::wstring Text(FrameId edit) const {
        wchar_t text[128] = {};
        CtlEditGetText(edit, 128, text);
        return text;
    }

    static uint32_t Count(FrameId list) {
        uint32_t count = 0;
        FrSendMessage(list, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
        return count;
    }
    // The entry of a country code, selected as the player picks it.
    static void PickCountry(FrameId list, const wchar_t code[]) {
        const int32_t count = int32_t(Count(list));
        for (int32_t i = 0; i < count; ++i) {
            const int32_t value = CtlDropListGetItemValue(list, i);
            const wchar_t * entry = value == ACT_CR_COUNTRY_NONE ? L"__" : ConstGetCountryCode(uint32_t(value));
            if (!std::wcscmp(entry, code)) {
                CtlDropListSelect(list, i);
                FrNotifyParent(list, CTL_DROP_LIST_NOTIFY_CHANGED, uint32_t(i), 0);
                return;
            }
        }
        ADD_FAILURE() << "no country entry";
    }
    void FillAddress(FrameId page, const Holder & h) {
        const std::pair<uint32_t, const wchar_t *> fields[] = {
            {ACT_CR_ADDRESS_FIRST_EDIT, h.first}, {ACT_CR_ADDRESS_LAST_EDIT, h.last},
            {ACT_CR_ADDRESS_LINE1_EDIT, h.line1}, {ACT_CR_ADDRESS_LINE2_EDIT, h.line2},
            {ACT_CR_ADDRESS_CITY_EDIT, h.city},   {ACT_CR_ADDRESS_POSTAL_EDIT, h.postal}};
        for (const auto & [id, text] : fields)
            if (*text)
                Type(FrGetChild(page, id), text);
        PickCountry(FrGetChild(page, ACT_CR_ADDRESS_COUNTRY), h.country);
    }
    void FillEmail(FrameId page, const wchar_t email[], const wchar_t verify[], const wchar_t password[],
                   const wchar_t passwordVerify[]) {
        Type(FrGetChild(page, ACT_CR_EMAIL_EDIT), email);
        Type(FrGetChild(page, ACT_CR_EMAIL_VERIFY_EDIT), verify);
        Type(FrGetChild(page, ACT_CR_EMAIL_PASSWORD_EDIT), password);
        Type(FrGetChild(page, ACT_CR_EMAIL_PASSWORD_VERIFY_EDIT), passwordVerify);
    }
    // The wizard on its last page with every field complete.
    void ToLastPage() {
        OpenWizard();
        FrNotifyParent(Of(ACT_CREATE_CHILD_START, ACT_CREATE_START_BUTTON), CTL_BTN_CLICKED, 0, 0);
        Click(W(ACT_CREATE_CHILD_NEXT));
        FillAddress(W(ACT_CREATE_CHILD_ADDRESS), HOLDER);
        Click(W(ACT_CREATE_CHILD_NEXT));
        FillEmail(W(ACT_CREATE_CHILD_EMAIL), EMAIL, EMAIL, PASSWORD, PASSWORD);
        TakeNotes();
    }
    void Reply(uint32_t result) {
        GcCreateAccountPayload reply{};
        reply.result = result;
        std::wcscpy(reply.email, EMAIL);
        RaiseAppMessage(GC_APP_CREATE_ACCOUNT, 0, Bytes(reply));
    }

    FrameId m_parent = 0, m_wizard = 0, m_page = 0;
};

// The address page: line 2 alone is enough, "__" never is, every other field is needed; the mark
// and the code to the wizard follow each edit. Message 70 reads the record; a press on the error
// text leads to the first name.
TEST_F(ActCreateTest, AddressPageChecksEveryEdit) {
    struct Case {
        const char * name;
        Holder       holder;
        bool         valid;
    };
    const Case cases[] = {
        {"complete", HOLDER, true},
        {"second line only", {L"Heron", L"Vale", L"", L"Flat 4", L"Fenwick", L"F3 9QX", L"GB"}, true},
        {"no address line", {L"Heron", L"Vale", L"", L"", L"Fenwick", L"F3 9QX", L"CA"}, false},
        {"no country", {L"Heron", L"Vale", L"2 Reed Row", L"Flat 4", L"Fenwick", L"F3 9QX", L"__"}, false},
        {"no first name", {L"", L"Vale", L"2 Reed Row", L"", L"Fenwick", L"F3 9QX", L"CA"}, false},
        {"no last name", {L"Heron", L"", L"2 Reed Row", L"", L"Fenwick", L"F3 9QX", L"CA"}, false},
        {"no city", {L"Heron", L"Vale", L"2 Reed Row", L"", L"", L"F3 9QX", L"CA"}, false},
        {"no postal code", {L"Heron", L"Vale", L"2 Reed Row", L"", L"Fenwick", L"", L"CA"}, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        OpenPage(ActCrAddressProc);
        EXPECT_EQ(Mark(m_page, ACT_CR_ADDRESS_MARK), ACT_CR_MARK_INVALID);
        FillAddress(m_page, c.holder);
        const std::vector<uint32_t> codes = Codes(PAGE_ID);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), c.valid ? ACT_CR_NOTIFY_VALID : ACT_CR_NOTIFY_INVALID);
        EXPECT_EQ(Mark(m_page, ACT_CR_ADDRESS_MARK), c.valid ? ACT_CR_MARK_VALID : ACT_CR_MARK_INVALID);
        ActCrHolderRecord record{};
        FrSendMessage(m_page, ACT_CR_MSG_READ, reinterpret_cast<uintptr_t>(&record), 0);
        EXPECT_EQ(record.status, c.valid ? 1u : 0u);
        EXPECT_EQ(std::wstring(record.firstName), c.holder.first);
        EXPECT_EQ(std::wstring(record.address2), c.holder.line2);
        EXPECT_EQ(std::wstring(record.postalCode), c.holder.postal);
        EXPECT_EQ(std::wstring(record.city), c.holder.city);
        EXPECT_EQ(std::wstring(record.country), c.holder.country);
        FrDestroy(m_page);
    }

    // The fields take what the details request carries, no more.
    OpenPage(ActCrAddressProc);
    Type(P(ACT_CR_ADDRESS_FIRST_EDIT), L"Bartholomew-Quince");
    Type(P(ACT_CR_ADDRESS_POSTAL_EDIT), L"F3 9QX 77");
    EXPECT_EQ(Text(P(ACT_CR_ADDRESS_FIRST_EDIT)), L"Bartholomew-Qu");
    EXPECT_EQ(Text(P(ACT_CR_ADDRESS_POSTAL_EDIT)), L"F3 9QX");
    Press(P(ACT_CR_ADDRESS_ERROR));
    EXPECT_EQ(FrGetFocus(), P(ACT_CR_ADDRESS_FIRST_EDIT));
}

// The e-mail page's four checks in order: each mark, the code to the wizard, and a press on an
// error text leading to its field.
TEST_F(ActCreateTest, EmailPageChecksInOrder) {
    struct Case {
        const char *    name;
        const wchar_t * email;
        const wchar_t * verify;
        const wchar_t * password;
        const wchar_t * passwordVerify;
        bool            checks[ACT_CR_EMAIL_CHECKS];
    };
    const Case cases[] = {
        {"six characters", EMAIL, EMAIL, L"reed-l", L"reed-l", {true, true, false, false}},
        {"complete", EMAIL, EMAIL, L"reed-la", L"reed-la", {true, true, true, true}},
        {"e-mail differs in case", EMAIL, L"Heron.vale@example.invalid", PASSWORD, PASSWORD, {true, false, true, true}},
        {"password differs in case", EMAIL, EMAIL, PASSWORD, L"Reed-lantern", {true, true, true, false}},
        {"no address", L"heron.vale", L"heron.vale", PASSWORD, PASSWORD, {false, false, true, true}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        OpenPage(ActCrEmailProc);
        for (uint32_t k = 0; k < ACT_CR_EMAIL_CHECKS; ++k)
            EXPECT_EQ(Mark(m_page, ACT_CR_EMAIL_MARK_FIRST + k), ACT_CR_MARK_INVALID) << k;
        FillEmail(m_page, c.email, c.verify, c.password, c.passwordVerify);
        bool all = true;
        for (uint32_t k = 0; k < ACT_CR_EMAIL_CHECKS; ++k) {
            EXPECT_EQ(Mark(m_page, ACT_CR_EMAIL_MARK_FIRST + k), c.checks[k] ? ACT_CR_MARK_VALID : ACT_CR_MARK_INVALID)
                << k;
            all = all && c.checks[k];
        }
        const std::vector<uint32_t> codes = Codes(PAGE_ID);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), all ? ACT_CR_NOTIFY_VALID : ACT_CR_NOTIFY_INVALID);
        ActCrEmailRecord record{};
        FrSendMessage(m_page, ACT_CR_MSG_READ, reinterpret_cast<uintptr_t>(&record), 0);
        EXPECT_EQ(std::wstring(record.email), c.email);
        EXPECT_EQ(std::wstring(record.password), c.password);
        FrDestroy(m_page);
    }

    // An address of 63 characters is the longest the creation request takes.
    OpenPage(ActCrEmailProc);
    const std::wstring longest = std::wstring(51, L'a') + L"@example.com";
    Type(P(ACT_CR_EMAIL_EDIT), longest + L"x");
    EXPECT_EQ(Text(P(ACT_CR_EMAIL_EDIT)), longest);
    const uint32_t fields[ACT_CR_EMAIL_CHECKS] = {ACT_CR_EMAIL_EDIT, ACT_CR_EMAIL_VERIFY_EDIT,
                                                  ACT_CR_EMAIL_PASSWORD_EDIT, ACT_CR_EMAIL_PASSWORD_VERIFY_EDIT};
    for (uint32_t k = 0; k < ACT_CR_EMAIL_CHECKS; ++k) {
        FrDestroy(m_page);
        OpenPage(ActCrEmailProc);
        Press(P(ACT_CR_EMAIL_ERROR_FIRST + k));
        EXPECT_EQ(FrGetFocus(), P(fields[k])) << k;
    }
}

// The country list: "__" and the seven favoured codes first in their order, selected "__"; the
// others in the order of the file OV_ACT_COUNTRY_ORDER names (tools/country_order.py writes every
// country text there as Python sorts them without case).
TEST_F(ActCreateTest, CountryOrder) {
    OpenPage(ActCrAddressProc);
    const FrameId list = P(ACT_CR_ADDRESS_COUNTRY);
    ASSERT_EQ(Count(list), CONST_COUNTRIES + 1);
    const auto decoded = [&] {
        wchar_t text[64];
        for (int32_t i = 0; i <= int32_t(CONST_COUNTRIES); ++i) {
            CtlDropListGetItemText(list, i, 64, text);
            if (!*text)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(CCtlTextStrings::TickUntil(decoded));
    EXPECT_EQ(CtlDropListGetSelection(list), 0);
    const wchar_t * const first[] = {L"__", L"CA", L"FR", L"DE", L"IT", L"ES", L"GB", L"US"};
    std::vector<std::wstring> favoured, rest;
    for (int32_t i = 0; i <= int32_t(CONST_COUNTRIES); ++i) {
        const int32_t value = CtlDropListGetItemValue(list, i);
        wchar_t text[64];
        CtlDropListGetItemText(list, i, 64, text);
        if (i < int32_t(std::size(first))) {
            EXPECT_STREQ(value == ACT_CR_COUNTRY_NONE ? L"__" : ConstGetCountryCode(uint32_t(value)), first[i]) << i;
            favoured.push_back(text);
        } else {
            rest.push_back(text);
        }
    }
    const char * path = std::getenv("OV_ACT_COUNTRY_ORDER");
    if (!path)
        GTEST_SKIP() << "run through tools/country_order.py for the order of the others";
    std::vector<std::wstring> expected;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const std::wstring text(line.begin(), line.end());
        if (std::find(favoured.begin(), favoured.end(), text) == favoured.end())
            expected.push_back(text);
    }
    ASSERT_EQ(rest.size(), expected.size());
    for (size_t i = 0; i < rest.size(); ++i)
        EXPECT_EQ(rest[i], expected[i]) << i;
}

// The wizard's pages: the start page until creation is chosen, "BtnNext" only while the page has
// a way forward, "BtnCreate" only while the last page is complete; going back keeps the values.
TEST_F(ActCreateTest, PagesFollowTheirChecks) {
    OpenWizard();
    std::wstring title;
    CtlTextGet(W(ACT_CREATE_CHILD_TITLE), &title);
    EXPECT_EQ(title, Encoded(78));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_START));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_CANCEL));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_BOTTOM_BAR));
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_NEXT));
    EXPECT_EQ(W(ACT_CREATE_CHILD_ADDRESS), 0u);
    Click(W(ACT_CREATE_CHILD_NEXT));  // hidden: goes nowhere
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_START));

    FrNotifyParent(Of(ACT_CREATE_CHILD_START, ACT_CREATE_START_BUTTON), CTL_BTN_CLICKED, 0, 0);
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_NEXT));
    Click(W(ACT_CREATE_CHILD_NEXT));
    CtlTextGet(W(ACT_CREATE_CHILD_TITLE), &title);
    EXPECT_EQ(title, Encoded(75));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_ADDRESS));
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_START));
    EXPECT_FALSE(FrIsEnabled(W(ACT_CREATE_CHILD_START)));
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_CANCEL));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_PREV));
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_NEXT)) << "the holder's fields are empty";
    const FrameId focus = FrGetFocus();
    EXPECT_TRUE(focus == W(ACT_CREATE_CHILD_ADDRESS) || FrIsAncestor(W(ACT_CREATE_CHILD_ADDRESS), focus));
    FillAddress(W(ACT_CREATE_CHILD_ADDRESS), {L"Heron", L"Vale", L"2 Reed Row", L"", L"Fenwick", L"F3 9QX", L"__"});
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_NEXT)) << "no country";
    PickCountry(Of(ACT_CREATE_CHILD_ADDRESS, ACT_CR_ADDRESS_COUNTRY), L"FR");
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_NEXT));

    Click(W(ACT_CREATE_CHILD_NEXT));
    CtlTextGet(W(ACT_CREATE_CHILD_TITLE), &title);
    EXPECT_EQ(title, Encoded(76));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_EMAIL));
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_ADDRESS));
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_NEXT));
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_CREATE));
    const FrameId email = W(ACT_CREATE_CHILD_EMAIL);
    FillEmail(email, EMAIL, EMAIL, PASSWORD, PASSWORD);
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_CREATE));
    // An edit that makes a field invalid hides it again; put right, it comes back.
    Append(FrGetChild(email, ACT_CR_EMAIL_VERIFY_EDIT), L"x");
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_CREATE));
    Append(FrGetChild(email, ACT_CR_EMAIL_EDIT), L"x");
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_CREATE));

    // Back to the address page and forward again: both pages keep what was typed.
    Click(W(ACT_CREATE_CHILD_PREV));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_ADDRESS));
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_EMAIL));
    EXPECT_FALSE(Shown(ACT_CREATE_CHILD_CREATE));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_NEXT));
    EXPECT_EQ(Text(Of(ACT_CREATE_CHILD_ADDRESS, ACT_CR_ADDRESS_LINE1_EDIT)), L"2 Reed Row");
    Click(W(ACT_CREATE_CHILD_NEXT));
    EXPECT_EQ(Text(FrGetChild(email, ACT_CR_EMAIL_EDIT)), std::wstring(EMAIL) + L"x");
    EXPECT_EQ(W(ACT_CREATE_CHILD_EMAIL), email);
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_CREATE));
    Click(W(ACT_CREATE_CHILD_PREV));
    Click(W(ACT_CREATE_CHILD_PREV));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_START));
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_NEXT));

    // Cancel closes: code 6, the content fading out, the wizard gone after it.
    Click(W(ACT_CREATE_CHILD_CANCEL));
    EXPECT_EQ(Codes(WIZARD_ID), std::vector<uint32_t>{ACT_CREATE_NOTIFY_CLOSED});
    Click(W(ACT_CREATE_CHILD_CANCEL));
    EXPECT_TRUE(Codes(WIZARD_ID).empty()) << "closed once";
    IFrame::ContentUpdate(0.1f);
    EXPECT_LT(FrGetAlpha(m_wizard), 1.0f);
    for (int n = 0; n < 3; ++n)
        IFrame::ContentUpdate(0.1f);
    Frames(0.1f);
    EXPECT_FALSE(FrIsValid(m_wizard)) << "closed at the fade's end";
}

// "BtnCreate" sends the creation; its reply: 0 confirms with box 298 and sends the holder's
// details after it, 1 shows the pages again, 14 shows the error of kind 13, whose closing shows
// the pages with every value kept. The wait dialog's cancel cancels the creation.
TEST_F(ActCreateTest, CreationReplies) {
    for (uint32_t result : {0u, 1u, 14u}) {
        SCOPED_TRACE(result);
        ToLastPage();
        Click(W(ACT_CREATE_CHILD_CREATE));
        EXPECT_EQ(GcTestCountPosted(GC_APP_CREATE_ACCOUNT), 1u);
        EXPECT_EQ(Sent(GC_APP_DETAILS_SENT), 0u);
        EXPECT_NE(W(ACT_CREATE_CHILD_WAIT), 0u);
        for (uint32_t id : {ACT_CREATE_CHILD_EMAIL, ACT_CREATE_CHILD_CREATE, ACT_CREATE_CHILD_PREV,
                            ACT_CREATE_CHILD_TITLE})
            EXPECT_FALSE(Shown(id)) << id;
        Reply(result);
        EXPECT_EQ(W(ACT_CREATE_CHILD_WAIT), 0u);
        EXPECT_EQ(Sent(GC_APP_DETAILS_SENT), result == 0 ? 1u : 0u);
        EXPECT_EQ(Shown(ACT_CREATE_CHILD_EMAIL), result == 1);
        EXPECT_EQ(Shown(ACT_CREATE_CHILD_CREATE), result == 1);
        if (result == 0) {
            ASSERT_NE(W(ACT_CREATE_CHILD_DONE), 0u);
            EXPECT_NE(BoxText(W(ACT_CREATE_CHILD_DONE)).find("298"), std::string::npos);
            EXPECT_TRUE(Codes(WIZARD_ID).empty());
            FrNotifyParent(W(ACT_CREATE_CHILD_DONE), UI_ERROR_DISMISSED, 0, 0);
            EXPECT_EQ(Codes(WIZARD_ID), std::vector<uint32_t>{ACT_CREATE_NOTIFY_CLOSED});
        } else if (result == 14) {
            // The error-code mapping's dialog for 14 logs in again; cancelled, it closes as dismissed.
            ASSERT_NE(W(ACT_CREATE_CHILD_ERROR), 0u);
            EXPECT_TRUE(FrHasProc(W(ACT_CREATE_CHILD_ERROR), UiErrorReauthProc));
            FrNotifyParent(W(ACT_CREATE_CHILD_ERROR), UI_ERROR_DISMISSED, 0, 0);
            EXPECT_EQ(W(ACT_CREATE_CHILD_ERROR), 0u);
            EXPECT_TRUE(Shown(ACT_CREATE_CHILD_EMAIL));
            EXPECT_TRUE(Shown(ACT_CREATE_CHILD_CREATE));
            EXPECT_FALSE(Shown(ACT_CREATE_CHILD_ADDRESS)) << "not its page";
            EXPECT_EQ(Text(Of(ACT_CREATE_CHILD_EMAIL, ACT_CR_EMAIL_PASSWORD_EDIT)), PASSWORD);
            EXPECT_EQ(Text(Of(ACT_CREATE_CHILD_ADDRESS, ACT_CR_ADDRESS_CITY_EDIT)), HOLDER.city);
        }
        // A second reply nobody waits for changes nothing.
        Reply(14);
        EXPECT_EQ(W(ACT_CREATE_CHILD_ERROR), 0u);
        if (result == 14) {
            // Sent again as it stands.
            Click(W(ACT_CREATE_CHILD_CREATE));
            EXPECT_EQ(Sent(GC_APP_CREATE_ACCOUNT), 1u);
        }
        FrDestroy(m_wizard);
    }

    ToLastPage();
    Click(W(ACT_CREATE_CHILD_CREATE));
    GcTestTakePosted();
    FrNotifyParent(W(ACT_CREATE_CHILD_WAIT), DLG_MSG_PRESSED_2, 0, 0);
    Reply(1);
    EXPECT_TRUE(Shown(ACT_CREATE_CHILD_EMAIL));
}

// The band behind the pages: its texture and colour by the handler flags.
TEST_F(ActCreateTest, PageBandPresets) {
    static std::vector<std::string> s_adjusted;
    ActPageBorderTestSetHook([](uint32_t file, const float values[5]) {
        char line[96];
        std::snprintf(line, sizeof line, "%u %.2f %.2f %.2f %.2f %.2f", file, double(values[0]), double(values[1]),
                      double(values[2]), double(values[3]), double(values[4]));
        s_adjusted.push_back(line);
    });
    struct Case {
        uint32_t    flags;
        const char *expected;
    };
    const Case cases[] = {
        {4, "164457 0.00 1.00 -3.00 1.00 1.00"},
        {5, "164459 0.00 1.00 -3.00 1.00 1.00"},
        {8, "164457 0.00 1.00 -1.60 0.46 1.00"},
        {9, "164459 0.00 1.00 -2.50 1.00 1.00"},
        {0, "164457 0.00 1.00 0.00 1.00 1.00"},
        {1, "164459 0.00 1.00 0.00 1.00 1.00"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.flags);
        s_adjusted.clear();
        const FrameId page = Make({'B', 'P', 0, 0, 500, 420});
        FrAttachProc(page, ActPageBorderProc, c.flags);
        for (int n = 0; n < 2; ++n) {
            IFrame::LayoutPass();
            FrInvalidate(page);
            IFrame::ContentUpdate(0);
        }
        EXPECT_EQ(s_adjusted, std::vector<std::string>{c.expected}) << "made once, on the first drawing";
        FrDestroy(page);
    }
    ActPageBorderTestSetHook(nullptr);
}

// Application messages 13 and 23 of any size and result in every state of the wizard: nothing
// asserts.
TEST_F(ActCreateTest, RandomRepliesInEveryState) {
    const uint32_t seed = 1632784844;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    const auto raise = [&] {
        for (int n = 0; n < 8; ++n) {
            std::vector<uint8_t> data(rng() % 2 ? sizeof(GcCreateAccountPayload) : rng() % 300);
            for (uint8_t & b : data)
                b = uint8_t(rng());
            if (data.size() >= 4 && rng() % 2)
                std::memset(data.data() + 1, 0, 3);  // small results: 0, 1 and the errors
            RaiseAppMessage(rng() % 2 ? GC_APP_CREATE_ACCOUNT : GC_APP_DETAILS_SENT, 0, data);
            GcTestTakePosted();
        }
    };
    // The wait dialog, the error box and the confirmation: never more than one at a time.
    const auto boxes = [&] {
        uint32_t count = 0;
        for (uint32_t id : {ACT_CREATE_CHILD_WAIT, ACT_CREATE_CHILD_ERROR, ACT_CREATE_CHILD_DONE})
            count += FrIsValid(m_wizard) && W(id) && !FrIsDestroying(W(id));
        return count;
    };
    // Replies nobody asked for change nothing: the wizard stands as it was, with no box.
    const auto unasked = [&](const char * where) {
        ASSERT_TRUE(FrIsValid(m_wizard)) << where;
        EXPECT_EQ(boxes(), 0u) << where;
        EXPECT_TRUE(FrIsEnabled(m_wizard)) << where;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        OpenWizard();
        raise();
        unasked("start page");
        EXPECT_NE(W(ACT_CREATE_CHILD_START), 0u);
        if (FrIsValid(m_wizard))
            FrDestroy(m_wizard);
        ToLastPage();
        raise();
        unasked("last page");
        if (FrIsValid(m_wizard) && W(ACT_CREATE_CHILD_CREATE))
            Click(W(ACT_CREATE_CHILD_CREATE));
        EXPECT_LE(boxes(), 1u);
        raise();
        EXPECT_LE(boxes(), 1u);
        for (uint32_t id : {ACT_CREATE_CHILD_ERROR, ACT_CREATE_CHILD_DONE})
            if (FrIsValid(m_wizard) && W(id))
                FrNotifyParent(W(id), UI_ERROR_DISMISSED, 0, 0);
        raise();
        EXPECT_LE(boxes(), 1u);
        Frames(0.3f);
        raise();
        EXPECT_LE(boxes(), 1u);
        if (FrIsValid(m_wizard))
            FrDestroy(m_wizard);
    }
}

} // namespace
