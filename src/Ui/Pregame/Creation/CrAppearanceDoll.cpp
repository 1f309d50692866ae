// The creation doll: sends the pre-game screen the creation character's look and, slot by slot,
// the pieces of its starting outfit once their files are present; pieces still coming wait in
// the download indicator and are put on at a later render.
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Item/ItCliApi.h"
#include "Engine/Gr/GrTexture.h"
#include "Net/Game/Download/Dn.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrEquipment.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Shell/Services/UiPendingFile.h"

#include <initializer_list>
#include <vector>

namespace ICrAppearanceDoll {
namespace {

// UpdateAppearance clears slots 0 to 8 with this bound. Equipment slot numbers also serve as bit
// positions in m_waiting, so they must stay below 32.
constexpr uint32_t EQUIP_SLOTS = 9;
constexpr uint32_t EQUIP_WEAPON_A = 0, EQUIP_WEAPON_B = 1, EQUIP_HEAD = 4;
constexpr uint32_t ITEM_FLAG_COMPOSITE = 0x4;
constexpr uint32_t REQUEST_FLAGS = DN_REQ_URGENT;

// Every doll's files; emptied when the last doll goes.
PendingFileTable s_pending;
// Counts the live dolls, because s_pending is shared by all of them and must not be released while
// another doll still waits on it.
uint32_t         s_dolls;

// The receivers write their reply through the address of the local. With no reply it stays 0,
// which counts as not waiting.
bool WaitingForCharacter() {
    uint32_t answer = 0;
    FrBroadcastMessage(UI_MSG_CHAR_CREATE_QUERY_WAITING, nullptr, reinterpret_cast<uintptr_t>(&answer));
    return answer != 0;
}

// The archive files the item's model needs; empty when they cannot be told.
std::vector<uint32_t> ItemFiles(const ItCliItem & item) {
    std::vector<uint32_t> files;
    const uint32_t file = item.info.file;
    if (!file)
        return files;
    // A composite's file number stands for a set of files, which CpsPreloadComposites adds to the
    // list. Any other item needs just the one file.
    if (item.info.itemFlags & ITEM_FLAG_COMPOSITE)
        CpsPreloadComposites(1, &file, &files);
    else
        files.push_back(file);
    return files;
}

class CCrAppearanceDoll : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        m_context = reinterpret_cast<CCrContext *>(param);
        ASSERT(m_context);
        ++s_dolls;
        GrTextureSetImmediateWork(false);
        FrCreate(m_frame, 0, CR_DOLL_CHILD_DOWNLOAD, CrDownloadProc, 0, L"Download");
        for (uint32_t message : std::initializer_list<uint32_t>{CR_MSG_APPEARANCE_CHANGED, CR_MSG_SEX_CHANGED, CR_MSG_SLOT_ITEM_CHANGED,
                                 CR_MSG_OPTIONS_CHANGED, CR_MSG_STEP_CHANGED, FR_MSG_RENDER})
            FrSubscribeMessage(m_frame, message);
        SendAppearance();
        // Remembered before the first dressing, so that a later options message redresses slot 0
        // only if this option really changed.
        m_showHead = CrContextTestOptions(m_context, CR_OPTION_SHOW_HEAD);
        DressAll();
        FrApplyForm(m_frame, L"CharCreate-Doll");
    }

    void OnDestroy() override {
        GrTextureSetImmediateWork(true);
        if (--s_dolls == 0)
            PendingFileReleaseAll(&s_pending);
    }

    void OnShow(uintptr_t shown) override {
        FrSendMessage(Pregame(), UI_PREGAME_SHOW_CREATION, shown, 0);
    }

    void OnRender(uintptr_t data) override {
        // Leaves the waiting bits as they are until the character is there. The return also skips
        // CpsUpdatePending for this render.
        if (WaitingForCharacter())
            return;
        for (uint32_t slot = 0; slot < CR_SLOTS; ++slot) {
            const uint32_t e = CrContextGetEquipSlot(slot);
            // The test for no equipment slot comes first so that its value is never used as a
            // shift count. The shift binds tighter than the &, so slot 4 tests bit 0x10.
            if (e == CR_EQUIP_SLOT_NONE || !(m_waiting & 1u << e))
                continue;
            // Read anew at each render: if the choice changed during the wait, the current item is
            // put on and not the one that started it.
            const uint32_t item = CrContextGetSlotItem(m_context, slot);
            if (!item) {
                // Nothing is coming for the slot any more.
                Arrived(e);
                SendItem(0, e);
            } else if (ItemReady(item)) {
                PutOn(item, e);
            }
        }
        CpsUpdatePending(*reinterpret_cast<const float *>(data));
    }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t) {
        switch (message) {
        case CR_MSG_APPEARANCE_CHANGED:
        case CR_MSG_SEX_CHANGED: UpdateAppearance(); break;
        case CR_MSG_SLOT_ITEM_CHANGED: Dress(*reinterpret_cast<const uint32_t *>(data)); break;
        case CR_MSG_OPTIONS_CHANGED: {
            const uint32_t showHead = CrContextTestOptions(m_context, CR_OPTION_SHOW_HEAD);
            if (showHead != m_showHead) {
                m_showHead = showHead;
                Dress(0);
            }
            break;
        }
        // The step decides in PutOn whether weapons and headgear show, so all slots are worked out
        // again.
        case CR_MSG_STEP_CHANGED: DressAll(); break;
        default: break;
        }
    }

private:
    FrameId Pregame() const { return CrContextGetPregameFrame(m_context); }

    void SendAppearance() const {
        FrSendMessage(Pregame(), UI_PREGAME_SET_CREATION_CHARACTER, CrContextGetAppearance(m_context), 0);
    }

    void SendItem(uint32_t item, uint32_t equipSlot) const {
#ifdef OV_DEV
        LogPrintA(0, "CrDoll: equipment slot %u item %u", equipSlot, item);
#endif
        // The record is a local, so the address sent is good only until this method returns.
        const UiPregameItem record{item, equipSlot};
        FrSendMessage(Pregame(), UI_PREGAME_SET_CREATION_ITEM, reinterpret_cast<uintptr_t>(&record), 0);
    }

    // With profession, campaign and sex unchanged, the new appearance word is enough and the
    // outfit stays on. If one of them differs, all nine equipment slots are emptied before the new
    // appearance goes out, so the old outfit is not sent along with the new body, and then the
    // slots are dressed again. The starting values of the three members make the first call take
    // this longer path.
    void UpdateAppearance() {
        const uint32_t profession = CrContextGetProfession(m_context), campaign = CrContextGetCampaignIndex(m_context),
                       sex = CrContextGetSex(m_context);
        if (profession == m_profession && campaign == m_campaignIndex && sex == m_sex) {
            SendAppearance();
            return;
        }
        m_profession = profession;
        m_campaignIndex = campaign;
        m_sex = sex;
        for (uint32_t e = 0; e < EQUIP_SLOTS; ++e)
            SendItem(0, e);
        SendAppearance();
        DressAll();
    }

    void DressAll() {
        for (uint32_t slot = 0; slot < CR_SLOTS; ++slot)
            Dress(slot);
    }

    // Puts the slot's item on at once if its files are present. Otherwise the slot is shown empty,
    // its bit is set in m_waiting and the indicator is told; OnRender then retries until the item
    // is ready. Slots that are busy or have no equipment slot are left untouched.
    void Dress(uint32_t slot) {
        if (slot >= CR_SLOTS || CrContextIsSlotBusy(m_context, slot))
            return;
        const uint32_t e = CrContextGetEquipSlot(slot);
        if (e == CR_EQUIP_SLOT_NONE)
            return;
        const uint32_t item = CrContextGetSlotItem(m_context, slot);
        if (item && !ItemReady(item)) {
            SendItem(0, e);
            m_waiting |= 1u << e;
            FrSendMessage(Download(), CR_DOWNLOAD_WAIT, e, 0);
            return;
        }
        PutOn(item, e);
    }

    void PutOn(uint32_t item, uint32_t e) {
        // Ends the wait before the rules below can blank the item, so a hidden piece does not keep
        // the indicator waiting. With no item a set bit stays, and the next OnRender that gets
        // past its character check clears it.
        if (item)
            Arrived(e);
        const uint32_t step = CrContextGetStep(m_context);
        // Weapons show in the body step alone. Headgear needs that step and the show-head option
        // too, so with the option off slot 4 is sent as 0 even in the body step.
        if (step != CR_STEP_BODY && (e == EQUIP_WEAPON_A || e == EQUIP_WEAPON_B))
            item = 0;
        if (e == EQUIP_HEAD && !(step == CR_STEP_BODY && CrContextTestOptions(m_context, CR_OPTION_SHOW_HEAD)))
            item = 0;
        // ItemReady lets unknown items through as ready; here they are logged and sent as an empty
        // slot.
        if (item && !ItCliItemExists(item)) {
            LogPrintA(2, "Invalid item id %u set on slot %u", item, e);
            item = 0;
        }
        SendItem(item, e);
    }

    // Also runs for items that were ready at once, so the indicator can get an arrival for a slot
    // that never waited. Clearing a bit that is not set changes nothing.
    void Arrived(uint32_t e) {
        m_waiting &= ~(1u << e);
        FrSendMessage(Download(), CR_DOWNLOAD_ARRIVED, e, 0);
    }

    FrameId Download() const { return FrGetChild(m_frame, CR_DOLL_CHILD_DOWNLOAD); }

    // An item the client does not know needs no files: it is shown empty. One whose files
    // cannot be told waits and is looked at again at the next render.
    static bool ItemReady(uint32_t id) {
        // Nothing counts as ready before the character is there, so Dress marks the slot as
        // waiting and OnRender takes it up afterwards.
        if (WaitingForCharacter())
            return false;
        const ItCliItem * item = ItCliItemGet(id);
        if (!item)
            return true;
        return PendingFilesReady(&s_pending, ItemFiles(*item), REQUEST_FLAGS);
    }

    CCrContext * m_context = nullptr;
    // What the model last got: none yet.
    uint32_t m_profession = 0, m_campaignIndex = CR_CAMPAIGN_INDEXES, m_sex = CR_SEXES;
    // Bit e is set while equipment slot e waits for files: Dress sets it, Arrived clears it and
    // OnRender goes through the set ones.
    uint32_t m_waiting = 0;  // equipment slots
    uint32_t m_showHead = 0;
};

} // namespace
} // namespace ICrAppearanceDoll

void CrAppearanceDollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICrAppearanceDoll;
    CrPanelInstance<CCrAppearanceDoll>(msg, data, result);
}
