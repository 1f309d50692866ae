// Tests of the Characters folder: character selection, rename and delete.
// The delete and rename dialogs on the recording device, in a host that records what they tell
// it: the delete button over typed names, the name the confirmation carries, the rename service's
// confirmation of the current name, Rename over the new name, the replies' statuses and faults,
// the renames counted, and seeded replies and refusals.
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Text/Text.h"
#include "Ui/Pregame/Characters/UiChDialogs.h"
#include "Ui/Shell/Names/UiNameCreator.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <random>

namespace {

constexpr uint32_t DIALOG_STYLE = 48, DIALOG_CHILD = 15;

struct CTold {
    uint32_t     code, value;
    std::wstring first, second;  // the name, or the old and the new one
};

class UiChDialogsTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        GcTestClearCharacters();
        m_host = Make({'S', 0, 0, 0, 1024, 768});
        On(m_host, FR_MSG_CHILD_NOTIFY, [this](const FrameMsg *, uintptr_t data) {
            const auto & n = *reinterpret_cast<const FrNotify *>(data);
            if (n.code != UI_CH_DIALOG_DONE && n.code != UI_CH_DIALOG_CANCELLED)
                return;
            CTold t{n.code, n.value, L"", L""};
            if (n.code == UI_CH_DIALOG_DONE && m_renaming) {
                const auto & r = *reinterpret_cast<const UiChRenamed *>(n.data);
                t.first.assign(r.oldName, wcsnlen(r.oldName, GC_NAME_UNITS));
                t.second.assign(r.newName, wcsnlen(r.newName, GC_NAME_UNITS));
            } else if (n.data) {
                t.first = reinterpret_cast<const wchar_t *>(n.data);
            }
            m_told.push_back(t);
        });
    }
    void TearDown() override {
        if (FrIsValid(m_host))
            FrDestroy(m_host);
        GcTestClearCharacters();
        CUiErrorTest::TearDown();
    }

    FrameId Open(FrameProc proc, const wchar_t * name) {
        m_name = name;
        m_renaming = proc != UiChDeleteProc;
        m_dialog = FrCreate(m_host, DIALOG_STYLE, DIALOG_CHILD, proc, reinterpret_cast<uintptr_t>(m_name), nullptr);
        return m_dialog;
    }
    FrameId C(uint32_t id) const { return FrGetChild(m_dialog, id); }
    bool    Shown(uint32_t id) const { return C(id) && FrIsVisible(C(id)); }
    void    Click(uint32_t id) {
        if (C(id))
            FrSendMessage(C(id), CTL_BTN_CLICK, 0, 0);
    }
    void    Retype(FrameId edit, const std::wstring & text) {
        CtlEditSetText(edit, L"");
        TypeInto(edit, text);
    }
    // The rename service's current name typed again, and the new name in either dialog.
    void TypeCurrent(const std::wstring & text) { Retype(C(UI_CH_RENAME_CHILD_NAME), text); }
    void TypeNew(uint32_t entry, const std::wstring & text) { Retype(FrGetChild(C(entry), UI_NAME_CHILD_EDIT), text); }
    void Reply(uint32_t kind, uint32_t result, const wchar_t * name, const wchar_t * newName) {
        GcRenamePayload reply{};
        reply.result = result;
        std::wcsncpy(reply.name, name, GC_NAME_UNITS);
        std::wcsncpy(reply.newName, newName, GC_NAME_UNITS);
        std::vector<uint8_t> data(sizeof reply);
        std::memcpy(data.data(), &reply, sizeof reply);
        RaiseAppMessage(kind, 0, data);
    }
    static std::wstring Encoded(TextId id) { return reinterpret_cast<const wchar_t *>(TextEncodeId(id)); }
    std::wstring Line(uint32_t id) const {
        std::wstring text;
        CtlTextGet(C(id), &text);
        return text;
    }

    FrameId             m_host = 0, m_dialog = 0;
    const wchar_t *     m_name = nullptr;
    bool                m_renaming = false;
    std::vector<CTold>  m_told;
};

TEST_F(UiChDialogsTest, DeleteShowsOnlyForTheNormalisedExactName) {
    struct Case {
        const wchar_t * name;
        const wchar_t * typed;
        bool            shown;
    };
    const Case cases[] = {
        {L"Tessa Lark", L"Tessa Lark", true},
        {L"Tessa Lark", L"Tessa   Lark", true},
        {L"Tessa Lark", L"   Tessa Lark  ", true},
        {L"Tessa Lark", L"Tessa Lar", false},
        {L"Tessa Lark", L"Tessa Larks", false},
        {L"Tessa Lark", L"", false},
        // The edit capitalises each word as it is typed; past that the comparison is exact.
        {L"Tessa Lark", L"tessa lark", true},
        {L"Tessa McArdle", L"Tessa Mcardle", false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<const void *>(c.typed) << " " << (&c - cases));
        Open(UiChDeleteProc, c.name);
        EXPECT_FALSE(Shown(UI_CH_DELETE_CHILD_DELETE)) << "hidden at creation";
        TypeInto(C(UI_CH_DELETE_CHILD_EDIT), c.typed);
        EXPECT_EQ(Shown(UI_CH_DELETE_CHILD_DELETE), c.shown);
        FrDestroy(m_dialog);
    }
}

// Confirming tells the name given at creation, whatever the edit and the creator's buffer hold
// by then; cancelling tells 7 with 0; either way the dialog goes.
TEST_F(UiChDialogsTest, DeleteConfirmsTheNameItWasMadeFor) {
    wchar_t selected[64] = L"Tessa Lark";
    Open(UiChDeleteProc, selected);
    TypeInto(C(UI_CH_DELETE_CHILD_EDIT), L"  Tessa    Lark ");
    std::wcscpy(selected, L"Ivo Brand");
    Click(UI_CH_DELETE_CHILD_DELETE);
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].code, UI_CH_DIALOG_DONE);
    EXPECT_EQ(m_told[0].first, L"Tessa Lark");
    EXPECT_FALSE(FrIsValid(m_dialog));

    m_told.clear();
    Open(UiChDeleteProc, L"Tessa Lark");
    Click(UI_CH_DELETE_CHILD_DELETE);  // hidden: nothing
    EXPECT_TRUE(m_told.empty());
    Click(UI_CH_DELETE_CHILD_CANCEL);
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].code, UI_CH_DIALOG_CANCELLED);
    EXPECT_EQ(m_told[0].value, 0u);
    EXPECT_TRUE(m_told[0].first.empty());
    EXPECT_FALSE(FrIsValid(m_dialog));
}

// Laid out at its measured size: the question over the edit, the buttons along the bottom with
// Cancel at the right, all inside the dialog; at least 240 wide.
TEST_F(UiChDialogsTest, DeleteLaysItsRowsOverItsButtons) {
    Open(UiChDeleteProc, L"Tessa Lark");
    const Vec2 size = FrMeasure(m_dialog, {1024, 768});
    EXPECT_GE(size.x, 240.0f);
    FrSetPosition(m_dialog, {100, 100}, size);
    FrInvalidateLayout(m_dialog);
    IFrame::LayoutPass();
    auto rect = [this](uint32_t id) {
        Vec2 position{}, extent{};
        FrGetRect(C(id), &position, &extent, nullptr, nullptr);
        return FrRect{position.x, position.y, position.x + extent.x, position.y + extent.y};
    };
    const FrRect text = rect(UI_CH_DELETE_CHILD_TEXT), edit = rect(UI_CH_DELETE_CHILD_EDIT);
    const FrRect remove = rect(UI_CH_DELETE_CHILD_DELETE), cancel = rect(UI_CH_DELETE_CHILD_CANCEL);
    EXPECT_GE(text.y0, edit.y1) << "the question above the edit";
    EXPECT_GE(edit.y0, std::max(remove.y1, cancel.y1)) << "the edit above the buttons";
    EXPECT_GE(cancel.x0, remove.x1) << "Cancel at the right";
    EXPECT_GE(cancel.x1 - cancel.x0, 120.0f);
    EXPECT_GE(remove.x1 - remove.x0, 120.0f);
    for (const FrRect & r : {text, edit, remove, cancel}) {
        EXPECT_GE(r.x0, -0.01f);
        EXPECT_GE(r.y0, -0.01f);
    }
}

// The rename service: the current name typed again confirms with inner and outer spaces (icon 1
// and text 87736), not with another name (icon 3, 87735); Rename needs the confirmation and a
// valid new name other than the current one.
TEST_F(UiChDialogsTest, PaidRenameConfirmsTheCurrentNameAndANewOne) {
    struct Case {
        const wchar_t * current;
        const wchar_t * newName;
        bool            confirmed, rename;
    };
    const Case cases[] = {
        {L"Tessa Lark", L"Tessa Vane", true, true},
        {L"  Tessa   Lark ", L"Tessa Vane", true, true},
        {L"Tessa Lark", L"Tessa Lark", true, false},
        {L"tessa  lark", L"Tessa Vane", true, true},
        {L"Tessa Larch", L"Tessa Vane", false, false},
        {L"Tessa Lark", L"T", true, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(&c - cases);
        Open(UiChPaidRenameProc, L"Tessa Lark");
        EXPECT_TRUE(Shown(UI_CH_RENAME_CHILD_CANCEL));
        EXPECT_FALSE(Shown(UI_CH_RENAME_CHILD_RENAME));
        EXPECT_EQ(CtlImageListGetIndex(C(UI_CH_RENAME_CHILD_STATUS_ICON)), 1u);
        TypeNew(UI_CH_RENAME_CHILD_NEW_NAME, c.newName);
        TypeCurrent(c.current);
        EXPECT_EQ(CtlImageListGetIndex(C(UI_CH_RENAME_CHILD_MATCH_ICON)), c.confirmed ? 1u : 3u);
        EXPECT_EQ(Line(UI_CH_RENAME_CHILD_MATCH),
                  Encoded(c.confirmed ? UI_CH_RENAME_TEXT_MATCH : UI_CH_RENAME_TEXT_NO_MATCH));
        EXPECT_EQ(Shown(UI_CH_RENAME_CHILD_RENAME), c.rename);
        FrShow(m_dialog, 0);
        EXPECT_FALSE(Shown(UI_CH_RENAME_CHILD_CANCEL));
        EXPECT_FALSE(Shown(UI_CH_RENAME_CHILD_RENAME));
        FrShow(m_dialog, 1);
        EXPECT_TRUE(Shown(UI_CH_RENAME_CHILD_CANCEL));
        EXPECT_EQ(Shown(UI_CH_RENAME_CHILD_RENAME), c.rename);
        FrDestroy(m_dialog);
    }
}

// Through the confirmation box the rename goes out behind the wait dialog; a cancelled reply
// brings the dialog back as it was, a refused one with the error dialog over it, a reply for
// other names changes nothing, and success tells the names and counts one rename used.
TEST_F(UiChDialogsTest, PaidRenameRepliesByStatus) {
    Open(UiChPaidRenameProc, L"Tessa Lark");
    TypeCurrent(L"Tessa Lark");
    TypeNew(UI_CH_RENAME_CHILD_NEW_NAME, L"Tessa Vane");
    const uint32_t used = GcGetRenameCount();
    struct Case {
        uint32_t        result;
        const wchar_t * name;
        bool            error;
    };
    for (const Case c : {Case{1, L"Tessa Lark", false}, Case{40, L"Tessa Lark", true}, Case{0, L"Ivo Brand", false}}) {
        SCOPED_TRACE(c.result);
        Click(UI_CH_RENAME_CHILD_RENAME);
        ASSERT_NE(C(UI_CH_RENAME_CHILD_CONFIRM), 0u);
        EXPECT_EQ(C(UI_CH_RENAME_CHILD_WAIT), 0u) << "nothing sent before the confirmation";
        FrNotifyParent(C(UI_CH_RENAME_CHILD_CONFIRM), DLG_MSG_PRESSED_6, 0, 0);
        EXPECT_NE(C(UI_CH_RENAME_CHILD_WAIT), 0u);
        EXPECT_FALSE(Shown(UI_CH_RENAME_CHILD_CANCEL)) << "the controls aside while it waits";
        EXPECT_TRUE(FrIsVisibleInTree(m_dialog)) << "the wait dialog can show";
        Reply(GC_APP_RENAMED, 0, L"Tessa Lark", L"Tessa Vane");  // the other dialog's reply
        EXPECT_NE(C(UI_CH_RENAME_CHILD_WAIT), 0u);
        Reply(GC_APP_RENAMED_PAID, c.result, c.name, L"Tessa Vane");
        ASSERT_TRUE(FrIsValid(m_dialog));
        EXPECT_EQ(C(UI_CH_RENAME_CHILD_WAIT), 0u);
        EXPECT_TRUE(Shown(UI_CH_RENAME_CHILD_CANCEL));
        EXPECT_EQ(C(UI_CH_RENAME_CHILD_ERROR) != 0, c.error);
        EXPECT_TRUE(Shown(UI_CH_RENAME_CHILD_RENAME));
        if (C(UI_CH_RENAME_CHILD_ERROR))
            FrDestroy(C(UI_CH_RENAME_CHILD_ERROR));
        EXPECT_TRUE(m_told.empty());
        EXPECT_EQ(GcGetRenameCount(), used);
    }
    Click(UI_CH_RENAME_CHILD_RENAME);
    FrNotifyParent(C(UI_CH_RENAME_CHILD_CONFIRM), DLG_MSG_PRESSED_6, 0, 0);
    Reply(GC_APP_RENAMED_PAID, 0, L"Tessa Lark", L"Tessa Vane");
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].code, UI_CH_DIALOG_DONE);
    EXPECT_EQ(m_told[0].first, L"Tessa Lark");
    EXPECT_EQ(m_told[0].second, L"Tessa Vane");
    EXPECT_FALSE(FrIsValid(m_dialog));
    EXPECT_EQ(GcGetRenameCount(), used + 1);
}

// The required rename: no confirmation; the same name never shows Rename; a name the connection
// layer cannot send (the current one fills all 20 units) brings the dialog back at once; success
// tells the names and uses no rename of the service.
TEST_F(UiChDialogsTest, RequiredRenameSendsAtOnce) {
    Open(UiChRenameProc, L"Tessa Lark");
    TypeNew(UI_CH_RENAME_CHILD_NAME, L"Tessa Lark");
    EXPECT_FALSE(Shown(UI_CH_RENAME_CHILD_RENAME));
    TypeNew(UI_CH_RENAME_CHILD_NAME, L"Tessa Vane");
    EXPECT_TRUE(Shown(UI_CH_RENAME_CHILD_RENAME));
    const uint32_t used = GcGetRenameCount();
    Click(UI_CH_RENAME_CHILD_RENAME);
    EXPECT_NE(C(UI_CH_RENAME_CHILD_WAIT), 0u);
    EXPECT_FALSE(Shown(UI_CH_RENAME_CHILD_NAME));
    Reply(GC_APP_RENAMED, 0, L"Tessa Lark", L"Tessa Vane");
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].second, L"Tessa Vane");
    EXPECT_FALSE(FrIsValid(m_dialog));
    EXPECT_EQ(GcGetRenameCount(), used);

    m_told.clear();
    const wchar_t full[] = L"Twentycharactername!";  // 20 units, no room for the terminator
    Open(UiChRenameProc, full);
    TypeNew(UI_CH_RENAME_CHILD_NAME, L"Tessa Vane");
    Click(UI_CH_RENAME_CHILD_RENAME);
    EXPECT_EQ(C(UI_CH_RENAME_CHILD_WAIT), 0u);
    EXPECT_TRUE(Shown(UI_CH_RENAME_CHILD_NAME));
    EXPECT_TRUE(Shown(UI_CH_RENAME_CHILD_RENAME));
    EXPECT_TRUE(m_told.empty());
    Click(UI_CH_RENAME_CHILD_CANCEL);
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].code, UI_CH_DIALOG_CANCELLED);
    EXPECT_FALSE(FrIsValid(m_dialog));
}

// Seeded replies 37, 203 and 33 of any status, names (unterminated among them) and length,
// typing, clicks and confirmations in random order, in both rename dialogs and the delete dialog,
// some made for names the connection layer refuses: nothing asserts, nothing waits for ever.
TEST_F(UiChDialogsTest, MutatedRepliesAndRefusals) {
    const uint32_t seed = 0x2e4a3e;
    std::printf("UiChDialogs mutation seed 0x%x\n", seed);
    std::mt19937 rng(seed);
    const auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };
    const wchar_t * const names[] = {L"Tessa Lark", L"Tessa Vane", L"Twentycharactername!", L"", L"tessa  lark"};
    const FrameProc procs[] = {UiChRenameProc, UiChPaidRenameProc, UiChDeleteProc};
    uint32_t opened = 0, done = 0;
    for (uint32_t round = 0; round < 1500; ++round) {
        if (!FrIsValid(m_dialog)) {
            const wchar_t * name = names[pick(3)];
            Open(procs[pick(3)], name);
            ++opened;
        }
        switch (pick(7)) {
        case 0: {
            std::vector<uint8_t> data(pick(4) ? sizeof(GcRenamePayload) : pick(100));
            for (uint8_t & b : data)
                b = uint8_t(rng());
            if (data.size() >= sizeof(GcRenamePayload) && pick(2)) {
                GcRenamePayload r{};
                r.result = pick(3) ? pick(2) : pick(300);
                std::wcsncpy(r.name, names[pick(std::size(names))], GC_NAME_UNITS);
                std::wcsncpy(r.newName, names[pick(std::size(names))], GC_NAME_UNITS);
                std::memcpy(data.data(), &r, sizeof r);
            }
            const uint32_t kinds[] = {GC_APP_RENAMED, GC_APP_RENAMED_PAID, GC_APP_DELETED};
            RaiseAppMessage(kinds[pick(3)], 0, data);
            break;
        }
        case 1:
            if (m_renaming)
                TypeNew(m_dialog && FrHasProc(m_dialog, UiChPaidRenameProc) ? UI_CH_RENAME_CHILD_NEW_NAME
                                                                           : UI_CH_RENAME_CHILD_NAME,
                        names[pick(std::size(names))]);
            break;
        case 2:
            if (FrHasProc(m_dialog, UiChPaidRenameProc) || FrHasProc(m_dialog, UiChDeleteProc))
                Retype(C(FrHasProc(m_dialog, UiChDeleteProc) ? uint32_t(UI_CH_DELETE_CHILD_EDIT)
                                                              : uint32_t(UI_CH_RENAME_CHILD_NAME)),
                       names[pick(std::size(names))]);
            break;
        case 3:
            if (FrHasProc(m_dialog, UiChDeleteProc))
                Click(pick(2) ? UI_CH_DELETE_CHILD_DELETE : UI_CH_DELETE_CHILD_CANCEL);
            else
                Click(pick(2) ? UI_CH_RENAME_CHILD_RENAME : UI_CH_RENAME_CHILD_CANCEL);
            break;
        case 4:
            if (const FrameId box = C(UI_CH_RENAME_CHILD_CONFIRM); box && m_renaming)
                FrNotifyParent(box, pick(2) ? DLG_MSG_PRESSED_6 : DLG_MSG_PRESSED_4, 0, 0);
            break;
        case 5:
            if (const FrameId wait = C(UI_CH_RENAME_CHILD_WAIT); wait && m_renaming)
                FrNotifyParent(wait, DLG_MSG_PRESSED_2, 0, 0);
            break;
        default:
            if (const FrameId error = C(UI_CH_RENAME_CHILD_ERROR); error && m_renaming)
                FrDestroy(error);
            Frames(0.1f);
            break;
        }
        if (FrIsValid(m_dialog) && m_renaming && !Shown(UI_CH_RENAME_CHILD_CANCEL) && !C(UI_CH_RENAME_CHILD_WAIT))
            ADD_FAILURE() << "round " << round << ": aside with nothing to wait for";
        done += uint32_t(m_told.size());
        m_told.clear();
    }
    std::printf("dialogs opened %u, outcomes told %u\n", opened, done);
    EXPECT_GT(opened, 20u);
}

} // namespace
