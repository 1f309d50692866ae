// Development builds: the creation doll's gallery (-devctls crdoll).
#pragma once
#ifdef OV_DEV

// One creation context at the body step over a stand-in item session: the creation character
// wears a head piece whose file is in the archive and a torso, legs and feet whose files are not,
// so the doll's download indicator lines up their three icons beside its text in the lower left
// corner while the item colour group shows the five pickers along the right edge. A hidden child
// stands in for the pre-game screen. Traced: the doll, the indicator and the pickers by name
// ("doll", "download", "Head".."Feet", "showhead"), each piece the pre-game screen is sent as
// "crdoll wear ITEM SLOT" and each option change as "crdoll options BITS".
void CrDollGalleryCreate();
#endif
