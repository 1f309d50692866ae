// Development builds: the character info gallery (-devctls chinfo).
#pragma once
#ifdef OV_DEV
// Three characters put into the account's list (readable with a location, a single zero byte,
// unreadable data) and an info panel for each, side by side over a backdrop. Traced: the panels
// and their lines by name ("a-3": panel a, line 3) with whether each line is enabled, and their
// placements.
void UiChInfoGalleryCreate();
#endif
