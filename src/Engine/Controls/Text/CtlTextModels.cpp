// Kept glyph models of a control's text: drawn into a layer through the control's list and tinted.
#include "Engine/Controls/Text/CtlTextModels.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrModel.h"

void CtlReleaseTextModels(std::vector<HandleRec *> * models) {
    for (HandleRec * model : *models)
        HandleClose(model);
    models->clear();
}

void CtlDrawTextModels(FrameId frame, const FrTextDraw & text, uint32_t layer, std::vector<HandleRec *> * models,
                       uint32_t color) {
    CtlReleaseTextModels(models);
    FrDrawTextToLayer(frame, text, models);
    CtlTintTextModels(*models, color);
    if (!models->empty())
        FrAddLayerRecords(frame, layer, uint32_t(models->size()), models->data());
}

void CtlTintTextModels(const std::vector<HandleRec *> & models, uint32_t color) {
    for (HandleRec * model : models)
        GrModelSetColor(model, color);
}
