// The character selection screen's panel object: what it keeps between messages and the steps
// its messages, notifications and replies run.
#pragma once
#include "Ui/Controls/UiCtl.h"
#include "Ui/Pregame/Characters/UiChDialogs.h"
#include "Ui/Pregame/Characters/UiChSelect.h"
#include "Ui/Pregame/UiVeil.h"

constexpr uint32_t UI_CH_SELECT_NAME_UNITS = 64;

class CUiChSelect : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override;
    void OnDrawContent(uintptr_t data) override;
    void OnShow(uintptr_t data) override;
    void OnEnable(uintptr_t data) override;
    void OnSystemEvent(uintptr_t data) override;
    void OnChildNotify(uintptr_t data) override;

    // Messages 70-72 and the account's data changing.
    void Message(uint32_t message, uintptr_t data, uintptr_t result);

    const wchar_t * Selected() const { return m_selected; }
    uint32_t        Count() const { return m_count; }
    uint32_t        SlotCount() const { return m_slotCount; }
    uint32_t        SortOrder() const { return m_sortOrder; }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }
    void    CreateChildren();
    void    CreateTitle();
    void    BuildList(uint32_t sortOrder);
    void    AddSlot(const GcCharacterEntry * record);
    // The selector's chosen card, -1 when none or past the slots listed.
    int32_t ChosenCard() const;
    void    UpdateSlotText();
    void    UpdateButtons();
    void    RefreshAccount();
    // A name of at most `units` units (null: none).
    void    SetSelection(const wchar_t name[], uint32_t units, bool notify);
    void    ShowInfo();
    void    FadeInfoOut();
    void    Play();
    void    EnterGame(const wchar_t name[]);
    // The selected name has no record any more: the list changed under the screen.
    void    LostSelection(const char step[]);
    void    Create();
    void    PressCreate();
    void    OpenDialog(uint32_t id, FrameProc proc, const wchar_t name[]);
    void    Delete(const wchar_t name[]);
    void    DeleteReply(const void * reply);
    void    SelectReply(const void * reply);
    void    Renamed(const UiChRenamed & names);
    void    Removed(const wchar_t name[]);
    void    Picked(const FrNotify & n);
    // Hidden behind a dialog or a wait of its own, and back once none is left but `leaving`.
    void    Veil();
    void    Unveil(uint32_t leaving);
    // A refused request or a failed reply: the screen back with the error of its kind.
    void    Failed(uint32_t waitChild, uint32_t kind, const void * reply);

    uint32_t m_count = 0;
    wchar_t  m_selected[UI_CH_SELECT_NAME_UNITS] = {};
    int32_t  m_lastSlot = 0;
    uint32_t m_slotsListed = 0;  // slots handed to the selector since it was cleared
    uint32_t m_slotCount = UI_CH_SELECT_BASE_SLOTS;
    uint32_t m_sortOrder = 0;
    CUiVeil  m_veil;
};
