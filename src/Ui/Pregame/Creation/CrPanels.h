// The panels of the creation steps: the step bar, the campaign, profession and sex cards and the
// name step. Each is created with the creation context (CCrContext *) as its parameter and asks
// the wizard for the next step with notification 6 when a choice is confirmed.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

constexpr uint32_t CR_NOTIFY_NEXT = 6;
constexpr uint32_t CR_STEPS = 6;

// Every card panel's chooser is its child 0.
constexpr uint32_t CR_CARDS_CHILD = 0;

// Archive files of the steps.
constexpr uint32_t CR_ART_STEP_BUTTONS = 144533;   // four 32 x 32 cells: 2 the disc, 1 the done mark
constexpr uint32_t CR_ART_STEP_CURRENT = 164424;   // the current step's highlight
constexpr uint32_t CR_ART_CAMPAIGNS[3] = {164429, 164431, 205456};
constexpr uint32_t CR_ART_SEX_FALLBACK[2] = {164433, 164435};
constexpr uint32_t CR_SOUND_STEP = 175328;
constexpr uint32_t CR_SOUND_NAME = 175324;

// The step bar (`State`): a button per step, children 0-5.
void CrStateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// A step button: the creation parameter points to this.
struct CrStateButtonParam {
    uint32_t index;
    uint32_t step;
    uint32_t extra;  // at most 2
};
enum : uint32_t {
    CR_STATE_BUTTON_LABEL = 1,          // its label, child 1
    CR_STATE_BUTTON_SET_CURRENT = 70,   // data: the current step
    CR_STATE_BUTTON_CLICKED = 5,        // notification, data word 0
};
void CrStateButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The campaign cards (`Chapter`).
void CrChapterProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The profession cards (`Profession`): child 1 the profession's text, child 2 its name.
enum : uint32_t {
    CR_PROFESSION_CHILD_TEXT = 1,
    CR_PROFESSION_CHILD_NAME = 2,
};
constexpr float CR_PROFESSION_TEXT_Y = 68;
// The picture of each profession 1-10, shown over this part of its texture.
uint32_t CrProfessionPicture(uint32_t profession);
constexpr float CR_PROFESSION_TEXTURE[4] = {0, 0, 0.8984375f, 0.876953125f};
void CrProfessionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The sex cards (`Sex`): live renderings of the character in either sex into shared render
// targets, or two pictures where the device has none.
constexpr uint32_t CR_SEX_TARGET_WIDTH = 256, CR_SEX_TARGET_HEIGHT = 512;
void CrSexProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The shared render targets' textures while any sex panel holds them (null: none).
HandleRec * CrSexTargetTexture(uint32_t sex);

// The name step (`Name`): child 0 the caption, child 1 the name entry.
enum : uint32_t {
    CR_NAME_CHILD_CAPTION = 0,
    CR_NAME_CHILD_ENTRY = 1,
    CR_NAME_GET_TEXT = 70,   // data: capacity in UTF-16 units, result: the buffer
};
void CrNameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
