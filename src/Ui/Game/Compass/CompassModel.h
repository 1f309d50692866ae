// The compass's dial: the face over the whole compass square, its middle texture turning with
// the compass's orientation.
#pragma once
#include "Ui/Game/Compass/Compass.h"

class CCompassModel;

CCompassModel * CompassModelCreate(const FrRect & rect);
void            CompassModelDestroy(CCompassModel * dial);
void            CompassModelSetRect(CCompassModel * dial, const FrRect & rect);
// The dial in content layer 5 when `layers` holds it.
void            CompassModelAddRecords(CCompassModel * dial, FrameId frame, uint32_t layers);
void            CompassModelUpdate(CCompassModel * dial, Vec2 orientation);

#ifdef OV_DEV
CCompassModel * CompassTestGetDial(FrameId compass);
HandleRec *     CompassModelTestModel(const CCompassModel * dial);
#endif
