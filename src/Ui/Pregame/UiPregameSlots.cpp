// The pre-game frame's character slots and their equipment.
#include "Ui/Pregame/UiPregameSlots.h"

#include "AgentView/Composite/Cps.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstChar.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Download/Dn.h"
#include "Ui/Pregame/Characters/UiChModel.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace IUiPregameSlots {
namespace {

// Keeps the scene's array of character slots and dresses their models from the character
// summaries. Adding a slot takes a reference on the model, reads the summary and either equips the
// model at once or, while files are missing, gives it starter armour and queues the summary. A
// timer then looks at the queue again until the files have arrived. The shown slot, the creation
// slot and the queued summaries all refer to slots by index, so removing a character empties its
// slot instead of erasing it from the array.
constexpr uint32_t APPEARANCE_BODY_FIELD = 4;
constexpr uint32_t BODY_WITHOUT_CHARACTER = 3;
constexpr uint32_t SLOT_HELD_LEFT = 17, SLOT_HELD_RIGHT = 19;
constexpr uint32_t AUX_KIND = 17;
constexpr uint32_t STARTER_COLOR = 14;
constexpr uint32_t DEFAULT_CAMPAIGN = 1;
constexpr float    PENDING_SECONDS = 1.0f;

// The two pointers are borrowed from the slots and hold no reference of their own. Run this after
// changing either index or releasing a slot's model, or they may point to a model the slot no
// longer holds.
void Sync(UiPregameScene * s) {
    s->shown = UiPregameSlotModel(s, s->shownSlot);
    s->creation = UiPregameSlotModel(s, s->creationSlot);
}

void CopyName(wchar_t to[UI_PREGAME_NAME_UNITS + 1], const wchar_t from[], size_t units) {
    // The source may fill its field without a terminator, so the length is bounded by units, which
    // must not exceed UI_PREGAME_NAME_UNITS: the target has room for just one unit more.
    const size_t n = from ? wcsnlen(from, units) : 0;
    wmemcpy(to, from, n);
    to[n] = 0;
}

void Release(UiPregameSlot * slot) {
    if (slot->model)
        slot->model->Release();
    slot->model = nullptr;
    slot->name[0] = 0;
}

// The composites of the summary's entries that dress the model.
std::vector<uint32_t> Dressing(const UiChSummary & summary) {
    std::vector<uint32_t> items;
    for (const UiChSummaryEntry & entry : summary.components)
        if (CpsDataGetFlags(entry.id))
            items.push_back(entry.id);
    return items;
}

bool AllInArchive(const std::vector<uint32_t> & files) {
    // With no archive to ask, only an empty list counts as present.
    if (!FileHasDefaultArchive())
        return files.empty();
    for (uint32_t file : files)
        if (!FileArchiveExists(nullptr, file, 0))
            return false;
    return true;
}

// The archive files the summary's equipment needs, asked of the downloader when `request`.
bool FilesPresent(const UiChSummary & summary, bool request) {
    const std::vector<uint32_t> items = Dressing(summary);
    std::vector<uint32_t> files;
    CpsPreloadComposites(uint32_t(items.size()), items.data(), &files);
    // The request does not settle the answer: the archive is checked right afterwards, and files
    // still absent then make the result false.
    if (request && !files.empty())
        DnRequestFiles(uint32_t(files.size()), files.data(), DN_REQ_URGENT);
    return AllInArchive(files);
}

void Dress(UiChModel * m, const UiChSummary & summary) {
    const uint32_t profession = UiChSummaryGetField3(&summary);
    for (const UiChSummaryEntry & entry : summary.components) {
        const uint32_t slot = CpsDataGetSlot(entry.id);
        // Held items are put on only when the summary's extra value is non-zero.
        if ((slot == SLOT_HELD_LEFT || slot == SLOT_HELD_RIGHT) && !summary.extra)
            continue;
        if (CpsDataGetFlags(entry.id)) {
            // An entry with flags is a composite item; one without can only supply the aux model,
            // and only while the model has none.
            UiChModelSetItem(m, entry.id, entry.value, entry.extra);
        } else if (const uint32_t file = CpsDataGetValue(entry.id, AUX_KIND, profession); file && !m->aux) {
            UiChModelCreateAux(m, file);
        }
    }
}

void ApplyEquipment(UiPregameScene * s, int32_t slot, const UiChSummary & summary) {
    UiChModel * m = UiPregameSlotModel(s, slot);
    ASSERT(m);
    if (FilesPresent(summary, true)) {
        Dress(m, summary);
        return;
    }
    // One timer serves the whole queue, so it is started only for the first entry.
    if (s->pending.empty())
        FrSetTimer(s->frame, UI_PREGAME_TIMER_PENDING, PENDING_SECONDS);
    s->pending.push_back({slot, summary});
    // The campaign falls back in two steps: a summary with 0 takes the chapter of its profession,
    // and if that is 0 too, DEFAULT_CAMPAIGN (1) is used.
    uint32_t campaign = summary.campaign;
    if (!campaign)
        campaign = ConstGetProfessionChapter(UiChSummaryGetField3(&summary));
    UiChModelDressStarterArmor(m, campaign ? campaign : DEFAULT_CAMPAIGN, STARTER_COLOR);
}

} // namespace
} // namespace IUiPregameSlots

using namespace IUiPregameSlots;

UiChModel * UiPregameSlotModel(const UiPregameScene * s, int32_t slot) {
    if (slot < 0)
        return nullptr;
    ASSERT(size_t(slot) < s->slots.size());
    return s->slots[size_t(slot)].model;
}

// The match is exact and the first one wins. Empty slots have an empty name, so an empty search
// name finds the first of them.
int32_t UiPregameFindSlot(const UiPregameScene * s, const wchar_t name[]) {
    for (size_t i = 0; i < s->slots.size(); ++i)
        if (std::wcscmp(s->slots[i].name, name) == 0)
            return int32_t(i);
    return -1;
}

void UiPregameSetCreationSlot(UiPregameScene * s, int32_t slot) {
    s->creationSlot = slot;
    Sync(s);
}

void UiPregameShowSlot(UiPregameScene * s, int32_t slot) {
    if (slot == s->shownSlot)
        return;
    s->shownSlot = slot;
    Sync(s);
    if (s->shown)
        UiPregamePlaceMarker(s, s->shown);
    UiPregameFrameCharacter(s, false);
}

void UiPregamePlace(UiPregameScene * s, UiChModel * m) {
    UiChModelSetPosition(m, s->standPoint, s->standDirection);
    UiChModelSetAnimList(m, UI_CH_MODEL_IDLE_LIST, 1, &UI_CH_MODEL_IDLE_KEY);
    UiChModelMarkDirty(m);
}

void UiPregameAddSlot(UiPregameScene * s, const UiPregameSlotData & data) {
    UiPregameSlot slot;
    if (!data.entry || !data.model) {
        // The empty slot still takes a place in the array, so that it has an index.
        s->slots.push_back(slot);
        return;
    }
    // The slot's own reference; the caller may release its own after the call.
    data.model->AddRef();
    slot.model = data.model;
    CopyName(slot.name, data.entry->name, GC_NAME_UNITS);
    // The slot must be in the array before ApplyEquipment, which looks the model up by index.
    s->slots.push_back(slot);
    UiPregamePlace(s, data.model);

    UiChSummary summary;
    UiChSummaryInit(&summary);
    bool converted = false;
    // Caps the stated length, so that no more than GC_CHARACTER_DATA_BYTES are read from the
    // entry.
    const uint32_t length = std::min<uint32_t>(data.entry->length, GC_CHARACTER_DATA_BYTES);
    if (!UiChSummarySet(&summary, length, data.entry->data, &converted)) {
        const std::wstring wide(slot.name);
        LogPrintA(LOG_LEVEL_ERROR,
                  "Character summary invalid for '%s'.  Please log in with this character to correct the problem.",
                  std::string(wide.begin(), wide.end()).c_str());
    }
    // A body field of 0 to 2 keeps the summary's appearance; 3 or more passes appearance 0
    // instead.
    const bool body = CharCliAppearanceGetField(APPEARANCE_BODY_FIELD, summary.appearance) < BODY_WITHOUT_CHARACTER;
    UiChModelSetCharacter(data.model, body ? summary.appearance : 0);
    ApplyEquipment(s, int32_t(s->slots.size() - 1), summary);
}

void UiPregameEmptySlot(UiPregameScene * s, int32_t slot) {
    ASSERT(slot >= 0 && size_t(slot) < s->slots.size());
    Release(&s->slots[size_t(slot)]);
    // A summary left in the queue would make the pending timer look for a model that is gone and
    // fail its assertion.
    UiPregameDropPending(s, slot);
    Sync(s);
}

void UiPregameRemoveSlot(UiPregameScene * s, const wchar_t name[]) {
    const int32_t slot = UiPregameFindSlot(s, name);
    if (slot < 0)
        return;
    // Without this, showing the same index later would return early as already shown.
    if (slot == s->shownSlot)
        s->shownSlot = -1;
    UiPregameEmptySlot(s, slot);
}

void UiPregameRenameSlot(UiPregameScene * s, const UiPregameRename & rename) {
    // A name of 20 units fills its field with no terminator, and the search compares terminated
    // strings, so it works on a copy.
    wchar_t oldName[UI_PREGAME_NAME_UNITS + 1];
    CopyName(oldName, rename.oldName, UI_PREGAME_NAME_UNITS);
    const int32_t slot = UiPregameFindSlot(s, oldName);
    if (slot >= 0)
        CopyName(s->slots[size_t(slot)].name, rename.newName, UI_PREGAME_NAME_UNITS);
}

void UiPregameClearSlots(UiPregameScene * s) {
    for (size_t i = 0; i < s->slots.size(); ++i) {
        Release(&s->slots[i]);
        UiPregameDropPending(s, int32_t(i));
    }
    s->slots.clear();
    Sync(s);
}

void UiPregameDropPending(UiPregameScene * s, int32_t slot) {
    for (auto it = s->pending.begin(); it != s->pending.end(); ++it) {
        if (it->slot == slot) {
            s->pending.erase(it);
            // The timer stops with the last waiting summary.
            if (s->pending.empty())
                FrKillTimer(s->frame, UI_PREGAME_TIMER_PENDING);
            return;
        }
    }
}

void UiPregameFreePending(UiPregameScene * s) {
    s->pending.clear();
}

void UiPregamePendingTimer(UiPregameScene * s) {
    for (auto it = s->pending.begin(); it != s->pending.end();) {
        // The files were requested when the summary was queued, so here they are only checked.
        if (!FilesPresent(it->summary, false)) {
            ++it;
            continue;
        }
        UiChModel * m = UiPregameSlotModel(s, it->slot);
        ASSERT(m);
        UiChModelRefreshComposite(m);
        for (const UiChSummaryEntry & entry : it->summary.components)
            if (CpsDataGetFlags(entry.id))
                UiChModelSetItem(m, entry.id, entry.value, entry.extra);
        // The erase returns the next entry, which is why the loop header does not advance.
        it = s->pending.erase(it);
    }
    if (!s->pending.empty())
        FrSetTimer(s->frame, UI_PREGAME_TIMER_PENDING, PENDING_SECONDS);
}
