// What the creation steps' panels share: their procedure, which also hands the creation
// broadcasts and commands to the class, an interface sound, and of the card panels a chooser as
// child 0 filling the panel, cards of a material and a caption, the chooser's choice and the
// cards rising again whenever the panel shows.
#pragma once
#include "Ui/Cards/UiCardSelect.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Pregame/Creation/CrContext.h"

// The class's frame procedure; messages from FR_MSG_USER up also go to its OnMessage first.
template <class T> void CrPanelInstance(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message >= FR_MSG_USER && msg->param && *msg->param)
        static_cast<T *>(UiCtlInstanceGetObject(msg))->OnMessage(msg->message, data, result);
    UiCtlInstance<T>(msg, data, result);
}

class CCrCards : public CUiCtl {
public:
    void OnShow(uintptr_t shown) override;

protected:
    // A new chooser in place of the old one, without cards.
    void NewChooser(const UiCardSelectParam & param);
    FrameId Chooser() const;
    // The next card, enabled, over the texture's part (u0, v0, u1, v1).
    void AddCard(HandleRec * material, const float texture[4], const uint16_t caption[]);
    void AddPicture(uint32_t picture, const float texture[4], const uint16_t caption[]);
    void Select(uint32_t index) const;
    // A choice notification of the chooser: its card (one of the cards added) and whether it
    // was confirmed; false for every other notification.
    bool Chosen(uintptr_t data, uint32_t * index, bool * confirm) const;
    void Next() const;

    CCrContext * m_context = nullptr;
    uint32_t     m_cards = 0;
};

// Plays an interface sound by archive file.
void CrPlaySound(uint32_t file);

// The whole texture.
constexpr float CR_TEXTURE_WHOLE[4] = {0, 0, 1, 1};
