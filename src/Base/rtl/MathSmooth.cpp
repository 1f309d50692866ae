#include "Base/rtl/RtlMath.h"
#include "Base/rtl/EdError.h"

// A critically damped spring, integrated with a cubic approximation of exp(-omega dt).
void MathSmoothDamp(MathSmoothDampRec * rec, float dt) {
    ASSERT(rec->smoothTime > 0.0f);
    float omega = 2.0f / rec->smoothTime;
    float x = omega * dt;
    float k = 1.0f / (1.0f + x + 0.5f * x * x + 0.16666667f * x * x * x);
    float change = rec->current - rec->target;
    float temp = (rec->velocity + omega * change) * dt;
    rec->velocity = (rec->velocity - omega * temp) * k;
    rec->current = rec->target + (change + temp) * k;
}
