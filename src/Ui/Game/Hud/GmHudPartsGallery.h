// Development builds: the HUD parts' gallery (-devctls hudparts).
#pragma once
#ifdef OV_DEV

// A mission status line given a record of flags 0x5A (the product's panel, buttons 0, 1 and 2) and
// a character action button offering all six actions. Traced: "status", "status-button-0".."2",
// "action", and each menu entry as "entry-N" once the menu opened; the button's choices reach the
// backdrop as its notifications (code 9, the action as the value).
void GmHudPartsGalleryCreate();
#endif
