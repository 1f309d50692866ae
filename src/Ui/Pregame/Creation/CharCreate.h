// The character creation wizard (CharCreateProc, UiPregame.h): its children, one per row of its
// control table and then the dialogs of the server's answers, and what it tells its parent.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// The rows of the control table: the child id is the row.
enum : uint32_t {
    CHAR_CREATE_CHILD_APPEARANCE = 0,
    CHAR_CREATE_CHILD_BODY_SCALE = 1,
    CHAR_CREATE_CHILD_CAMERA_HELP = 2,
    CHAR_CREATE_CHILD_CHAPTER = 3,
    CHAR_CREATE_CHILD_DOLL = 4,
    CHAR_CREATE_CHILD_ITEM_COLOR = 5,
    CHAR_CREATE_CHILD_NAME = 6,
    CHAR_CREATE_CHILD_PROFESSION = 7,
    CHAR_CREATE_CHILD_SEX = 8,
    CHAR_CREATE_CHILD_STATE = 9,
    CHAR_CREATE_CHILD_CANCEL = 10,
    CHAR_CREATE_CHILD_CREATE = 11,
    CHAR_CREATE_CHILD_NEXT = 12,
    CHAR_CREATE_CHILD_PREV = 13,
    CHAR_CREATE_CHILD_TITLE = 14,
    CHAR_CREATE_ROWS = 15,
    // The wait while the new character is selected, the refused creation, the failed selection.
    CHAR_CREATE_CHILD_WAIT = 16,
    CHAR_CREATE_CHILD_REFUSED = 17,
    CHAR_CREATE_CHILD_SELECT_FAILED = 18,
};

// Notifications to the parent.
enum : uint32_t {
    CHAR_CREATE_NOTIFY_LEAVE = 6,
    CHAR_CREATE_NOTIFY_CANCELLED = 7,
    CHAR_CREATE_NOTIFY_PLAY = 8,   // data: CharCreatePlayRecord (UiPregame.h)
};

// The error kind of the failed selection (the selection result's application message).
constexpr uint32_t CHAR_CREATE_ERROR_SELECT = 35;

// The camera help of the name step (`CameraHelp`): child 0 its text, child 1 its picture.
enum : uint32_t {
    CR_CAMERA_HELP_CHILD_TEXT = 0,
    CR_CAMERA_HELP_CHILD_IMAGE = 1,
};
constexpr uint32_t CR_ART_CAMERA_HELP = 175120;
void CrCameraHelpProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The wizard's buttons: the account wizards' button body with the creation captions; the
// creation parameter of StateCreate is the creation context, whose readiness shows it.
void CrStateCancelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CrStatePrevProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CrStateNextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CrStateCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
