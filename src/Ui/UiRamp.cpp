/*
 * Computes a linear fade: 0.05 gives 0.5, 0.5 gives 1, 0.95 gives 0.5.
 */
#include "Ui/UiRamp.h"

float UiRampInOut(float x) {
    if (x <= 0.1f)
        return x * 10;
    if (x > 0.9f)
        return 1 - (x - 0.9f) * 10;
    return 1;
}
