// A fade over a unit of time: up over its first tenth, down over its last.
#pragma once

// x · 10 up to 0.1, 1 − (x − 0.9) · 10 beyond 0.9, else 1 (not clamped).
float UiRampInOut(float x);
