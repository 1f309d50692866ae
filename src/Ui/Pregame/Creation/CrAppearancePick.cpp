// An appearance picker: a grid of up to sixteen live figures, one per choice of its field, loaded
// one per timer tick so that opening the step does not build every composite at once. Open, the
// figures fade in after random delays and the arrow keys move the choice with wraps; closed,
// they fade out and the border dims.
#include "Ui/Pregame/Creation/CrAppearance.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrPanels.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Skill/GmDoll.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ICrAppearancePick {
namespace {

constexpr uint32_t TIMER_LOAD = 1;
// OnKeyAction accepts actions by the range from KEY_DOWN to KEY_UP, so these four must stay
// consecutive with these two at the ends.
constexpr uint32_t KEY_DOWN = 28, KEY_LEFT = 29, KEY_RIGHT = 30, KEY_UP = 31;
constexpr uint32_t CHOICE_STYLE = 0x18200;
constexpr int32_t  ORDER_BACKGROUND = 0, ORDER_CHOICES = 1, ORDER_SELECTION = 4;
constexpr float    BACKGROUND_DIM = 0.1f, FADE_SECONDS = 0.5f, MAX_DELAY = 2;
constexpr float    MARGIN_X = 8, MARGIN_TOP = 23, EXTRA_HEIGHT = 27;
constexpr float    SELECTION_SHIFT_X = 8.1f, SELECTION_SHIFT_Y = 7.1f;
constexpr uint32_t LABEL_STYLE = 8, LABEL_OPTION = 16, LABEL_ARGB = 0xFFFFEAB8;
constexpr uint32_t HIDE_ALL_BUT_HEAD = 0xFFFFFFF0;   // -16

#ifdef OV_DEV
CrPickLoadHook s_loadHook;
#endif

constexpr CrBorderArt PICK_BORDER{CR_ART_PICK_BORDER, {128, 128}, {13, 10, 11, 13}};

class CCrAppearancePick : public CUiCtl {
public:
    // Builds the background, label and selection marker but no figures. Those come from LoadNext,
    // after Open or Reload has started the load timer.
    void OnCreate(uintptr_t param) override {
        const auto * p = reinterpret_cast<const CrPickParam *>(param);
        ASSERT(p && p->context);
        // The parameter block is copied, so it may go away after this call. The context it points
        // to must outlive the picker.
        m_param = *p;
        m_step = CrContextGetStep(m_param.context);
        const FrameId background = FrCreate(m_frame, 0, CR_PICK_CHILD_BACKGROUND, CrBorderArtProc,
                                            reinterpret_cast<uintptr_t>(&PICK_BORDER), L"Background");
        FrSetOrderKey(background, ORDER_BACKGROUND);
        FrSetAlpha(background, BACKGROUND_DIM);
        const FrameId label = FrCreate(m_frame, 0, CR_PICK_CHILD_LABEL, UiCtlTextProc,
                                       reinterpret_cast<uintptr_t>(TextEncodeId(m_param.label)), nullptr);
        FrSetTextStyle(label, LABEL_STYLE);
        FrSendMessage(label, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&LABEL_ARGB), 0);
        FrSendMessage(label, CTL_TEXT_SET_FLAGS, LABEL_OPTION, 0);
        FrAttachProc(label, CrLabelBackProc, 0);
        const FrameId selection = FrCreate(m_frame, 0, CR_PICK_CHILD_SELECTION, UiCtlAnimSelectionProc, 0, L"Selection");
        FrSetOrderKey(selection, ORDER_SELECTION);
        // The marker stays invisible until Open fades it in.
        FrSetAlpha(selection, 0);
        for (uint32_t action : {KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_UP})
            FrRegisterKeyAction(m_frame, action, 0);
        for (uint32_t message : {uint32_t(CR_MSG_APPEARANCE_CHANGED), uint32_t(CR_MSG_SEX_CHANGED),
                                 uint32_t(CR_MSG_PROFESSION_CHANGED), uint32_t(CR_MSG_STEP_CHANGED)})
            FrSubscribeMessage(m_frame, message);
    }

    void OnKeyAction(uintptr_t data) override {
        const uint32_t action = reinterpret_cast<const FrKeyRecord *>(data)->action;
        if (!m_open || m_step != CR_STEP_APPEARANCE || action < KEY_DOWN || action > KEY_UP)
            return;
        // With nothing to choose there is no choice to move to.
        const uint32_t count = Shown();
        if (!count)
            return;
        // The current choice can lie beyond the figures shown, and CrAppearanceStep requires a
        // choice below the count. With 16 shown and choice 18 current, the step starts from 15.
        // The return above also keeps count - 1 from wrapping at zero.
        const uint32_t from = std::min(Current(), count - 1);
        // Changes the context alone. The selection mark follows when the change message for this
        // field reaches OnMessage.
        CrContextSetField(m_param.context, m_param.field, CrAppearanceStep(from, count, action));
    }

    void OnLayout(uintptr_t) override {
        PlaceSelection();
        const Vec2 size = CrAppearancePickSize(Shown());
        if (const FrameId label = FrGetChild(m_frame, CR_PICK_CHILD_LABEL)) {
            // The label may take the width between the two side margins and the height of the top
            // margin. It is placed 21 below the panel's full height, in the strip that
            // CrAppearanceCell keeps free of figures.
            const Vec2 text = FrMeasure(label, {size.x - 2 * MARGIN_X, MARGIN_TOP});
            FrSetPosition(label, {MARGIN_X, size.y - MARGIN_TOP + 2}, text);
        }
        FrSetPosition(FrGetChild(m_frame, CR_PICK_CHILD_BACKGROUND), {0, 0}, size);
        // Figures not loaded yet have no frame and are skipped.
        for (uint32_t i = 0; i < CR_PICK_MAX_CHOICES; ++i)
            if (const FrameId choice = Choice(i))
                FrSendMessage(choice, CR_CHOICE_PLACE, 0, 0);
    }

    void OnMeasure(uintptr_t data) override {
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = CrAppearancePickSize(Shown());
    }

    void OnTimer(uintptr_t data) override {
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == TIMER_LOAD)
            LoadNext();
    }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t) {
        switch (message) {
        case CR_PICK_OPEN:
            // The pointer moving among an open picker's own figures opens it again: nothing to do.
            if (m_open == (data != 0))
                break;
            // Kept even outside the appearance step, where Open does nothing. The step message
            // calls Open again on entering the step, and the stored value takes effect then.
            m_open = data != 0;
            Open();
            break;
        case CR_MSG_APPEARANCE_CHANGED: {
            // The picker's own field differs from figure to figure anyway, so a change to it just
            // moves the selection. Another field alters the look of all the figures and reloads
            // them, except profession, which has its own message below, and body scale, which is
            // ignored.
            const uint32_t field = *reinterpret_cast<const uint32_t *>(data);
            if (field == m_param.field)
                MarkSelection();
            else if (field != CR_FIELD_PROFESSION && field != CR_FIELD_BODY_SCALE)
                Reload();
            break;
        }
        case CR_MSG_SEX_CHANGED:
        case CR_MSG_PROFESSION_CHANGED:
            // The number of choices may change with the sex or profession.
            FrContentSizeChanged(m_frame);
            // Reload leaves existing figures in place, so MarkSelection can correct their marks at
            // once. Figures created later get theirs in LoadNext.
            Reload();
            MarkSelection();
            break;
        case CR_MSG_STEP_CHANGED:
            m_step = CrContextGetStep(m_param.context);
            if (m_step == CR_STEP_APPEARANCE) {
                Open();
                MarkSelection();
                FrInvalidateLayout(m_frame);
            }
            break;
        default: break;
        }
    }

private:
    CrPickParam m_param{};
    uint32_t    m_step = CR_STEP_NONE;
    bool        m_open = false;
    bool        m_stale = true;  // the figures show another look than the context's
    uint32_t    m_next = 0;      // the next figure to load in this round
    // Counts the load rounds begun by Restart, so the development hook can tell one round from the
    // next.
    uint32_t    m_round = 0;

    uint32_t Shown() const { return CrAppearanceShownCount(m_param.context, m_param.field); }

    // Turns the context's stored value into a choice index. The index is not limited to the
    // figures shown, so callers must compare it with Shown() before using it as a cell.
    uint32_t Current() const {
        const CCrContext * c = m_param.context;
        return CrAppearanceValueToChoice(m_param.field, CrContextGetField(c, m_param.field),
                                         CrContextGetCampaignIndex(c), CrContextGetSex(c), CrContextGetProfession(c));
    }

    // Gives null for a figure that LoadNext has not created yet. Once created, a figure is kept
    // and reused; surplus ones are disabled and made transparent, not destroyed.
    FrameId Choice(uint32_t index) const { return FrGetChild(m_frame, CR_PICK_CHILD_FIRST_CHOICE + index); }

    // The range and length of the fade go first, then the start message with its delay. Both are
    // passed by address from this call's own stack.
    static void Fade(FrameId choice, float start, float end, float delay) {
        const CrChoiceFade fade{start, end, FADE_SECONDS};
        FrSendMessage(choice, CR_CHOICE_FADE, reinterpret_cast<uintptr_t>(&fade), 0);
        FrSendMessage(choice, CR_CHOICE_START, reinterpret_cast<uintptr_t>(&delay), 0);
    }

    // Applies the open value; nothing happens outside the appearance step.
    void Open() {
        if (m_step != CR_STEP_APPEARANCE)
            return;
        const uint32_t shown = Shown();
        const FrameId background = FrGetChild(m_frame, CR_PICK_CHILD_BACKGROUND);
        const FrameId selection = FrGetChild(m_frame, CR_PICK_CHILD_SELECTION);
        if (!m_open) {
            // A load round under way is not stopped by closing: figures still to come are created
            // invisible and disabled, and the next opening enables them.
            for (uint32_t i = 0; i < CR_PICK_MAX_CHOICES; ++i)
                if (const FrameId choice = Choice(i))
                    Fade(choice, 1, 0, 0);
            FrFadeContent(background, 0, 0, BACKGROUND_DIM, FADE_SECONDS);
            FrFadeContent(selection, 0, 0, 0, FADE_SECONDS);
            return;
        }
        for (uint32_t i = 0; i < CR_PICK_MAX_CHOICES; ++i) {
            const FrameId choice = Choice(i);
            if (!choice)
                continue;
            // Figures beyond the present count can remain from a sex or profession with more
            // choices. They must neither take input nor show.
            FrEnable(choice, i < shown ? 1 : 0);
            // Each figure draws its own delay, scaled by MAX_DELAY, so they do not all appear
            // together.
            if (i < shown)
                Fade(choice, 0, 1, RandFloat() * MAX_DELAY);
            else
                FrSetAlpha(choice, 0);
        }
        FrFadeContent(background, CR_FADE_FROM_START, BACKGROUND_DIM, 1, FADE_SECONDS);
        FrFadeContent(selection, CR_FADE_FROM_START, 0, 1, FADE_SECONDS);
        // A picker reopened with an unchanged look keeps its figures and starts no load round.
        if (m_stale)
            Restart();
        FrSetFocus(m_frame);
    }

    // The figures must show the context's look again: at once while open, else when opened.
    void Reload() {
        m_stale = true;
        if (m_open && m_step == CR_STEP_APPEARANCE) {
            Restart();
            // Takes out figures that no longer stand for a choice: if the count drops from 12 to
            // 8, figures 8 to 11 are disabled and made transparent.
            for (uint32_t i = Shown(); i < CR_PICK_MAX_CHOICES; ++i)
                if (const FrameId choice = Choice(i)) {
                    FrEnable(choice, 0);
                    FrSetAlpha(choice, 0);
                }
        }
    }

    // Begins the round again at figure 0, even in the middle of one, since figures already loaded
    // in it have the old look. The pending timer is killed first so that a tick of the old round
    // does not fall into the new one.
    void Restart() {
        m_stale = false;
        m_next = 0;
        ++m_round;
        FrKillTimer(m_frame, TIMER_LOAD);
        FrSetTimer(m_frame, TIMER_LOAD, CR_PICK_LOAD_SECONDS);
    }

    // Handles one figure per tick and sets the timer again while some remain, so 16 figures take
    // 16 ticks. The count is read afresh each time, which ends the round early if fewer choices
    // are left.
    void LoadNext() {
        const uint32_t shown = Shown();
        if (m_next >= shown)
            return;
        const uint32_t index = m_next++;
#ifdef OV_DEV
        if (s_loadHook)
            s_loadHook(m_frame, index, m_round);
#endif
        // A figure from an earlier round just gets a new appearance word; its frame, view and fade
        // state stay. Only a missing one is created.
        FrameId choice = Choice(index);
        if (choice) {
            FrSendMessage(choice, GM_DOLL_SET_APPEARANCE, CrAppearanceChoiceWord(m_param.context, m_param.field, index),
                          0);
        } else {
            choice = Create(index);
            // A figure that arrives while the picker is open fades in at once.
            if (m_open && m_step == CR_STEP_APPEARANCE) {
                FrEnable(choice, 1);
                Fade(choice, 0, 1, 0);
            }
        }
        // Sends the mark to the current figure alone; MarkSelection is what takes it off the
        // others.
        if (index == Current())
            FrSendMessage(choice, CR_CHOICE_SELECT, 1, 0);
        if (m_next < shown)
            FrSetTimer(m_frame, TIMER_LOAD, CR_PICK_LOAD_SECONDS);
    }

    // The new figure is transparent and disabled on return, and the caller or a later Open turns
    // it on. Index 0 is named Face1. The parameter block and the name are locals, valid only
    // during this call.
    FrameId Create(uint32_t index) {
        const CrChoiceParam param{m_param.context, m_param.field, index};
        const std::wstring name = L"Face" + std::to_wstring(index + 1);
        const FrameId choice = FrCreate(m_frame, CHOICE_STYLE, CR_PICK_CHILD_FIRST_CHOICE + index,
                                        CrAppearanceChoiceProc, reinterpret_cast<uintptr_t>(&param), name.c_str());
        FrSetOrderKey(choice, ORDER_CHOICES);
        FrSetAlpha(choice, 0);
        const GmDollViewAnchor anchor{m_param.framing, 1};
        FrSendMessage(choice, GM_DOLL_SET_VIEW_ANCHOR, reinterpret_cast<uintptr_t>(&anchor), 0);
        FrSendMessage(choice, GM_DOLL_SET_HIDE_MASK, HIDE_ALL_BUT_HEAD, 0);
        const GmDollMouse mouse{0, 0, m_param.framing};
        FrSendMessage(choice, GM_DOLL_SET_MOUSE, reinterpret_cast<uintptr_t>(&mouse), 0);
        FrEnable(choice, 0);
        return choice;
    }

    // Each existing figure is told yes or no, so the one chosen before loses its mark without
    // being remembered.
    void MarkSelection() {
        const uint32_t current = Current();
        for (uint32_t i = 0; i < CR_PICK_MAX_CHOICES; ++i)
            if (const FrameId choice = Choice(i))
                FrSendMessage(choice, CR_CHOICE_SELECT, i == current ? 1 : 0, 0);
        PlaceSelection();
    }

    void PlaceSelection() const {
        const uint32_t current = Current();
        // A choice without a figure shown has no cell, so the marker keeps its last place.
        if (current >= Shown())
            return;
        // The marker starts slightly left of the cell and lower in y. Choice 0 has its cell at x =
        // 8, which puts the marker at x = -0.1.
        const Vec2 cell = CrAppearanceCell(current, CrAppearancePickSize(Shown()).y);
        FrSetPosition(FrGetChild(m_frame, CR_PICK_CHILD_SELECTION),
                      {cell.x - SELECTION_SHIFT_X, cell.y - SELECTION_SHIFT_Y},
                      {CR_PICK_SELECTION_SIZE, CR_PICK_SELECTION_SIZE});
    }
};

} // namespace
} // namespace ICrAppearancePick

// The cap keeps indexes within the child ids reserved for figures; loading, layout and key steps
// all use this capped count.
uint32_t CrAppearanceShownCount(const CCrContext * context, uint32_t field) {
    const uint32_t count = CrAppearanceChoiceCount(field, CrContextGetCampaignIndex(context), CrContextGetSex(context),
                                                   CrContextGetProfession(context));
    return std::min(count, CR_PICK_MAX_CHOICES);
}

// Moves within rows of four. Left and right run through all choices and wrap at the ends: with 6
// choices, left from 0 gives 5 and right from 5 gives 0. Down and up keep the column. The count
// must not be zero and the choice must be below it.
uint32_t CrAppearanceStep(uint32_t choice, uint32_t count, uint32_t action) {
    using namespace ICrAppearancePick;
    ASSERT(count && choice < count);
    switch (action) {
    // Below the last figure of a column the move wraps to the top row: with 10 choices, 2 goes to
    // 6, and 6 goes back to 2 because 10 is out of range.
    case KEY_DOWN: return choice + 4 < count ? choice + 4 : choice % 4;
    case KEY_LEFT: return choice ? choice - 1 : count - 1;
    case KEY_RIGHT: return choice + 1 < count ? choice + 1 : 0;
    case KEY_UP: {
        if (choice >= 4)
            return choice - 4;
        // Adds the first index of the last row to the column. With 6 choices that row starts at 4,
        // so 1 wraps to 5, while 3 would give 7, which does not exist, and falls back one row to
        // 3. With a single row the sum is the choice itself, so the subtraction cannot go below
        // zero.
        const uint32_t wrapped = choice + (count + 3) / 4 * 4 - 4;
        return wrapped < count ? wrapped : wrapped - 4;
    }
    default: return choice;
    }
}

// Row 0 has the largest y. With 16 choices the height is four pitches plus 27, so the last row
// lies at y = 4 and the first at three pitches plus 4. The height must come from
// CrAppearancePickSize for the same count, or the rows shift.
Vec2 CrAppearanceCell(uint32_t index, float height) {
    using namespace ICrAppearancePick;
    return {float(index % 4) * CR_PICK_PITCH + MARGIN_X, height - float(index / 4 + 1) * CR_PICK_PITCH - MARGIN_TOP};
}

// Rounds up to whole rows: 5 choices take 2 rows. With none, the height is just the extra 27: the
// 23 of the top margin and 4 under the last row.
Vec2 CrAppearancePickSize(uint32_t count) {
    return {CR_PICK_WIDTH, float((count + 3) / 4) * CR_PICK_PITCH + ICrAppearancePick::EXTRA_HEIGHT};
}

void CrAppearancePickProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CrPanelInstance<ICrAppearancePick::CCrAppearancePick>(msg, data, result);
}

#ifdef OV_DEV
// The hook runs in LoadNext before the figure is created or changed; null turns it off.
void CrAppearanceTestSetLoadHook(CrPickLoadHook hook) {
    ICrAppearancePick::s_loadHook = hook;
}
#endif
