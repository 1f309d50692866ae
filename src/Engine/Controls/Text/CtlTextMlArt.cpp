// The bullet art of every mark-up text, set at the UI's start and released at its end.
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Text/CtlTextMlParse.h"
#include "Base/rtl/Handle.h"

void CtlTextMlInitArt(const wchar_t name[], Vec2 artSize, Vec2 viewPos, Vec2 viewSize, Vec2 offset) {
    CtlTextMl::BulletArt & art = CtlTextMl::BulletArtRecord();
    HandleCloseSafe(art.material);
    art = {};
    if (name)
        art = {ICtlTextMl::TextureMaterial(name, ICtlTextMl::BULLET_TEXTURE_FLAGS), artSize, viewPos, viewSize, offset};
}
