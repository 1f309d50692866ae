// The file cache's arrival of a model's data, for the preloads: the first stream asked about after
// Hold stays incomplete until Release; Reset restores the real test.
#pragma once
#include "Engine/Model/MdlPreload.h"

struct TestPreloadHold {
    static void Hold() {
        s_holdNext = true;
        ModelDevPreloadSetCompleteCheck([](HFile stream) {
            if (s_holdNext) {
                s_held = stream;
                s_holdNext = false;
            }
            return stream != s_held;
        });
    }
    static void Release() { s_held = nullptr; }
    static void Reset() {
        ModelDevPreloadSetCompleteCheck(nullptr);
        s_holdNext = false;
        s_held = nullptr;
    }

    static inline bool  s_holdNext = false;
    static inline HFile s_held = nullptr;
};
