// Children of the login road's smaller panels: the e-mail validation notice, the e-mail change
// form, the second login step and the re-authentication dialog.
#pragma once
#include <cstdint>

// The validation notice. Its parent's codes: ActFrLogin.h.
enum : uint32_t {
    ACT_VALIDATION_CHILD_ADDRESS = 0,
    ACT_VALIDATION_CHILD_CHANGE = 1,   // link: change the address
    ACT_VALIDATION_CHILD_RESEND = 2,   // link: send the validation message again
    ACT_VALIDATION_CHILD_CONTINUE = 3, // link: continue without validating
    ACT_VALIDATION_CHILD_LOGOUT = 4,
    ACT_VALIDATION_CHILD_ERROR = 5,
    ACT_VALIDATION_CHILD_WAIT = 6,
};

// The e-mail change form.
enum : uint32_t {
    ACT_CHANGE_EMAIL_CHILD_TITLE = 0,
    ACT_CHANGE_EMAIL_CHILD_EMAIL1 = 1,
    ACT_CHANGE_EMAIL_CHILD_EMAIL2 = 2,
    ACT_CHANGE_EMAIL_CHILD_PASSWORD = 3,
    ACT_CHANGE_EMAIL_CHILD_EMAIL1_TITLE = 4,
    ACT_CHANGE_EMAIL_CHILD_EMAIL2_TITLE = 5,
    ACT_CHANGE_EMAIL_CHILD_PASSWORD_TITLE = 6,
    ACT_CHANGE_EMAIL_CHILD_SUBMIT = 7,
    ACT_CHANGE_EMAIL_CHILD_CANCEL = 8,
    ACT_CHANGE_EMAIL_CHILD_WAIT = 9,
    ACT_CHANGE_EMAIL_CHILD_BOX = 10,
};
// What the address fields take: the request's field less its terminator.
constexpr uint32_t ACT_CHANGE_EMAIL_UNITS = 63;

// The second login step.
enum : uint32_t {
    ACT_SECOND_AUTH_CHILD_TEXT = 0,
    ACT_SECOND_AUTH_CHILD_LINK = 1,
    ACT_SECOND_AUTH_CHILD_CODE_TITLE = 2,
    ACT_SECOND_AUTH_CHILD_CODE = 3,
    ACT_SECOND_AUTH_CHILD_REMEMBER = 4,
    ACT_SECOND_AUTH_CHILD_SEND = 5,
    ACT_SECOND_AUTH_CHILD_CANCEL = 6,
};
// Creation word that selects the second text.
constexpr uint32_t ACT_SECOND_AUTH_VARIANT_B = 4;
constexpr float    ACT_SECOND_AUTH_WIDTH = 400, ACT_SECOND_AUTH_HEIGHT = 200;

// The re-authentication dialog.
enum : uint32_t {
    ACT_DLG_AUTH_CHILD_TITLE = 0,
    ACT_DLG_AUTH_CHILD_HOST = 1,
    ACT_DLG_AUTH_CHILD_LOGIN = 2,
    ACT_DLG_AUTH_CHILD_CANCEL = 3,
    ACT_DLG_AUTH_CHILD_WAIT = 4,
    ACT_DLG_AUTH_CHILD_BOX_5 = 5,
    ACT_DLG_AUTH_CHILD_BOX_6 = 6,
    ACT_DLG_AUTH_CHILD_BOX_7 = 7,
};
