// The compass's agents part: a dot for every agent near the player, a ring on the selection (on
// the player while observing), the player's arrow while north stays up, and the active quest's
// marker: an icon inside the ring, an arrow on it beyond, with an orange burst as it is set anew.
#pragma once
#include "Ui/Game/Compass/Compass.h"

#include <cstdint>

class CCompassTarget;

CCompassTarget * CompassTargetCreate(FrameId compass, const FrRect & rect);
void             CompassTargetDestroy(CCompassTarget * target);
void             CompassTargetSetRect(CCompassTarget * target, const FrRect & rect);
// The dots and the ring in content layer 4, the quest and player arrows in 8.
void             CompassTargetAddRecords(CCompassTarget * target, FrameId frame, uint32_t layers);
void             CompassTargetUpdate(CCompassTarget * target, Vec2 centre, Vec2 orientation, Vec2 heading, float dt);
// The quest notifications: their payload is {quest id, x, y, ...}; {quest id} for a removal.
void             CompassTargetQuestNotice(CCompassTarget * target, uint32_t message, const uint32_t * payload);

// The burst over a new quest marker, child 0 of the compass; its creation data is {size}.
void CompassQuestEffectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
constexpr uint32_t COMPASS_CHILD_QUEST_EFFECT = 0;
constexpr float    COMPASS_QUEST_EFFECT_SIZE = 65.0f;

// Dot styles of the agent filters.
enum CompassDotStyle : uint32_t { COMPASS_DOT_DIM, COMPASS_DOT_ALTERNATE, COMPASS_DOT_PLAIN };

#ifdef OV_DEV
CCompassTarget * CompassTestGetTarget(FrameId compass);
// The dots of the last update: x, y, z, colour, u, v; four per agent.
const CompassVertex * CompassTargetTestDots(const CCompassTarget * target, uint32_t * count);
// The ring, the player arrow and the quest arrow.
HandleRec *      CompassTargetTestModel(const CCompassTarget * target, uint32_t which);
// Shown flags of the same three.
bool             CompassTargetTestShown(const CCompassTarget * target, uint32_t which);
// The quest marker: its id, position and phase.
void             CompassTargetTestQuest(const CCompassTarget * target, uint32_t * id, Vec2 * at, float * phase);
// A burst frame's age, scale and alpha; false for a frame that is no burst.
bool             CompassQuestEffectTestState(FrameId burst, float * age, float * scale, uint32_t * alpha);
#endif
