// Level ground at height 0 for tests that stand views on a map without opening one
// (MapDevSetTerrain(TestLevelGround)).
#pragma once

inline float TestLevelGround(float, float) {
    return 0.0f;
}
