// The account management wizard (child 2 of the game screen): the options of the account's type,
// which open the account web page; with style 0x2000 its password help page. And the offer of
// concise skill descriptions (child 7 of the game screen).
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

constexpr uint32_t ACT_EDIT_PAGES = 24;
constexpr uint32_t ACT_EDIT_STYLE_PASSWORD_HELP = 0x2000;
constexpr uint32_t ACT_EDIT_NOTIFY_CLOSED = 6;
// The web pages it opens: the account page and the login service's explanation.
constexpr uint32_t ACT_EDIT_WEB_ACCOUNT = 17, ACT_EDIT_WEB_LOGIN_SERVICE = 34;

enum : uint32_t {
    ACT_EDIT_PAGE_PASSWORD_HELP = 13,
    ACT_EDIT_PAGE_DEFAULT = 15,
    ACT_EDIT_PAGE_NO_OPTIONS = 16,
    ACT_EDIT_PAGE_DEFAULT_B = 17,
    ACT_EDIT_PAGE_COIN_A = 18,
    ACT_EDIT_PAGE_COIN_B = 19,
    ACT_EDIT_PAGE_COIN_C = 20,
    ACT_EDIT_PAGE_QUILLA = 21,
};

enum : uint32_t {
    ACT_EDIT_CHILD_BOTTOM_BAR = 3,
    ACT_EDIT_CHILD_CANCEL = 7,
    ACT_EDIT_CHILD_NEXT = 10,
    ACT_EDIT_CHILD_RESET = 12,
    ACT_EDIT_CHILD_TITLE = 13,
    ACT_EDIT_CHILD_PASSWORD_RESET = 16,
    ACT_EDIT_CHILD_EXPLAIN = 17,
    ACT_EDIT_CHILD_ACCOUNT_NAME = 18,
    ACT_EDIT_CHILD_PASSWORD = 20,
    ACT_EDIT_CHILD_ADDRESS = 21,
    ACT_EDIT_CHILD_BORDER = 22,
    ACT_EDIT_CHILD_QUILLA = 23,
};

// The start page of an account type.
uint32_t ActEditStartPage(uint32_t accountType);

// The options page's children: the explanation with its band, the three topic buttons, the
// border that takes no hits and the login service's explanation, whose link notifies 7 (value 1).
void ActEditExplainProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActEditAccountNameBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActEditPasswordBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActEditAddressBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActEditBorderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActEditQuillaProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The password help page's notice ("PasswordReset"): its title over the page band.
void ActEditWebProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
constexpr uint32_t ACT_EDIT_WEB_CHILD_TITLE = 1;
constexpr uint32_t ACT_EDIT_LINK_LOGIN_SERVICE = 1;

// The offer: its children, and what it tells the parent.
enum : uint32_t {
    ACT_CONCISE_CHILD_CONCISE = 0,
    ACT_CONCISE_CHILD_FULL = 1,
    ACT_CONCISE_CHILD_QUESTION = 2,
    ACT_CONCISE_CHILD_CONCISE_TEXT = 3,
    ACT_CONCISE_CHILD_FULL_TEXT = 4,
};
constexpr uint32_t ACT_CONCISE_NOTIFY_CONCISE = 6, ACT_CONCISE_NOTIFY_FULL = 7;
// The offer's switch and the choice it stores (numeric preferences of the account).
constexpr uint32_t ACT_CONCISE_PREF_OFFER = 37, ACT_CONCISE_PREF_CONCISE = 50;
constexpr uint32_t ACT_CONCISE_SKILL = 345;
constexpr float    ACT_CONCISE_MIN_WIDTH = 400;
