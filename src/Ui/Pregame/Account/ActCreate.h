// The account wizards' pieces and the account creation wizard: the wizard buttons, the page
// title and backdrop band, the textured band behind a page, the holder's name and address page
// and the e-mail and password page; the wizard's children and the start panel's.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Text/Text.h"

#include <cstdint>

// The wizard buttons: ActButtonProc with the caption; each member adds its style bits first.
void ActButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result, TextId caption);
// ActButtonProc adding the style bits at its pre-create message.
void ActButtonStyledProc(const FrameMsg * msg, uintptr_t data, uintptr_t result, uint32_t style, TextId caption);
void ActBtnCancelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActBtnPrevProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActBtnNextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActBtnCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActBtnResetProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The page title (text 348 until the wizard sets the page's) and the backdrop band along the bottom.
void ActTopBarTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActBottomBarProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Attached to a page with handler flags: bit 0 picks the texture, 4 and 8 its colour.
void ActPageBorderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
constexpr uint32_t ACT_PAGE_BORDER_ART[2] = {164457, 164459};
constexpr float    ACT_PAGE_BORDER_HEIGHT = 380, ACT_PAGE_BORDER_RIGHT = 8;
#ifdef OV_DEV
// Test seam: each colour adjustment of a band texture (art file, then the five values).
using ActPageBorderTestHook = void (*)(uint32_t file, const float values[5]);
void ActPageBorderTestSetHook(ActPageBorderTestHook hook);
#endif

// The validation marks (four 32 x 32 cells of one 64 x 64 file) and the start panel's banner.
constexpr uint32_t ACT_CR_ART_MARKS = 164462, ACT_CR_ART_BANNER = 164463;
constexpr uint32_t ACT_CR_MARK_VALID = 1, ACT_CR_MARK_INVALID = 3;

// The pages: notify 6 (every field valid) or 7 (not); message 70 fills the page's record.
void ActCrAddressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActCrEmailProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
constexpr uint32_t ACT_CR_MSG_READ = 70;
constexpr uint32_t ACT_CR_NOTIFY_VALID = 6, ACT_CR_NOTIFY_INVALID = 7;

// The holder's details: what message 70 of the address page fills.
#pragma pack(push, 1)
struct ActCrHolderRecord {
    uint32_t status;  // 1 when every field was valid
    wchar_t  firstName[28], lastName[28], address1[32], address2[32], postalCode[12], city[28], country[28];
};
static_assert(sizeof(ActCrHolderRecord) == 380);

struct ActCrEmailRecord {
    wchar_t email[64];
    wchar_t password[101];
};
static_assert(sizeof(ActCrEmailRecord) == 330);
#pragma pack(pop)

// What the address edits take: the details request's fields less their terminators.
constexpr uint32_t ACT_CR_FIRST_NAME_UNITS = 14, ACT_CR_LAST_NAME_UNITS = 14, ACT_CR_ADDRESS_UNITS = 16,
                   ACT_CR_POSTAL_UNITS = 6, ACT_CR_CITY_UNITS = 14;
// The e-mail edits: the creation request's field less its terminator; the password edits leave
// the record's terminator.
constexpr uint32_t ACT_CR_EMAIL_UNITS = 63, ACT_CR_PASSWORD_UNITS = 100;

enum : uint32_t {
    ACT_CR_ADDRESS_FIRST_TEXT = 0,
    ACT_CR_ADDRESS_FIRST_EDIT = 1,
    ACT_CR_ADDRESS_LAST_TEXT = 2,
    ACT_CR_ADDRESS_LAST_EDIT = 3,
    ACT_CR_ADDRESS_EXPLAIN = 4,
    ACT_CR_ADDRESS_LINE1_TEXT = 5,
    ACT_CR_ADDRESS_LINE1_EDIT = 6,
    ACT_CR_ADDRESS_LINE2_TEXT = 7,
    ACT_CR_ADDRESS_LINE2_EDIT = 8,
    ACT_CR_ADDRESS_CITY_TEXT = 9,
    ACT_CR_ADDRESS_CITY_EDIT = 10,
    ACT_CR_ADDRESS_POSTAL_TEXT = 11,
    ACT_CR_ADDRESS_POSTAL_EDIT = 12,
    ACT_CR_ADDRESS_COUNTRY_TEXT = 13,
    ACT_CR_ADDRESS_COUNTRY = 14,
    ACT_CR_ADDRESS_BORDER = 15,
    ACT_CR_ADDRESS_MARK = 16,
    ACT_CR_ADDRESS_ERROR = 18,
};

enum : uint32_t {
    ACT_CR_EMAIL_EXPLAIN = 0,
    ACT_CR_EMAIL_POLICY = 1,
    ACT_CR_EMAIL_TEXT = 2,
    ACT_CR_EMAIL_EDIT = 3,
    ACT_CR_EMAIL_VERIFY_TEXT = 4,
    ACT_CR_EMAIL_VERIFY_EDIT = 5,
    ACT_CR_EMAIL_PASSWORD_TEXT = 6,
    ACT_CR_EMAIL_PASSWORD_EDIT = 7,
    ACT_CR_EMAIL_PASSWORD_VERIFY_TEXT = 8,
    ACT_CR_EMAIL_PASSWORD_VERIFY_EDIT = 9,
    ACT_CR_EMAIL_BORDER = 10,
    ACT_CR_EMAIL_MARK_FIRST = 11,   // 11-14: the four checks' marks
    ACT_CR_EMAIL_ERROR_FIRST = 16,  // 16-19: the four checks' error texts
};
constexpr uint32_t ACT_CR_EMAIL_CHECKS = 4;

// The country order: "__" and the seven favoured codes first in that order, then the others by
// their texts compared without case. Non-zero when the entry a must come after b.
int ActCrCountryOrder(const wchar_t a[], int32_t valueA, const wchar_t b[], int32_t valueB);
// The entry value of "__"; the countries' are their table indices.
constexpr int32_t ACT_CR_COUNTRY_NONE = -1;

// The creation wizard (child 1 of the game screen): its children and their notifications.
enum : uint32_t {
    ACT_CREATE_CHILD_ADDRESS = 0,
    ACT_CREATE_CHILD_BOTTOM_BAR = 1,
    ACT_CREATE_CHILD_EMAIL = 5,
    ACT_CREATE_CHILD_CANCEL = 7,
    ACT_CREATE_CHILD_CREATE = 8,
    ACT_CREATE_CHILD_START = 9,
    ACT_CREATE_CHILD_NEXT = 11,
    ACT_CREATE_CHILD_PREV = 13,
    ACT_CREATE_CHILD_TITLE = 14,
    ACT_CREATE_CHILD_WAIT = 16,
    ACT_CREATE_CHILD_ERROR = 18,
    ACT_CREATE_CHILD_DONE = 19,
};
constexpr uint32_t ACT_CREATE_PAGES = 3;
constexpr uint32_t ACT_CREATE_NOTIFY_CLOSED = 6;

// The start panel ("Login"): notifies 8 (data 1) when the player chose to create an account.
void ActCreateStartProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
enum : uint32_t {
    ACT_CREATE_START_BORDER = 1,
    ACT_CREATE_START_BUTTON = 3,
    ACT_CREATE_START_BANNER = 4,
    ACT_CREATE_START_HEADER = 6,
};
constexpr uint32_t ACT_CREATE_START_CHOSEN = 8;
