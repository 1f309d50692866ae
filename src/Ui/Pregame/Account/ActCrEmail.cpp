// The account's e-mail and password page: four checks on every edit, read by the wizard.
#include "Ui/Pregame/Account/ActCrPage.h"

#include "Base/rtl/Mem.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Net/Msg/GcIdentity.h"
#include "Text/GmName.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace IActCrEmail {
namespace {

// Builds two pairs of edits, e-mail and password each with a repeat, and runs four checks over
// them. A change in one of the edits reaches OnChildNotify, which calls Check; that sets a mark
// for each check and reports whether all hold. The check number ties the parts together: it
// indexes the error texts, frame names, marks and target fields alike. Read gives the wizard the
// first of each pair, and Check uses it as well.
constexpr char    TRACE[] = "ActCrEmail";
constexpr wchar_t FORM[] = L"ActCrEmail";
constexpr TextId  TEXT_POLICY = 54, TEXT_EXPLAIN = 31429, TEXT_EMAIL = 55, TEXT_EMAIL_VERIFY = 56, TEXT_PASSWORD = 172,
                 TEXT_PASSWORD_VERIFY = 57, TEXT_BAD_EMAIL = 52, TEXT_EMAILS_DIFFER = 129, TEXT_SHORT_PASSWORD = 297,
                 TEXT_PASSWORDS_DIFFER = 53;
constexpr uint32_t POLICY_STYLE = 8, PASSWORD_STYLE = CTL_EDIT_PASSWORD;
constexpr uint32_t BAND_FLAGS = 4;
// These are the record's array sizes, taken at compile time and used when reading the edits. What
// may be typed is limited separately by ACT_CR_EMAIL_UNITS and ACT_CR_PASSWORD_UNITS.
constexpr uint32_t EMAIL_UNITS = std::size(ActCrEmailRecord{}.email),
                   PASSWORD_UNITS = std::size(ActCrEmailRecord{}.password);
// The shortest password the server takes, as the error text says it.
constexpr uint32_t PASSWORD_MIN = 7;

// The order is e-mail, repeated e-mail, password, repeated password. ERROR_NAMES, FIELDS, ErrorOf
// and the results in Check rely on the same order.
constexpr const wchar_t * MARK_NAMES[ACT_CR_EMAIL_CHECKS] = {L"ErrorEmailImg", L"ErrorEmailVerifyImg",
                                                             L"ErrorPasswordImg", L"ErrorPasswordVerifyImg"};
constexpr const wchar_t * ERROR_NAMES[ACT_CR_EMAIL_CHECKS] = {L"ErrorEmail", L"ErrorEmailVerify", L"ErrorPassword",
                                                              L"ErrorPasswordVerify"};
// The field each check's error text leads to.
constexpr uint32_t FIELDS[ACT_CR_EMAIL_CHECKS] = {ACT_CR_EMAIL_EDIT, ACT_CR_EMAIL_VERIFY_EDIT,
                                                  ACT_CR_EMAIL_PASSWORD_EDIT, ACT_CR_EMAIL_PASSWORD_VERIFY_EDIT};

HFrameImageList s_marks;

// Encoded into a shared buffer: taken before the next is encoded.
const uint16_t * ErrorOf(uint32_t check) {
    switch (check) {
    case 0: return TextEncodeId(TEXT_BAD_EMAIL);
    case 1: return TextEncodeId(TEXT_EMAILS_DIFFER);
    // PASSWORD_MIN only fills in the number in this text. The test itself is GcPasswordLengthOk,
    // so a changed limit has to be matched in both places.
    case 2: return TextEncodeIdParams(TEXT_SHORT_PASSWORD, TEXT_PARAM_NUM1, PASSWORD_MIN, TEXT_PARAM_END);
    default: return TextEncodeId(TEXT_PASSWORDS_DIFFER);
    }
}

class CActCrEmail : public CActCrPage {
public:
    CActCrEmail() : CActCrPage(TRACE) {}

    void OnCreate(uintptr_t) override {
        Text(ACT_CR_EMAIL_POLICY, 0, TextEncodeId(TEXT_POLICY), L"EmailPolicyText");
        FrSetTextStyle(Child(ACT_CR_EMAIL_POLICY), POLICY_STYLE);
        Text(ACT_CR_EMAIL_EXPLAIN, 0, TextEncodeId(TEXT_EXPLAIN), L"EmailExplain");
        ActCrMakeBorder(m_frame, ACT_CR_EMAIL_BORDER, L"BorderEmail");
        Label(ACT_CR_EMAIL_TEXT, TEXT_EMAIL, L"EmailText");
        Edit(ACT_CR_EMAIL_EDIT, 0, ACT_CR_EMAIL_UNITS, L"EmailEdit");
        Label(ACT_CR_EMAIL_VERIFY_TEXT, TEXT_EMAIL_VERIFY, L"EmailVerifyText");
        Edit(ACT_CR_EMAIL_VERIFY_EDIT, 0, ACT_CR_EMAIL_UNITS, L"EmailVerifyEdit");
        Label(ACT_CR_EMAIL_PASSWORD_TEXT, TEXT_PASSWORD, L"PasswordText");
        Edit(ACT_CR_EMAIL_PASSWORD_EDIT, PASSWORD_STYLE, ACT_CR_PASSWORD_UNITS, L"PasswordEdit");
        Label(ACT_CR_EMAIL_PASSWORD_VERIFY_TEXT, TEXT_PASSWORD_VERIFY, L"PasswordVerifyText");
        Edit(ACT_CR_EMAIL_PASSWORD_VERIFY_EDIT, PASSWORD_STYLE, ACT_CR_PASSWORD_UNITS, L"PasswordVerifyEdit");
        for (uint32_t k = 0; k < ACT_CR_EMAIL_CHECKS; ++k) {
            ErrorText(ACT_CR_EMAIL_ERROR_FIRST + k, ErrorOf(k), ERROR_NAMES[k]);
            Mark(ACT_CR_EMAIL_MARK_FIRST + k, s_marks, MARK_NAMES[k]);
        }
        Finish(FORM, BAND_FLAGS);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (RelayoutOn(n))
            return;
        // The error texts have consecutive ids, so subtracting the first gives the check number.
        // ACT_CR_EMAIL_ERROR_FIRST + 2 gives 2, and a press focuses the password edit.
        if (n.childId >= ACT_CR_EMAIL_ERROR_FIRST && n.childId < ACT_CR_EMAIL_ERROR_FIRST + ACT_CR_EMAIL_CHECKS) {
            if (IsPress(n))
                FrSetFocus(Child(FIELDS[n.childId - ACT_CR_EMAIL_ERROR_FIRST]));
            return;
        }
        // Texts report their decoding with the same code as the edits their changes.
        if (n.code == CTL_EDIT_NOTIFY_CHANGED && std::find(std::begin(FIELDS), std::end(FIELDS), n.childId) != std::end(FIELDS))
            Check();
    }

    // Copies neither the repeated entries nor a validity flag, so the result of the checks reaches
    // the wizard only through Report. The filled record holds the password.
    void Read(uintptr_t data) const override {
        auto & record = *reinterpret_cast<ActCrEmailRecord *>(data);
        MemZero(&record, sizeof record);
        Get(ACT_CR_EMAIL_EDIT, record.email, EMAIL_UNITS);
        Get(ACT_CR_EMAIL_PASSWORD_EDIT, record.password, PASSWORD_UNITS);
    }

private:
    void Check() {
        // Reuses the record type for both entries: first comes from Read, second takes the
        // repeats.
        ActCrEmailRecord first{}, second{};
        Read(reinterpret_cast<uintptr_t>(&first));
        Get(ACT_CR_EMAIL_VERIFY_EDIT, second.email, EMAIL_UNITS);
        Get(ACT_CR_EMAIL_PASSWORD_VERIFY_EDIT, second.password, PASSWORD_UNITS);
        // GmEmailIsValid needs an output buffer; only its result code is used here.
        wchar_t echo[EMAIL_UNITS] = {};
        bool checks[ACT_CR_EMAIL_CHECKS];
        checks[0] = GmEmailIsValid(echo, first.email, EMAIL_UNITS, 0) == GM_RESULT_OK;
        // A repeat counts only if the original passed, so two identical but invalid addresses fail
        // both checks. The comparison is exact, and a difference in case is a mismatch.
        checks[1] = checks[0] && !std::wcscmp(first.email, second.email);
        checks[2] = GcPasswordLengthOk(first.password);
        // Likewise, two equal passwords of an unacceptable length leave this mark unset too.
        checks[3] = checks[2] && !std::wcscmp(first.password, second.password);
        // Both records hold a password, so they are wiped as soon as the results are in checks;
        // any new comparison has to go above this.
        MemWipe(&first, sizeof first);
        MemWipe(&second, sizeof second);
        bool valid = true;
        // Runs through all four without stopping at a failure, so every mark is brought up to
        // date. Results of true, false, true, true set three marks as passed and report false.
        for (uint32_t k = 0; k < ACT_CR_EMAIL_CHECKS; ++k) {
            SetMark(ACT_CR_EMAIL_MARK_FIRST + k, checks[k]);
            valid = valid && checks[k];
        }
        Report(valid);
    }
};

} // namespace
} // namespace IActCrEmail

void ActCrEmailProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActCrEmail;
    // The image list is shared by the pages of this class, so it follows the procedure's lifetime
    // and not that of a single page.
    if (msg->message == FR_MSG_PROC_INIT)
        ActCrMarksOpen(&s_marks);
    else if (msg->message == FR_MSG_PROC_SHUTDOWN)
        ActCrMarksClose(&s_marks);
    ActCrPageProc<CActCrEmail>(msg, data, result);
}
