// The loading screen: while a map loads, the map's loading picture (or a rendered view of the
// map), its name, the game server's address and the download's progress over the whole screen.
// Child 0 of the game-screen frame; only one exists at a time. Message 70 fades it out.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// The creation parameter.
struct LdFrameParam {
    uint32_t map;
    uint32_t sceneView;  // non-zero: a rendered view of the map when the device allows it
    uint32_t tracking;   // handed to the downloader's progress tracking
};
static_assert(sizeof(LdFrameParam) == 12);

void LdFrameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The art band along the loading screen's edge; takes no mouse input.
void LdBandProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

constexpr uint32_t LD_MSG_END = 70;

// Children of the loading frame.
enum : uint32_t {
    LD_CHILD_STRIP = 0,
    LD_CHILD_SERVER = 1,
    LD_CHILD_BAR = 2,
    LD_CHILD_MISSION = 3,
    LD_CHILD_STATUS = 4,
    LD_CHILD_COUNT = 5,
    LD_CHILD_PICTURE = 6,
    LD_CHILD_BAND = 8,
};

// Archive files of the loading pictures and the strip.
constexpr uint32_t LD_PICTURE_DEFAULT = 134761;
constexpr uint32_t LD_STRIP_FILE = 205453;
constexpr uint32_t LD_PICTURE_FILES[27] = {134761, 134767, 134771, 134773, 134769, 134763, 134775,
                                           134765, 164522, 164516, 164520, 164518, 205497, 205495,
                                           205491, 205493, 205499, 283969, 283975, 283971, 283973,
                                           293929, 337363, 337357, 337361, 337359, 369352};

// The archive file of a loading picture index; an unknown index gives the default picture.
uint32_t LdPictureFile(uint32_t index);

// What decides between the rendered view and the loading picture.
struct LdSceneCheck {
    bool     sceneView;
    uint32_t map;
    uint32_t caps;           // the device's capability flags
    uint32_t width, height;  // the client size
};
constexpr uint32_t LD_MAP_NO_SCENE = 855;
constexpr uint32_t LD_CAPS_SCENE = 0x80000;
bool LdCanRenderScene(const LdSceneCheck & check);

// Replaces child 6 with the map's picture.
void LdSetPicture(FrameId frame, uint32_t map, bool sceneView);
