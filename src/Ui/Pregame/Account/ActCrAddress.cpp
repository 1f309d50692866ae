// The account holder's name and address page: checked on every edit, read by the wizard.
#include "Ui/Pregame/Account/ActCrPage.h"

#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Const/ConstAccount.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Ui/Controls/Lists/UiCtlList.h"

#include <cwchar>
#include <iterator>

namespace IActCrAddress {
namespace {

// Builds the address form from a table of fields plus a country list, and judges the whole form
// again whenever one of them changes. Edits and the country list notify OnChildNotify, which calls
// Check; Check sets the single mark and reports the result. The wizard later calls Read, which
// copies the fields and the known validity into its record. The mark images are shared by all
// pages of this class and live from the procedure's init message to its shutdown message.
constexpr char    TRACE[] = "ActCrAddress";
constexpr wchar_t FORM[] = L"ActCrAddress";
constexpr TextId  TEXT_EXPLAIN = 44, TEXT_FIRST = 45, TEXT_LAST = 46, TEXT_LINE1 = 47, TEXT_LINE2 = 48, TEXT_CITY = 49,
                 TEXT_POSTAL = 50, TEXT_COUNTRY = 51, TEXT_NONE = 79, TEXT_ERROR = 43;
constexpr uint32_t EXPLAIN_STYLE = 8, COUNTRY_STYLE = CTL_DROP_LIST_KEYBOARD;
constexpr uint32_t BAND_FLAGS = 5;
constexpr wchar_t  NO_COUNTRY[] = L"__";

// One row of the form: the child ids of label and edit, the caption, the edit's length limit in
// units, and the names of the two frames.
struct Field {
    uint32_t      label, edit;
    TextId        text;
    uint32_t      units;
    const wchar_t *labelName, *editName;
};
// OnCreate builds the rows in this order, and IsEdit searches the same table, so a new row is both
// created and watched. Check and Read name their fields one by one and have to be extended
// separately.
constexpr Field FIELDS[] = {
    {ACT_CR_ADDRESS_FIRST_TEXT, ACT_CR_ADDRESS_FIRST_EDIT, TEXT_FIRST, ACT_CR_FIRST_NAME_UNITS, L"NameFirstText",
     L"NameFirstEdit"},
    {ACT_CR_ADDRESS_LAST_TEXT, ACT_CR_ADDRESS_LAST_EDIT, TEXT_LAST, ACT_CR_LAST_NAME_UNITS, L"NameLastText",
     L"NameLastEdit"},
    {ACT_CR_ADDRESS_LINE1_TEXT, ACT_CR_ADDRESS_LINE1_EDIT, TEXT_LINE1, ACT_CR_ADDRESS_UNITS, L"Address1Text",
     L"Address1Edit"},
    {ACT_CR_ADDRESS_LINE2_TEXT, ACT_CR_ADDRESS_LINE2_EDIT, TEXT_LINE2, ACT_CR_ADDRESS_UNITS, L"Address2Text",
     L"Address2Edit"},
    {ACT_CR_ADDRESS_CITY_TEXT, ACT_CR_ADDRESS_CITY_EDIT, TEXT_CITY, ACT_CR_CITY_UNITS, L"CityText", L"CityEdit"},
    {ACT_CR_ADDRESS_POSTAL_TEXT, ACT_CR_ADDRESS_POSTAL_EDIT, TEXT_POSTAL, ACT_CR_POSTAL_UNITS, L"PostalText",
     L"PostalEdit"},
};

// Opened and closed by ActCrAddressProc; OnCreate only borrows it for the mark.
HFrameImageList s_marks;

class CActCrAddress : public CActCrPage {
public:
    CActCrAddress() : CActCrPage(TRACE) {}

    void OnCreate(uintptr_t) override {
        Text(ACT_CR_ADDRESS_EXPLAIN, 0, TextEncodeId(TEXT_EXPLAIN), L"AddressExplainText");
        FrSetTextStyle(Child(ACT_CR_ADDRESS_EXPLAIN), EXPLAIN_STYLE);
        ActCrMakeBorder(m_frame, ACT_CR_ADDRESS_BORDER, L"BorderAddress");
        for (const Field & f : FIELDS) {
            Label(f.label, f.text, f.labelName);
            Edit(f.edit, 0, f.units, f.editName);
        }
        Label(ACT_CR_ADDRESS_COUNTRY_TEXT, TEXT_COUNTRY, L"CountryText");
        MakeCountries();
        ErrorText(ACT_CR_ADDRESS_ERROR, TextEncodeId(TEXT_ERROR), L"ErrorAddress");
        Mark(ACT_CR_ADDRESS_MARK, s_marks, L"ErrorAddressImg");
        Finish(FORM, BAND_FLAGS);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        // A notification that RelayoutOn accepts is finished here and does not lead to a check.
        if (RelayoutOn(n))
            return;
        // One error text stands for the whole page, so pressing it focuses the first name
        // whichever field is at fault. Its other notifications are dropped here.
        if (n.childId == ACT_CR_ADDRESS_ERROR) {
            if (IsPress(n))
                FrSetFocus(Child(ACT_CR_ADDRESS_FIRST_EDIT));
            return;
        }
        // Texts report their decoding with the same code as the edits their changes.
        const bool edit = n.code == CTL_EDIT_NOTIFY_CHANGED && IsEdit(n.childId);
        // Notification codes are paired with the child id, since a code alone does not say which
        // control sent it.
        const bool country = n.code == CTL_DROP_LIST_NOTIFY_CHANGED && n.childId == ACT_CR_ADDRESS_COUNTRY;
        if (edit || country)
            Check();
    }

    // Fills an ActCrHolderRecord at data, which the caller provides. The status repeats the
    // validity already held in m_valid; the fields are not checked again.
    void Read(uintptr_t data) const override {
        auto & record = *reinterpret_cast<ActCrHolderRecord *>(data);
        // Clears the whole record first, so nothing from an earlier use remains after the shorter
        // strings.
        MemZero(&record, sizeof record);
        record.status = m_valid ? 1 : 0;
        Get(ACT_CR_ADDRESS_FIRST_EDIT, record.firstName, std::size(record.firstName));
        Get(ACT_CR_ADDRESS_LAST_EDIT, record.lastName, std::size(record.lastName));
        Get(ACT_CR_ADDRESS_LINE1_EDIT, record.address1, std::size(record.address1));
        Get(ACT_CR_ADDRESS_LINE2_EDIT, record.address2, std::size(record.address2));
        Get(ACT_CR_ADDRESS_POSTAL_EDIT, record.postalCode, std::size(record.postalCode));
        Get(ACT_CR_ADDRESS_CITY_EDIT, record.city, std::size(record.city));
        StrCopyW(record.country, CountryCode(), std::size(record.country));
    }

private:
    void MakeCountries() const {
        const FrameId list = Make(TRACE, COUNTRY_STYLE, ACT_CR_ADDRESS_COUNTRY, UiCtlDropListProc, 0,
                                  L"CountryDroplist");
        // The comparator is set before any item is added, and it decides where the entries end up.
        CtlDropListSetSortProc(list, ActCrCountryOrder);
        // Each item carries a value next to its text, because sorting separates a country's
        // position in the list from its index in the constants.
        CtlDropListAddItem(list, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_NONE)), ACT_CR_COUNTRY_NONE);
        for (uint32_t i = 0; i < CONST_COUNTRIES; ++i)
            CtlDropListAddItem(list, reinterpret_cast<const wchar_t *>(ConstGetCountryText(i)), int32_t(i));
        // Position 0 is the "none" entry, as ActCrCountryOrder gives its code the lowest rank. The
        // page therefore starts without a country.
        CtlDropListSelect(list, 0);
    }

    // Never returns null: no selection, the "none" entry and a value without a code all give "__".
    // The selected position is first turned into the item's value, so position 0 yields
    // ACT_CR_COUNTRY_NONE and then "__".
    const wchar_t * CountryCode() const {
        const FrameId list = Child(ACT_CR_ADDRESS_COUNTRY);
        const int32_t selected = CtlDropListGetSelection(list);
        if (selected < 0)
            return NO_COUNTRY;
        const int32_t value = CtlDropListGetItemValue(list, selected);
        const wchar_t * code = value == ACT_CR_COUNTRY_NONE ? nullptr : ConstGetCountryCode(uint32_t(value));
        return code ? code : NO_COUNTRY;
    }

    static bool IsEdit(uint32_t id) {
        for (const Field & f : FIELDS)
            if (f.edit == id)
                return true;
        return false;
    }

    // Only the length counts; what was typed is not examined.
    bool Filled(uint32_t edit) const { return CtlEditGetLength(Child(edit)) > 0; }

    void Check() {
        const bool valid = Filled(ACT_CR_ADDRESS_FIRST_EDIT) && Filled(ACT_CR_ADDRESS_LAST_EDIT) &&
                           Filled(ACT_CR_ADDRESS_CITY_EDIT) && Filled(ACT_CR_ADDRESS_POSTAL_EDIT) &&
                           (Filled(ACT_CR_ADDRESS_LINE1_EDIT) || Filled(ACT_CR_ADDRESS_LINE2_EDIT)) &&
                           std::wcscmp(CountryCode(), NO_COUNTRY) != 0;
        SetMark(ACT_CR_ADDRESS_MARK, valid);
        Report(valid);
    }
};

} // namespace
} // namespace IActCrAddress

void ActCrAddressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActCrAddress;
    // The init and shutdown messages also go on to ActCrPageProc below, so the images are opened
    // before it sees the first and closed before it sees the last.
    if (msg->message == FR_MSG_PROC_INIT)
        ActCrMarksOpen(&s_marks);
    else if (msg->message == FR_MSG_PROC_SHUTDOWN)
        ActCrMarksClose(&s_marks);
    ActCrPageProc<CActCrAddress>(msg, data, result);
}
