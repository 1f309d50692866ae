// Development builds: the creation steps' gallery (-devctls crsteps).
#pragma once
#ifdef OV_DEV
#include "Engine/Frame/Frame.h"
#include "Ui/Pregame/CrContext.h"

// A host frame filling `parent` (child `childId`) over one creation context started in campaign
// mode: the step bar along the lower edge and the panels of the campaign, profession, sex and
// name steps filling the host, only the current step's shown, as the wizard shows them. A
// hidden child stands in for the pre-game screen and traces the framings it is sent; the host
// runs the context's tick on each update, moves to the next step when a panel asks, and stands in
// for the server: the profession of an outfit request sent is reported back on the next update.
// The context lives until the host is destroyed.
FrameId CrStepsGalleryBuild(FrameId parent, uint32_t childId);
// The host's context, or null while there is none.
CCrContext * CrStepsGalleryContext();
// Traced: each panel and step button by name ("chapter", "profession", "sex", "name", "state",
// "step-0".."step-5"), "crsteps framing V" and "crsteps sent 102 C P".
void CrStepsGalleryCreate();
#endif
