// Development builds: the creation steps' gallery (-devctls crsteps).
#pragma once
#ifdef OV_DEV
#include "Engine/Frame/Frame.h"
#include "Ui/Pregame/Creation/CrContext.h"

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
// The appearance pickers and the body scale slider show at steps 3 and 4; the stand-in reports the
// figure between -0.5 and 0.25 of the screen's height. Traced: each panel and step button by name
// ("appearance", "bodyscale", "chapter", "profession", "sex", "name", "state", "step-0".."step-5"),
// the pickers ("pick-0".."pick-3"),
// "crsteps framing V", "crsteps sent 102 C P", each preview a picker loads, each change of the
// look with its word and each placement of the body scale slider.
void CrStepsGalleryCreate();
#endif
