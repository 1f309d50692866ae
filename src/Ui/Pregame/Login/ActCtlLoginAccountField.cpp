// The login control's account field: a name typed without "@" gets its region's account
// suffix, shown greyed just behind the text and appended when the host reads the name.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Text/GmName.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"

#include <cwctype>
#include <vector>

namespace IActLoginAccountField {
namespace {

// Keeps an edit control for the account name together with a child text frame that shows a
// region's suffix while the typed text has no "@". Typing, setting the text, changing the mode and
// a display change lead to RefreshSuffix, which creates, updates or destroys that child. The
// child's user data holds the region it shows, and CopyAccount reads it back, so the suffix
// appended belongs to the region on screen. The suffix strings sit in one table shared by every
// field and reached through the two region functions at the end.
constexpr uint32_t MODE_UNSET = 3;
constexpr uint32_t MODE_MAX = 2;
constexpr uint32_t SUFFIX_STYLE = CTL_TEXT_MIDDLE | FR_STYLE_SIZE_LAYOUT;
constexpr uint32_t SUFFIX_ARGB = 0x60FFFFFF;
constexpr TextId TEXT_SUFFIX = 8;
constexpr uint32_t NAME_CHAR_CLASS = 4;
constexpr float SUFFIX_GAP = 4;

// The index is the region. An empty entry means no suffix, because ActLoginSuffixRegion turns such
// a region into 0.
wchar_t s_suffixes[ACT_LOGIN_REGIONS][ACT_LOGIN_ACCOUNT_UNITS] = {
    L"", L"@pellix", L"", L"@pub3", L"@pub4", L"@partner5", L"@partner6",
};

class CActLoginAccountField : public CUiCtl {
public:
    void OnCreate(uintptr_t) override { FrSendMessage(m_frame, CTL_EDIT_MSG_SET_MAX_LENGTH, ACT_LOGIN_ACCOUNT_UNITS, 0); }

    void OnDisplayChanged(uintptr_t) override { RefreshSuffix(true); }

    void OnNotifySelf(uintptr_t data, uintptr_t) override {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code == CTL_EDIT_NOTIFY_CHANGED)
            Typed();
    }

    // The suffix sits just behind the typed text.
    void OnLayout(uintptr_t data) override {
        const FrameId suffix = FrGetChild(m_frame, ACT_LOGIN_FIELD_CHILD_SUFFIX);
        if (!suffix)
            return;
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        // The suffix is placed by the measured width of the text, so whatever changes the text
        // must also invalidate the layout.
        const std::wstring text = Typed(ACT_LOGIN_ACCOUNT_UNITS);
        float width = 0;
        if (!text.empty()) {
            const FrRect bounds = FrMeasureText(m_frame, text.c_str(), uint32_t(text.size()),
                                                {0, 0, record.clientWidth, record.clientHeight}, FR_TEXT_SINGLE_LINE,
                                                -1, 0);
            // Empty text, or a rectangle with no width, counts as 0, which puts the suffix at x =
            // 4; text 50 wide puts it at 54.
            width = bounds.x1 > bounds.x0 ? bounds.x1 - bounds.x0 : 0;
        }
        FrSetPosition(suffix, {width + SUFFIX_GAP, 0}, {record.clientWidth, record.clientHeight});
    }

    void SetMode(uint32_t mode) {
        ASSERT(mode <= MODE_MAX);
        m_mode = mode;
        RefreshSuffix(true);
    }

    void TextSet() {
        // Forced, so the suffix text is set again even if its region stays the same.
        RefreshSuffix(true);
        FrInvalidateLayout(m_frame);
    }

    // The typed text with the shown suffix, cut to `units` with its terminator.
    void CopyAccount(uint32_t units, wchar_t buffer[]) const {
        ASSERT(buffer && units);
        // Without a suffix child the typed text goes out unchanged. With one, its region is read
        // from the child and not worked out again from the mode and language.
        CtlEditGetText(m_frame, units, buffer);
        if (const FrameId suffix = FrGetChild(m_frame, ACT_LOGIN_FIELD_CHILD_SUFFIX))
            StrCatW(buffer, ActLoginGetRegionSuffix(uint32_t(FrGetUserData(suffix))), units);
    }

private:
    std::wstring Typed(uint32_t units) const {
        // One unit more than asked for, zero-filled, leaves room for the terminator.
        std::vector<wchar_t> buffer(units + 1, 0);
        CtlEditGetText(m_frame, units + 1, buffer.data());
        return buffer.data();
    }

    void Typed() {
        const std::wstring text = Typed(ACT_LOGIN_ACCOUNT_UNITS);
        std::vector<uint32_t> marks(text.size());
        // One mark per character, 1 where it is refused: if just the last of three is refused, the
        // marks are 0, 0, 1. The letter is lowered first, so a capital is judged as its small
        // form.
        for (size_t i = 0; i < text.size(); ++i)
            marks[i] = GmNameIsCharAllowed(wchar_t(std::towlower(text[i])), NAME_CHAR_CLASS) ? 0 : 1;
        CtlEditSetFilter(m_frame, marks.size(), reinterpret_cast<uintptr_t>(marks.data()));
        // Not forced: a keystroke that leaves the region as it was does not set the suffix text
        // again.
        RefreshSuffix(false);
        FrInvalidateLayout(m_frame);
    }

    void RefreshSuffix(bool force) {
        FrameId suffix = FrGetChild(m_frame, ACT_LOGIN_FIELD_CHILD_SUFFIX);
        // An "@" anywhere in the text means the player gives a full address, so the region becomes
        // 0 and the child goes.
        const uint32_t region = Typed(ACT_LOGIN_ACCOUNT_UNITS).find(L'@') == std::wstring::npos
                                    ? ActLoginSuffixRegion(m_mode) : 0;
        if (!region) {
            if (suffix)
                FrDestroy(suffix);
            return;
        }
        if (!suffix) {
            suffix = FrCreate(m_frame, SUFFIX_STYLE, ACT_LOGIN_FIELD_CHILD_SUFFIX, CtlTextProc, 0, nullptr);
            FrSendMessage(suffix, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&SUFFIX_ARGB), 0);
            FrSetMouseFlags(suffix, 0, ~0u);
            // A new child has no text yet, so the early return below must not be taken whatever
            // its user data holds.
            force = true;
        }
        if (!force && FrGetUserData(suffix) == region)
            return;
        const uint16_t * text = TextEncodeIdParams(TEXT_SUFFIX, TEXT_PARAM_STR1, ActLoginGetRegionSuffix(region),
                                                   TEXT_PARAM_END);
        CtlTextSetText(suffix, reinterpret_cast<const wchar_t *>(text));
        // This is the record CopyAccount and the next refresh rely on; it must be set together
        // with the text.
        FrSetUserData(suffix, region);
    }

    // Lies outside what SetMode accepts. ActLoginSuffixRegion treats it like mode 0 and goes by
    // the language.
    uint32_t m_mode = MODE_UNSET;
};

} // namespace
} // namespace IActLoginAccountField

const wchar_t * ActLoginGetRegionSuffix(uint32_t region) {
    ASSERT(region < ACT_LOGIN_REGIONS);
    return IActLoginAccountField::s_suffixes[region];
}

void ActLoginSetRegionSuffix(uint32_t region, const wchar_t suffix[]) {
    ASSERT(region < ACT_LOGIN_REGIONS);
    // A null suffix stores an empty string, which switches the region's suffix off.
    StrCopyW(IActLoginAccountField::s_suffixes[region], suffix ? suffix : L"", ACT_LOGIN_ACCOUNT_UNITS);
}

// Modes 1 and 2 fix the region; any other mode goes by the text language, and by the
// authentication state for languages not listed. Language 6 in mode 0 gives region 3, so "@pub3"
// with the table as it starts.
uint32_t ActLoginSuffixRegion(uint32_t mode) {
    uint32_t region = 0;
    if (mode == 2) {
        region = 6;
    } else if (mode == 1) {
        region = 5;
    } else {
        switch (TextGetLanguage()) {
        case 1: region = 1; break;
        case 6: region = 3; break;
        case 8: region = 4; break;
        default: {
            uint32_t value = 0;
            if (GcGetAuthState(&value) == 0 && (value == 1 || value == 3 || value == 4))
                region = value;
            break;
        }
        }
    }
    return region && ActLoginGetRegionSuffix(region)[0] ? region : 0;
}

void ActLoginAccountFieldProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActLoginAccountField;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlEditProc; return;
    case ACT_LOGIN_FIELD_GET_ACCOUNT:
        static_cast<CActLoginAccountField *>(UiCtlInstanceGetObject(msg))
            ->CopyAccount(uint32_t(data), reinterpret_cast<wchar_t *>(result));
        return;
    case ACT_LOGIN_FIELD_SET_MODE:
        static_cast<CActLoginAccountField *>(UiCtlInstanceGetObject(msg))->SetMode(uint32_t(data));
        return;
    case CTL_EDIT_MSG_SET_TEXT:
        // The edit control takes the new text first, since TextSet reads it back to decide on the
        // suffix.
        UiCtlInstance<CActLoginAccountField>(msg, data, result);
        static_cast<CActLoginAccountField *>(UiCtlInstanceGetObject(msg))->TextSet();
        return;
    default: break;
    }
    UiCtlInstance<CActLoginAccountField>(msg, data, result);
}
