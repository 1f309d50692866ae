// Development builds: the creation steps' hosted controls' gallery (-devctls creationparts).
#pragma once
#ifdef OV_DEV

// Four character dolls of different appearance words along the upper half, of fixed height,
// zoomed out, with framings 3, 4, 5 and 4 as their zoom anchors, an item image and a picker of the eight creation dyes below them. Traced: each by name
// ("doll-0".."doll-3", "item", "picker", "swatch-0".."swatch-7"), each dye as
// "creationparts dye I code C transform O S H A L", and the picker's notifications.
void GmCreationPartsGalleryCreate();
#endif
