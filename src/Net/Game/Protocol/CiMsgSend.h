// The cinematic client's requests to the game server, one sender per request (a list as its
// count and first element, a text cut to its field). Nothing is sent once the game connection is gone.
#pragma once
#include <cstdint>

void CiMsgSend105();
